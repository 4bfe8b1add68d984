// What every window-system backend shares: the entry-point loading and the process's one
// shared context.
#include <GL/glew.h>

#include <mutex>
#include <string>

#include "host/gl_context.h"
#include "host/gl_entry_points.h"
#include "host/host_error.h"

namespace zelto::host {

GlIdentity LoadGlEntryPoints() {
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // Under EGL glewInit loads every core entry point and then answers 4 (no GLX display)
    // for the GLX part it cannot load; that is fine as long as the core entry points exist.
    const bool coreLoaded = glGenFramebuffers != nullptr && glUseProgram != nullptr &&
                            glBindVertexArray != nullptr && glBlitFramebuffer != nullptr;
    if ((result != GLEW_OK && result != GLEW_ERROR_NO_GLX_DISPLAY) || !coreLoaded) {
        throw HostError("GLEW: loading the OpenGL entry points failed (glewInit answered " +
                        std::to_string(result) + ")");
    }
    glGetError();  // GLEW's extension probing may leave an error behind
    const auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    return GlIdentity{text(GL_RENDERER), text(GL_VERSION)};
}

GlContext& GlContext::Shared() {
    static std::mutex mutex;
    // Never destroyed: tearing a context down from a static destructor races the driver's own
    // exit.
    static GlContext* shared = nullptr;
    static std::string failure;
    std::lock_guard<std::mutex> lock(mutex);
    if (shared == nullptr && failure.empty()) {
        try {
            shared = Create().release();
        } catch (const HostError& error) {
            failure = error.what();
        }
    }
    if (shared == nullptr) throw HostError(failure);
    return *shared;
}

}  // namespace zelto::host
