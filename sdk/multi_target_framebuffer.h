// A framebuffer that draws into the textures of several render targets at once (colour
// attachment i is texture i), for a pass that writes several results from one evaluation.
// It owns only the framebuffer; the textures belong to their targets. Its draw buffers are
// set once at creation (they are framebuffer state), so a ScopedFramebuffer binds it for a
// draw. Release() deletes the framebuffer (the destructor makes no GL call).
#pragma once

#include <initializer_list>

#include "sdk/gl.h"

namespace ffglex {

class MultiTargetFramebuffer {
public:
    static constexpr int kMaxAttachments = 4;

    MultiTargetFramebuffer() = default;
    MultiTargetFramebuffer(const MultiTargetFramebuffer&) = delete;
    MultiTargetFramebuffer& operator=(const MultiTargetFramebuffer&) = delete;

    // Attaches the textures in order; false (and nothing kept) when the framebuffer is not
    // complete or there are more than kMaxAttachments.
    bool Create(std::initializer_list<GLuint> textures);
    bool Create(const GLuint* textures, int count);
    void Release();
    bool Present() const { return framebuffer_ != 0; }
    GLuint Framebuffer() const { return framebuffer_; }
    // The draw buffers to enable while it is bound (GL_COLOR_ATTACHMENT0 + i).
    int AttachmentCount() const { return attachments_; }

private:
    GLuint framebuffer_ = 0;
    int attachments_ = 0;
};

}  // namespace ffglex
