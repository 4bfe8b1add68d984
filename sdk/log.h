// The SDK layer's log: shader compile and link errors go to the debugger output and to
// standard output. The host's log function is stored (SetLogCallback) but not called.
#pragma once

#include <string_view>

#include "sdk/ffgl_abi.h"

namespace ffglex {

void Log(std::string_view message);

void SetHostLogFunction(ffgl::LogFn function);
ffgl::LogFn HostLogFunction();

}  // namespace ffglex
