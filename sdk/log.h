// The SDK layer's log: shader compile and link errors go to the debugger output and to
// standard output. The host's log function is stored (SetLogCallback) and called only for what
// a user of the host must see (LogToHost).
#pragma once

#include <string>
#include <string_view>

#include "sdk/ffgl_abi.h"

namespace ffglex {

void Log(std::string_view message);

void SetHostLogFunction(ffgl::LogFn function);
ffgl::LogFn HostLogFunction();

// To the host's log function when the host gave one, else to Log.
void LogToHost(std::string_view message);

// Collects what Log writes on this thread while it lives (it is still written out as well), so
// a caller can pass a compiler's message on to the host. Captures nest; the innermost collects.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const std::string& Text() const { return text_; }

private:
    friend void Log(std::string_view message);
    std::string text_;
    ScopedLogCapture* outer_ = nullptr;
};

}  // namespace ffglex
