/*
 * Implements GlContext on EGL's Mesa surfaceless platform, so an OpenGL core context exists with
 * no window or surface. Create opens and initialises the display, picks a desktop-OpenGL config,
 * creates the versioned core context, makes it current without a surface and loads the GL entry
 * points. CreateSharing reuses the display and passes this context as the share context, so
 * objects are visible from both. Each failing step throws HostError carrying the EGL error code,
 * and the destructor releases the context while leaving the display initialised.
 */
#include "host/gl_context.h"

#include <GL/glew.h>
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "host/gl_entry_points.h"
#include "host/host_error.h"

namespace zelto::host {
namespace {

// eglGetError reports the calling thread's most recent EGL error, so this must run straight after
// the failing call, before any other EGL call. The text reads "EGL: <step> failed (error 0x....)".
std::string EglErrorText(const std::string& step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("EGL: ") + step + " failed (error " + code + ")";
}

// Extension lists are space-separated, and a bare strstr hit could be a prefix of a longer name.
// Each hit therefore has to start the list or follow a space, and end at a space or the
// terminator. The search resumes at p + 1 to find later hits, and a null list answers false.
bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

EGLDisplay OpenSurfacelessDisplay() {
    // Querying EGL_NO_DISPLAY yields the client extensions, which name the platforms usable before
    // any display exists.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        throw HostError("EGL: the surfaceless platform (EGL_MESA_platform_surfaceless) is not "
                        "available; install Mesa's EGL driver (libegl-mesa0)");
    }
    // The platform-display function is an extension, so it is looked up by name instead of being
    // linked.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) throw HostError("EGL: eglGetPlatformDisplayEXT is missing");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) throw HostError(EglErrorText("eglGetPlatformDisplayEXT"));
    EGLint major = 0, minor = 0;
    // The EGL version numbers returned here are not used.
    if (!eglInitialize(display, &major, &minor)) throw HostError(EglErrorText("eglInitialize"));
    return display;
}

EGLContext CreateCoreContext(EGLDisplay display, int major, int minor, EGLContext share = EGL_NO_CONTEXT) {
    // Selects desktop OpenGL for this thread; without it EGL's default API, OpenGL ES, would apply
    // to the config choice and to context creation.
    if (!eglBindAPI(EGL_OPENGL_API)) throw HostError(EglErrorText("eglBindAPI(EGL_OPENGL_API)"));
    // Surfaceless configs carry no window bit, so ask for any surface type.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // Only the first matching config is requested and used.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        throw HostError(EglErrorText("eglChooseConfig (no desktop OpenGL config)"));
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, major,
                                        EGL_CONTEXT_MINOR_VERSION, minor,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    // With share left as EGL_NO_CONTEXT, the new context shares nothing.
    EGLContext context = eglCreateContext(display, config, share, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        throw HostError(EglErrorText("eglCreateContext (OpenGL " + std::to_string(major) + "." +
                                     std::to_string(minor) + " core)") +
                        "; on llvmpipe set MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410");
    }
    return context;
}

}  // namespace

std::unique_ptr<GlContext> GlContext::Create(int major, int minor) {
    // The owner exists before any step can throw, and display_ and context_ are stored as soon as
    // each is obtained. If a later step throws, the unique_ptr runs the destructor on whatever was
    // already acquired.
    std::unique_ptr<GlContext> result(new GlContext());
    EGLDisplay display = OpenSurfacelessDisplay();
    result->display_ = display;
    EGLContext context = CreateCoreContext(display, major, minor);
    result->context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        throw HostError(EglErrorText("eglMakeCurrent without a surface"));
    }
    // Needs the context made current just above.
    GlIdentity identity = LoadGlEntryPoints();
    result->renderer_ = std::move(identity.renderer);
    result->version_ = std::move(identity.version);
    return result;
}

// Makes the new context current on the calling thread, replacing whatever was current there. The
// entry points are not loaded again, and the renderer and version strings are copied because both
// contexts share the display.
std::unique_ptr<GlContext> GlContext::CreateSharing(int major, int minor) const {
    std::unique_ptr<GlContext> result(new GlContext());
    result->display_ = display_;
    EGLContext context = CreateCoreContext(display_, major, minor, context_);
    result->context_ = context;
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        throw HostError(EglErrorText("eglMakeCurrent of a sharing context"));
    }
    result->renderer_ = renderer_;
    result->version_ = version_;
    return result;
}

// A null display means nothing was opened. eglGetCurrentContext is per thread, so the context is
// unbound only when it is current on the destroying thread.
GlContext::~GlContext() {
    if (display_ == nullptr) return;
    if (eglGetCurrentContext() == context_) {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context_ != nullptr) eglDestroyContext(display_, context_);
    // No eglTerminate: every context of the process shares this one display, so terminating
    // it would pull the driver from under the others; and with the driver unloaded before the
    // process ends, LeakSanitizer sees its allocations as leaks of unknown origin.
}

// Binds to the calling thread only and throws if EGL refuses, for example while the context is
// current on another thread.
void GlContext::MakeCurrent() const {
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        throw HostError(EglErrorText("eglMakeCurrent"));
    }
}

// Answers for the calling thread only.
bool GlContext::AnyCurrent() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

}  // namespace zelto::host
