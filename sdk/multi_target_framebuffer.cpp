#include "sdk/multi_target_framebuffer.h"

#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"

namespace ffglex {

bool MultiTargetFramebuffer::Create(std::initializer_list<GLuint> textures) {
    return Create(textures.begin(), static_cast<int>(textures.size()));
}

bool MultiTargetFramebuffer::Create(const GLuint* textures, int count) {
    Release();
    if (count < 1 || count > kMaxAttachments) return false;
    framebuffer_ = Owned<GLuint, gl::DeleteFramebuffer>(gl::CreateFramebuffer());
    GLenum status = 0;
    {
        ScopedFramebuffer bound(Framebuffer());
        GLenum buffers[kMaxAttachments] = {};
        for (int i = 0; i < count; ++i) {
            buffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            glFramebufferTexture2D(GL_FRAMEBUFFER, buffers[i], GL_TEXTURE_2D, textures[i], 0);
        }
        // Draw buffers are framebuffer state: set once here, they stay with this framebuffer.
        glDrawBuffers(count, buffers);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    attachments_ = count;
    return true;
}

void MultiTargetFramebuffer::Release() {
    framebuffer_.Free();
    attachments_ = 0;
}

}  // namespace ffglex
