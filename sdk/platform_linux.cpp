#include "sdk/platform.h"

#include <EGL/egl.h>
#include <GL/glx.h>

namespace ffglex::platform {

void* CurrentGlContext() {
    // Hosts on Linux render through EGL or GLX; an EGL context wins when both are somehow
    // current, because that is the API the host made current last in practice.
    if (EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) return egl;
    return reinterpret_cast<void*>(glXGetCurrentContext());
}

void WriteDebuggerOutput(const char*) {}

}  // namespace ffglex::platform
