// One picture that shows many frames: a grid of downscaled frames composited over a
// checkerboard, so that transparency stays visible. Frames are premultiplied, rows bottom-up;
// the first frame sits at the top left and frames run left to right, top to bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "host/image.h"

namespace zelto::tools {

struct ContactSheetLayout {
    std::uint32_t columns = 0;      // 0: about square
    std::uint32_t cellWidth = 320;  // frames are scaled down (never up) to this width
    std::uint32_t gap = 4;          // pixels between cells, dark grey
    std::uint32_t checkerSize = 8;  // checkerboard square, in sheet pixels
};

// An opaque sheet.
host::Rgba8Image ComposeContactSheet(const std::vector<host::Rgba8Image>& frames,
                                     const ContactSheetLayout& layout = ContactSheetLayout{});

// Premultiplied picture over the checkerboard (light and dark grey), opaque.
void CompositeOverChecker(const host::Rgba8Image& picture, std::uint32_t checkerSize, host::Rgba8Image& out,
                          std::uint32_t originX, std::uint32_t originY);

// Area-average downscale of a premultiplied picture to the given size.
host::Rgba8Image Downscale(const host::Rgba8Image& picture, std::uint32_t width, std::uint32_t height);

}  // namespace zelto::tools
