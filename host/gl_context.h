// An OpenGL 4.1 core context without any visible window: EGL on Mesa's surfaceless platform,
// which runs on llvmpipe where there is no GPU (gl_context.cpp); on Windows a WGL context on a
// hidden window (gl_context_wgl.cpp). The host renders only into its own framebuffers.
#pragma once

#include <memory>
#include <string>

namespace zelto::host {

class GlContext {
public:
    // Creates the context, makes it current on the calling thread and loads the GL entry
    // points. Throws HostError naming the step that failed.
    static std::unique_ptr<GlContext> Create(int major = 4, int minor = 1);

    // One context per process, created on first use; tests and tools share it. Throws
    // HostError (every time it is asked) when the context cannot be created.
    static GlContext& Shared();

    // A further context that shares this one's objects (textures, buffers), created and made
    // current on the calling thread, e.g. to upload pictures beside the rendering thread.
    // EGL only (the Linux tools use it). Throws HostError.
    std::unique_ptr<GlContext> CreateSharing(int major = 4, int minor = 1) const;

    ~GlContext();  // EGL/WGL teardown only; GL objects are released by their owners before
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    void MakeCurrent() const;
    static bool AnyCurrent();  // is some EGL (WGL) context current on this thread

    const std::string& Renderer() const { return renderer_; }
    const std::string& Version() const { return version_; }

private:
    GlContext() = default;

    void* display_ = nullptr;  // EGLDisplay; under WGL the hidden window (HWND)
    void* context_ = nullptr;  // EGLContext; under WGL the HGLRC
    std::string renderer_;
    std::string version_;
};

}  // namespace zelto::host
