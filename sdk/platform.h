// Platform seams of the SDK layer. Each platform implements these in its own
// platform_<name>.cpp; nothing else in the code base asks the window system anything.
#pragma once

#include <string>

namespace ffglex::platform {

// Identifies the GL context current on the calling thread (WGL on Windows; on Linux the
// current EGL context, else the current GLX context). Null when none is current.
void* CurrentGlContext();

// The debugger's output channel (Windows' debugger output). A no-op where there is none.
void WriteDebuggerOutput(const char* message);

// The path (UTF-8) of the module file this code was loaded from: the plugin library itself
// when linked into one (dladdr; GetModuleHandleEx on Windows). Empty when it cannot be told.
std::string OwnModulePath();

}  // namespace ffglex::platform
