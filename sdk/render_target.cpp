#include "sdk/render_target.h"

#include <utility>

#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"

namespace ffglex {

RenderTarget::RenderTarget(RenderTarget&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      texture_(std::exchange(other.texture_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      internalFormat_(std::exchange(other.internalFormat_, 0)) {}

RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept {
    if (this != &other) {
        Release();  // deletes what this target held instead of losing its names
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        texture_ = std::exchange(other.texture_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        internalFormat_ = std::exchange(other.internalFormat_, 0);
    }
    return *this;
}

bool RenderTarget::Create(int width, int height, GLenum internalFormat) {
    Release();
    if (width <= 0 || height <= 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return false;

    // Earlier errors would be taken for ours; a bounded drain, since some contexts keep
    // reporting an error once lost.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    const GLenum dataType = internalFormat == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
    texture_ = gl::CreateTexture();
    {
        ScopedTexture2D bound(texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0,
                     GL_RGBA, dataType, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // A refused allocation (out of memory, size) shows as a GL error, not always as an
    // incomplete framebuffer.
    const bool allocated = glGetError() == GL_NO_ERROR;

    framebuffer_ = gl::CreateFramebuffer();
    GLenum status = 0;
    {
        ScopedFramebuffer bound(framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    if (!allocated || status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        return false;
    }
    width_ = width;
    height_ = height;
    internalFormat_ = internalFormat;
    return true;
}

void RenderTarget::Release() {
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    framebuffer_ = 0;
    texture_ = 0;
    width_ = 0;
    height_ = 0;
    internalFormat_ = 0;
}

void RenderTarget::Clear() const {
    if (!Present()) return;
    ScopedFramebuffer bound(framebuffer_);
    ScopedViewport viewport(0, 0, width_, height_);
    GLfloat savedClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClear);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(savedClear[0], savedClear[1], savedClear[2], savedClear[3]);
}

}  // namespace ffglex
