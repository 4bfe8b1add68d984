// The host's context on Windows: WGL on a hidden window, as a Windows host makes it. A legacy
// context on the window's pixel format provides wglCreateContextAttribsARB, which then makes
// the OpenGL 4.1 core context; the legacy context is deleted again.
#include "host/gl_context.h"

#include "sdk/windows_headers.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <string>

#include "host/gl_entry_points.h"
#include "host/host_error.h"

namespace zelto::host {
namespace {

// Registered once per process and shared by every hidden window.
constexpr const char kWindowClass[] = "ZeltoHostGlWindow";

// GetLastError is per thread and overwritten by later Win32 calls, so this runs straight after the
// failing call.
std::string WglErrorText(const std::string& step) {
    return "WGL: " + step + " failed (error " + std::to_string(GetLastError()) + ")";
}

HWND HiddenWindow() {
    // The static lambda runs once per process. A class already registered under this name also
    // counts as success; a failed registration stays false, so every later call throws.
    static const bool registered = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;  // one device context for the window's whole life
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) throw HostError(WglErrorText("RegisterClassEx"));
    // Never shown: WS_VISIBLE is absent and nothing calls ShowWindow.
    HWND window = CreateWindowExA(0, kWindowClass, "Zelto host", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) throw HostError(WglErrorText("CreateWindowEx"));
    return window;
}

// A window's pixel format can be set only once, which is why each Create makes a fresh window.
// ChoosePixelFormat returns the closest match, not an exact one.
void SetWindowPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int index = ChoosePixelFormat(dc, &format);
    if (index == 0) throw HostError(WglErrorText("ChoosePixelFormat (no OpenGL pixel format)"));
    if (!SetPixelFormat(dc, index, &format)) throw HostError(WglErrorText("SetPixelFormat"));
}

// The extension entry point exists only while some context is current on the pixel format.
PFNWGLCREATECONTEXTATTRIBSARBPROC CreateContextAttribsEntryPoint(HDC dc) {
    // wglGetProcAddress needs a current context, so a throwaway legacy context on the same pixel
    // format is made current first.
    HGLRC legacy = wglCreateContext(dc);
    if (legacy == nullptr) throw HostError(WglErrorText("wglCreateContext (legacy context)"));
    PFNWGLCREATECONTEXTATTRIBSARBPROC entry = nullptr;
    if (wglMakeCurrent(dc, legacy)) {
        entry = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
            reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    }
    // The error text is built before the cleanup calls below, which could overwrite GetLastError.
    const std::string failure = entry == nullptr ? WglErrorText("wglGetProcAddress(wglCreateContextAttribsARB)") : "";
    // The legacy context is unbound and deleted on both paths, before returning or throwing; the
    // entry point stays usable on the same pixel format.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (entry == nullptr) throw HostError(failure);
    return entry;
}

// The attribute list ends with 0, and the null second argument means the new context shares no
// objects.
HGLRC CreateCoreContext(HDC dc, int major, int minor) {
    const PFNWGLCREATECONTEXTATTRIBSARBPROC create = CreateContextAttribsEntryPoint(dc);
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, major,
                              WGL_CONTEXT_MINOR_VERSION_ARB, minor,
                              WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              0};
    HGLRC context = create(dc, nullptr, attributes);
    if (context == nullptr) {
        throw HostError(WglErrorText("wglCreateContextAttribsARB (OpenGL " + std::to_string(major) + "." +
                                     std::to_string(minor) + " core)") +
                        "; on llvmpipe set MESA_GL_VERSION_OVERRIDE=4.1 MESA_GLSL_VERSION_OVERRIDE=410");
    }
    return context;
}

HDC WindowDc(void* window) { return GetDC(static_cast<HWND>(window)); }

}  // namespace

// display_ holds the window as soon as it exists, so if a later step throws, the destructor still
// destroys the window. context_ stays null until the core context exists.
std::unique_ptr<GlContext> GlContext::Create(int major, int minor) {
    std::unique_ptr<GlContext> result(new GlContext());
    result->display_ = HiddenWindow();
    const HDC dc = WindowDc(result->display_);
    if (dc == nullptr) throw HostError(WglErrorText("GetDC"));
    SetWindowPixelFormat(dc);
    result->context_ = CreateCoreContext(dc, major, minor);
    // LoadGlEntryPoints must follow MakeCurrent, because GLEW loads through the current context.
    result->MakeCurrent();
    GlIdentity identity = LoadGlEntryPoints();
    result->renderer_ = std::move(identity.renderer);
    result->version_ = std::move(identity.version);
    return result;
}

// The context is unbound if current on this thread, then deleted, and only then is the window
// destroyed.
GlContext::~GlContext() {
    if (display_ == nullptr) return;
    HGLRC context = static_cast<HGLRC>(context_);
    if (context != nullptr) {
        if (wglGetCurrentContext() == context) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    DestroyWindow(static_cast<HWND>(display_));
}

void GlContext::MakeCurrent() const {
    // CS_OWNDC makes GetDC return the same device context whose pixel format Create set.
    if (!wglMakeCurrent(WindowDc(display_), static_cast<HGLRC>(context_))) {
        throw HostError(WglErrorText("wglMakeCurrent"));
    }
}

// Answers for the calling thread only.
bool GlContext::AnyCurrent() { return wglGetCurrentContext() != nullptr; }

}  // namespace zelto::host
