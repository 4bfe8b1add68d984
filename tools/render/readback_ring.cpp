#include "tools/render/readback_ring.h"

#include <GL/glew.h>

#include <algorithm>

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

bool ReadbackRing::HasFreeSlot() const {
    return std::find(states_.begin(), states_.end(), SlotState::kFree) != states_.end();
}

void ReadbackRing::StartRead(const host::HostFramebuffer& source) {
    const auto free = std::find(states_.begin(), states_.end(), SlotState::kFree);
    if (free == states_.end()) throw host::HostError("read-back ring: no free slot");
    const auto slot = static_cast<std::size_t>(free - states_.begin());
    ScopedReadBindings bound(buffers_[slot], source.Framebuffer());
    glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    states_[slot] = SlotState::kReading;
    reading_.push_back(static_cast<int>(slot));
}

const std::uint8_t* ReadbackRing::MapOldest(int& slot) {
    slot = reading_.front();
    const auto index = static_cast<std::size_t>(slot);
    ScopedReadBindings bound(buffers_[index], 0);
    const void* pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                          static_cast<GLsizeiptr>(std::size_t{width_} * height_ * 4), GL_MAP_READ_BIT);
    if (pixels == nullptr) throw host::HostError("cannot map a read-back buffer");
    reading_.pop_front();
    states_[index] = SlotState::kMapped;
    return static_cast<const std::uint8_t*>(pixels);
}

void ReadbackRing::Unmap(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    if (states_[index] != SlotState::kMapped) return;
    ScopedReadBindings bound(buffers_[index], 0);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    states_[index] = SlotState::kFree;
}

void ReadbackRing::Release() {
    // Deleting a mapped buffer unmaps it.
    if (buffers_[0] != 0) glDeleteBuffers(kSlots, buffers_.data());
    buffers_.fill(0);
    states_.fill(SlotState::kFree);
    reading_.clear();
    width_ = height_ = 0;
}

}  // namespace zelto::tools
