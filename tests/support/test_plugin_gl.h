// What the test plugins (tests/host/fake_plugin.cpp, tests/validator/faulty/) share: the export
// macro, loading GLEW once on the host's context, and copying the input picture into the
// viewport with a framebuffer blit (raw GL, no shaders), putting the read binding back.
#pragma once

#include <GL/glew.h>

#include "sdk/ffgl_abi.h"

#if defined(_WIN32)
#define TEST_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace zelto::test_plugin {

// Once per process, at the first instantiation; the answer is kept.
inline bool LoadGlewOnce() {
    static const bool loaded = [] {
        glewExperimental = GL_TRUE;
        const GLenum result = glewInit();
        return (result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY) && glBlitFramebuffer != nullptr;
    }();
    return loaded;
}

// viewport: x, y, width, height as GL_VIEWPORT gives them.
inline void BlitInput(GLuint readFramebuffer, const ffgl::TextureInfo& input, const GLint* viewport) {
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.handle, 0);
    const bool sameSize = static_cast<GLint>(input.width) == viewport[2] &&
                          static_cast<GLint>(input.height) == viewport[3];
    glBlitFramebuffer(0, 0, static_cast<GLint>(input.width), static_cast<GLint>(input.height), viewport[0],
                      viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3], GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

}  // namespace zelto::test_plugin
