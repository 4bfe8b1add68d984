#include "sdk/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ffglex::platform {

// Hosts on Windows render through WGL; the context handle is unique per live context.
void* CurrentGlContext() { return wglGetCurrentContext(); }

void WriteDebuggerOutput(const char* message) {
    if (message != nullptr) OutputDebugStringA(message);
}

}  // namespace ffglex::platform
