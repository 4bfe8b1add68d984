// A framebuffer with one colour texture and no depth: linear filtering, clamp-to-edge.
// Move-only; Release() deletes the GL objects (the destructor makes no GL call), and so does a
// move-assignment onto a target that holds some.
#pragma once

#include "sdk/gl.h"
#include "sdk/gl_name.h"
#include "sdk/multi_target_framebuffer.h"
#include "sdk/texture.h"

namespace ffglex {

class RenderTarget {
public:
    // Creates the target at width x height in `internalFormat` (GL_RGBA8, GL_RGBA16F,
    // GL_RGBA32F). Releases what it held first. On an incomplete framebuffer or a GL error
    // nothing stays allocated and the answer is false.
    bool Create(int width, int height, GLenum internalFormat);
    void Release();
    // Clears the whole target to transparent black, restoring the bindings it touches.
    void Clear() const;

    bool Present() const { return framebuffer_.Present(); }
    GLuint Framebuffer() const { return framebuffer_.Framebuffer(); }
    GLuint Texture() const { return colour_.Name(); }
    int Width() const { return colour_.Width(); }
    int Height() const { return colour_.Height(); }
    GLenum InternalFormat() const { return internalFormat_; }

private:
    MultiTargetFramebuffer framebuffer_;  // one attachment: the colour texture
    ffglex::Texture colour_;
    Handed<GLenum> internalFormat_;
};

}  // namespace ffglex
