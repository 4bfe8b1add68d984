#include "sdk/log.h"

#include <cstdio>
#include <string>

#include "sdk/platform.h"

namespace ffglex {
namespace {
ffgl::LogFn gHostLogFunction = nullptr;
thread_local ScopedLogCapture* gCapture = nullptr;
}  // namespace

ScopedLogCapture::ScopedLogCapture() : outer_(gCapture) { gCapture = this; }
ScopedLogCapture::~ScopedLogCapture() { gCapture = outer_; }

void Log(std::string_view message) {
    std::string line(message);
    line += '\n';
    if (gCapture != nullptr) gCapture->text_ += line;
    platform::WriteDebuggerOutput(line.c_str());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void SetHostLogFunction(ffgl::LogFn function) { gHostLogFunction = function; }
ffgl::LogFn HostLogFunction() { return gHostLogFunction; }

void LogToHost(std::string_view message) {
    if (gHostLogFunction == nullptr) {
        Log(message);
        return;
    }
    const std::string text(message);
    gHostLogFunction(text.c_str());
}

}  // namespace ffglex
