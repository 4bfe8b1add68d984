// Two small GL helpers of the debris pass: a framebuffer that draws into several existing
// textures at once, and a scope for the per-attachment blending of the piece accumulation.
#pragma once

#include "sdk/gl.h"

namespace zelto {

// Colour attachments 0..count-1 are the given textures, in order, all drawn to. Not copyable;
// Release() deletes the framebuffer (never the textures); the destructor makes no GL call.
class MultiTargetFramebuffer {
public:
    static constexpr int kMaxAttachments = 4;

    MultiTargetFramebuffer() = default;
    MultiTargetFramebuffer(const MultiTargetFramebuffer&) = delete;
    MultiTargetFramebuffer& operator=(const MultiTargetFramebuffer&) = delete;

    // False, with nothing kept, when the framebuffer is not complete.
    bool Create(const GLuint* textures, int count);
    void Release();
    bool Present() const { return framebuffer_ != 0; }
    GLuint Framebuffer() const { return framebuffer_; }

private:
    GLuint framebuffer_ = 0;
};

// Saves the blend switch, equations and functions that hosts expect back, and restores them at
// the end of the scope (to every draw buffer, as draw buffer 0 had them on entry).
class ScopedBlendState {
public:
    ScopedBlendState();
    ~ScopedBlendState();
    ScopedBlendState(const ScopedBlendState&) = delete;
    ScopedBlendState& operator=(const ScopedBlendState&) = delete;

private:
    GLboolean enabled_ = GL_FALSE;
    GLint equationRgb_ = GL_FUNC_ADD;
    GLint equationAlpha_ = GL_FUNC_ADD;
    GLint sourceRgb_ = GL_ONE;
    GLint sourceAlpha_ = GL_ONE;
    GLint destinationRgb_ = GL_ZERO;
    GLint destinationAlpha_ = GL_ZERO;
};

}  // namespace zelto
