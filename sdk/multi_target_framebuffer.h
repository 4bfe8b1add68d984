// A framebuffer that draws into the textures of several render targets at once (colour
// attachment i is texture i), for a pass that writes several results from one evaluation.
// It owns only the framebuffer; the textures belong to their targets. Its draw buffers are
// set once at creation (they are framebuffer state), so a ScopedFramebuffer binds it for a
// draw. A render target is one with a single attachment. Move-only; Release() deletes the
// framebuffer (the destructor makes no GL call), and so does a move-assignment onto one that
// holds a framebuffer.
#pragma once

#include <initializer_list>

#include "sdk/gl.h"
#include "sdk/gl_name.h"
#include "sdk/gl_objects.h"

namespace ffglex {

class MultiTargetFramebuffer {
public:
    static constexpr int kMaxAttachments = 4;

    // Attaches the textures in order; false (and nothing kept) when the framebuffer is not
    // complete or there are more than kMaxAttachments.
    bool Create(std::initializer_list<GLuint> textures);
    bool Create(const GLuint* textures, int count);
    void Release();
    bool Present() const { return framebuffer_.Get() != 0; }
    GLuint Framebuffer() const { return framebuffer_.Get(); }
    // The draw buffers to enable while it is bound (GL_COLOR_ATTACHMENT0 + i).
    int AttachmentCount() const { return attachments_; }

private:
    Owned<GLuint, gl::DeleteFramebuffer> framebuffer_;
    Handed<int> attachments_;
};

}  // namespace ffglex
