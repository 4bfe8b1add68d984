/*
 * Implements the framebuffer over several existing textures and the blend-state scope. Create
 * attaches the textures to consecutive colour attachments, enables all of them as draw buffers,
 * and drops the framebuffer when it is not complete. ScopedBlendState reads the blend switch,
 * equations and functions when built and writes them back, non-indexed, when destroyed.
 */
#include "debris/debris_gl.h"

#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"

namespace zelto {

bool MultiTargetFramebuffer::Create(const GLuint* textures, int count) {
    // Releasing first means a second Create cannot leak the earlier framebuffer.
    Release();
    // The draw buffer array holds at most kMaxAttachments entries, so larger counts are refused
    // before any GL object is made.
    if (count < 1 || count > kMaxAttachments) return false;
    framebuffer_ = ffglex::gl::CreateFramebuffer();
    GLenum status = 0;
    {
        ffglex::ScopedFramebuffer bound(framebuffer_);
        GLenum buffers[kMaxAttachments] = {};
        for (int i = 0; i < count; ++i) {
            const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, textures[i], 0);
            buffers[i] = attachment;
        }
        glDrawBuffers(count, buffers);  // framebuffer state: set once here
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    // An incomplete framebuffer is deleted, so Present() stays false after any failure.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    return true;
}

void MultiTargetFramebuffer::Release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
}

ScopedBlendState::ScopedBlendState() {
    // The non-indexed queries return draw buffer 0's values, and those are what the destructor
    // restores to every buffer.
    enabled_ = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb_);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha_);
    glGetIntegerv(GL_BLEND_SRC_RGB, &sourceRgb_);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha_);
    glGetIntegerv(GL_BLEND_DST_RGB, &destinationRgb_);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha_);
}

ScopedBlendState::~ScopedBlendState() {
    // The non-indexed calls reach every draw buffer, undoing the per-attachment settings.
    glBlendEquationSeparate(static_cast<GLenum>(equationRgb_), static_cast<GLenum>(equationAlpha_));
    glBlendFuncSeparate(static_cast<GLenum>(sourceRgb_), static_cast<GLenum>(destinationRgb_),
                        static_cast<GLenum>(sourceAlpha_), static_cast<GLenum>(destinationAlpha_));
    if (enabled_)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

}  // namespace zelto
