#include "sdk/render_target.h"

#include <utility>

#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"

namespace ffglex {

RenderTarget::RenderTarget(RenderTarget&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      colour_(std::move(other.colour_)),
      internalFormat_(std::exchange(other.internalFormat_, 0)) {}

RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept {
    if (this != &other) {
        Release();  // deletes what this target held instead of losing its names
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        colour_ = std::move(other.colour_);
        internalFormat_ = std::exchange(other.internalFormat_, 0);
    }
    return *this;
}

bool RenderTarget::Create(int width, int height, GLenum internalFormat) {
    Release();
    const GLenum dataType = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    // A refused allocation (size, out of memory) shows as a GL error, not always as an
    // incomplete framebuffer: the texture reports it.
    if (!colour_.Create(width, height, internalFormat, GL_RGBA, dataType, nullptr)) return false;

    framebuffer_ = gl::CreateFramebuffer();
    GLenum status = 0;
    {
        ScopedFramebuffer bound(framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_.Name(), 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    internalFormat_ = internalFormat;
    return true;
}

void RenderTarget::Release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
    colour_.Release();
    internalFormat_ = 0;
}

void RenderTarget::Clear() const {
    if (!Present()) return;
    ScopedFramebuffer bound(framebuffer_);
    ScopedViewport viewport(0, 0, Width(), Height());
    GLfloat savedClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClear);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(savedClear[0], savedClear[1], savedClear[2], savedClear[3]);
}

}  // namespace ffglex
