#include "sdk/platform.h"

#include <dlfcn.h>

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

std::string OwnModulePath() {
    Dl_info info{};
    // Any function of this module names it; this one is as good as any.
    if (dladdr(reinterpret_cast<void*>(&OwnModulePath), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace ffglex::platform
