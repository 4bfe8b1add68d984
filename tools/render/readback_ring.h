// Reads rendered frames back through a ring of pixel-pack buffers. A frame's glReadPixels goes
// into a free buffer and returns at once on a GPU; the buffer is mapped a frame later, when the
// copy has finished, and its memory is handed to the encode thread as it is (no further copy)
// until that thread gives the slot back and it is unmapped. The GL objects are made in Resize()
// (only when the size changes) and deleted in Release(); the destructor makes no GL call. All
// calls on the GL thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "host/host_framebuffer.h"

namespace zelto::tools {

class ReadbackRing {
public:
    static constexpr int kSlots = 5;

    void Resize(std::uint32_t width, std::uint32_t height);
    bool HasFreeSlot() const;
    // Starts reading the whole framebuffer (RGBA8) into a free slot (there must be one).
    void StartRead(const host::HostFramebuffer& source);
    int ReadsInFlight() const { return static_cast<int>(reading_.size()); }
    // Maps the oldest read; its rows (bottom-up) stay valid until Unmap(slot).
    const std::uint8_t* MapOldest(int& slot);
    void Unmap(int slot);
    void Release();

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

private:
    enum class SlotState { kFree, kReading, kMapped };

    std::array<std::uint32_t, kSlots> buffers_{};
    std::array<SlotState, kSlots> states_{};
    std::deque<int> reading_;  // oldest first
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace zelto::tools
