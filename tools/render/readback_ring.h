// Reads rendered frames back through a ring of pixel-pack buffers: a frame's glReadPixels goes
// into a buffer and returns at once on a GPU, and the buffer is mapped only kSlots - 1 frames
// later, when the copy has long finished. The GL objects are made in Resize() (only when the
// size changes) and deleted in Release(); the destructor makes no GL call.
#pragma once

#include <array>
#include <cstdint>

#include "host/host_framebuffer.h"
#include "host/image.h"

namespace zelto::tools {

class ReadbackRing {
public:
    static constexpr int kSlots = 3;

    void Resize(std::uint32_t width, std::uint32_t height);
    // Starts reading the whole framebuffer (RGBA8) into the next free slot; the ring must not be Full().
    void Start(const host::HostFramebuffer& source);
    bool Full() const { return pending_ == kSlots; }
    int Pending() const { return pending_; }
    // Completes the oldest read into `out` (rows bottom-up), freeing its slot.
    void FinishOldest(host::Rgba8Image& out);
    void Release();

private:
    std::array<std::uint32_t, kSlots> buffers_{};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    int oldest_ = 0;
    int pending_ = 0;
};

}  // namespace zelto::tools
