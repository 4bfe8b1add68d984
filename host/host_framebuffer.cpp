/*
 * Creates and drives the host's output framebuffer. Create allocates a colour texture of the
 * requested format, attaches it to a new framebuffer object and checks that it is complete, then
 * restores the texture and framebuffer bindings it found. Bind and Clear make the framebuffer
 * current for drawing. The Read functions copy its pixels into CPU images through one shared
 * template that saves and restores the read binding. Moves hand the GL names over and zero the
 * source. Release deletes whichever names are nonzero and zeroes every field.
 */
#include "host/host_framebuffer.h"

#include <GL/glew.h>

#include <type_traits>
#include <utility>

#include "host/host_error.h"

namespace zelto::host {
namespace {

// Maps the host's pixel format to a sized GL internal format; a value outside the three
// enumerators falls back to GL_RGBA8.
GLint InternalFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat::kRgba8: return GL_RGBA8;
        case PixelFormat::kRgba16F: return GL_RGBA16F;
        case PixelFormat::kRgba32F: return GL_RGBA32F;
    }
    return GL_RGBA8;
}

// Reads the whole framebuffer as RGBA: float channels come back as GL_FLOAT, any other channel
// type as GL_UNSIGNED_BYTE. out is reallocated only when its size or storage does not match, so a
// caller reusing one image for every frame avoids a new allocation; for 64x32 the vector must hold
// 64*32*4 = 8192 channels.
template <typename Channel>
void ReadPixels(GLuint framebuffer, std::uint32_t width, std::uint32_t height, Image<Channel>& out) {
    if (out.width != width || out.height != height || out.pixels.size() != std::size_t{width} * height * 4) {
        out = Image<Channel>(width, height);
    }
    // The previous read framebuffer is saved and rebound afterwards, so a readback does not change
    // what the host or plugin reads from next.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                 std::is_same_v<Channel, float> ? GL_FLOAT : GL_UNSIGNED_BYTE, out.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

}  // namespace

// A width or height of zero is refused before any GL object is made. The current 2D texture and
// both framebuffer bindings are saved first because creating the objects binds them, and the
// caller's state must come out unchanged.
HostFramebuffer HostFramebuffer::Create(std::uint32_t width, std::uint32_t height, PixelFormat format) {
    if (width == 0 || height == 0) throw HostError("host framebuffer: size must be non-zero");
    GLint previousTexture = 0, previousDraw = 0, previousRead = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);

    HostFramebuffer result;
    result.width_ = width;
    result.height_ = height;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null data allocates storage without uploading anything; format and type here only describe
    // the absent source data.
    glTexImage2D(GL_TEXTURE_2D, 0, InternalFormat(format), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    result.texture_ = texture;

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The status is taken while the new framebuffer is still bound. The previous draw and read
    // bindings are then restored before any throw, so a failure also leaves the bindings as found.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    result.framebuffer_ = framebuffer;
    // Release deletes the texture and framebuffer already stored in result, so an incomplete
    // framebuffer leaves no GL objects behind when the exception is thrown.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        result.Release();
        throw HostError("host framebuffer " + std::to_string(width) + "x" + std::to_string(height) +
                        " is not complete (status " + std::to_string(status) + ")");
    }
    return result;
}

// The source is left with zero names and size, so its Release deletes nothing and its Valid
// reports false.
HostFramebuffer::HostFramebuffer(HostFramebuffer&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      texture_(std::exchange(other.texture_, 0)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

HostFramebuffer& HostFramebuffer::operator=(HostFramebuffer&& other) noexcept {
    if (this != &other) {
        framebuffer_ = std::exchange(other.framebuffer_, 0);
        texture_ = std::exchange(other.texture_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

void HostFramebuffer::Bind() const { Bind(FullViewport()); }

// GL_FRAMEBUFFER sets both the draw and read bindings; the viewport may cover only part of the
// framebuffer.
void HostFramebuffer::Bind(const ffgl::Viewport& viewport) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
               static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
}

void HostFramebuffer::Clear(float red, float green, float blue, float alpha) const {
    // Binding first makes this framebuffer the target of the glClear below.
    Bind();
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

Rgba8Image HostFramebuffer::ReadRgba8() const {
    Rgba8Image image;
    ReadPixels(framebuffer_, width_, height_, image);
    return image;
}

void HostFramebuffer::ReadRgba8(Rgba8Image& out) const { ReadPixels(framebuffer_, width_, height_, out); }

RgbaFloatImage HostFramebuffer::ReadRgbaFloat() const {
    RgbaFloatImage image;
    ReadPixels(framebuffer_, width_, height_, image);
    return image;
}

// Zero names mean nothing to delete, so Release does nothing harmful on a default-constructed,
// moved-from or already released framebuffer. The GLuint copies give glDelete* the pointer type it
// expects.
void HostFramebuffer::Release() {
    if (framebuffer_ != 0) {
        GLuint framebuffer = framebuffer_;
        glDeleteFramebuffers(1, &framebuffer);
    }
    if (texture_ != 0) {
        GLuint texture = texture_;
        glDeleteTextures(1, &texture);
    }
    framebuffer_ = texture_ = width_ = height_ = 0;
}

}  // namespace zelto::host
