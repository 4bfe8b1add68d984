// The SDK layer's log: shader compile and link errors go to the debugger output and to
// standard output. The host's log function is stored (SetLogCallback) and called only for what
// a user of the host must see (LogToHost).
#pragma once

#include <string_view>

#include "sdk/ffgl_abi.h"

namespace ffglex {

void Log(std::string_view message);

void SetHostLogFunction(ffgl::LogFn function);
ffgl::LogFn HostLogFunction();

// To the host's log function when the host gave one, else to Log.
void LogToHost(std::string_view message);

}  // namespace ffglex
