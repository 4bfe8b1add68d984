#include "tools/render/readback_ring.h"

#include <GL/glew.h>

#include <cstring>

#include "host/host_error.h"

namespace zelto::tools {
namespace {

// Binds a pixel-pack buffer and a read framebuffer, and puts the previous ones back.
class ScopedReadBindings {
public:
    ScopedReadBindings(GLuint packBuffer, GLuint readFramebuffer) {
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousBuffer_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousFramebuffer_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    }
    ~ScopedReadBindings() {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousBuffer_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer_));
    }
    ScopedReadBindings(const ScopedReadBindings&) = delete;
    ScopedReadBindings& operator=(const ScopedReadBindings&) = delete;

private:
    GLint previousBuffer_ = 0;
    GLint previousFramebuffer_ = 0;
};

}  // namespace

void ReadbackRing::Resize(std::uint32_t width, std::uint32_t height) {
    if (width == width_ && height == height_ && buffers_[0] != 0) return;
    Release();
    width_ = width;
    height_ = height;
    glGenBuffers(kSlots, buffers_.data());
    const auto bytes = static_cast<GLsizeiptr>(std::size_t{width} * height * 4);
    for (GLuint buffer : buffers_) {
        ScopedReadBindings bound(buffer, 0);
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    if (glGetError() != GL_NO_ERROR) {
        Release();
        throw host::HostError("cannot make the read-back buffers for " + std::to_string(width) + "x" +
                              std::to_string(height));
    }
}

void ReadbackRing::Start(const host::HostFramebuffer& source) {
    const int slot = (oldest_ + pending_) % kSlots;
    ScopedReadBindings bound(buffers_[static_cast<std::size_t>(slot)], source.Framebuffer());
    glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    ++pending_;
}

void ReadbackRing::FinishOldest(host::Rgba8Image& out) {
    if (out.width != width_ || out.height != height_) out = host::Rgba8Image(width_, height_);
    ScopedReadBindings bound(buffers_[static_cast<std::size_t>(oldest_)], 0);
    const void* pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                          static_cast<GLsizeiptr>(out.pixels.size()), GL_MAP_READ_BIT);
    if (pixels == nullptr) throw host::HostError("cannot map a read-back buffer");
    std::memcpy(out.pixels.data(), pixels, out.pixels.size());
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    oldest_ = (oldest_ + 1) % kSlots;
    --pending_;
}

void ReadbackRing::Release() {
    if (buffers_[0] != 0) glDeleteBuffers(kSlots, buffers_.data());
    buffers_.fill(0);
    width_ = height_ = 0;
    oldest_ = pending_ = 0;
}

}  // namespace zelto::tools
