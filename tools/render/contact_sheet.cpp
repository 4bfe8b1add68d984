/*
 * Builds a contact sheet from premultiplied RGBA frames. The first frame sets the cell size, and
 * the sheet is filled with gap grey. Each frame is then area-averaged to cell size unless it
 * already matches, and composited over a checkerboard at its cell. Every pixel the compositing
 * writes is opaque, so the sheet carries no transparency.
 */
#include "tools/render/contact_sheet.h"

#include <algorithm>
#include <cmath>

namespace zelto::tools {
namespace {

constexpr std::uint8_t kCheckerLight = 200;
constexpr std::uint8_t kCheckerDark = 150;
constexpr std::uint8_t kGapGrey = 40;

}  // namespace

host::Rgba8Image Downscale(const host::Rgba8Image& picture, std::uint32_t width, std::uint32_t height) {
    host::Rgba8Image out(width, height);
    // An empty target or source returns the image as constructed, which also avoids dividing by
    // zero in the scales.
    if (width == 0 || height == 0 || picture.width == 0 || picture.height == 0) return out;
    const double scaleX = static_cast<double>(picture.width) / width;
    const double scaleY = static_cast<double>(picture.height) / height;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto y0 = static_cast<std::uint32_t>(y * scaleY);
        // Source rows y0..y1 cover the output row's footprint. From 1080 rows down to 180, scaleY
        // is 6 and output row 0 averages rows 0..5. The max keeps at least one row when scaling
        // up, and the min stops at the picture's edge.
        const auto y1 = std::max(y0 + 1, std::min(picture.height, static_cast<std::uint32_t>(std::ceil((y + 1) * scaleY))));
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto x0 = static_cast<std::uint32_t>(x * scaleX);
            const auto x1 = std::max(x0 + 1, std::min(picture.width, static_cast<std::uint32_t>(std::ceil((x + 1) * scaleX))));
            // Averaging premultiplied texels is what makes edges come out right.
            unsigned sum[4] = {0, 0, 0, 0};
            for (std::uint32_t sy = y0; sy < y1; ++sy) {
                for (std::uint32_t sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* texel = picture.At(sx, sy);
                    for (int c = 0; c < 4; ++c) sum[c] += texel[c];
                }
            }
            const unsigned count = (y1 - y0) * (x1 - x0);
            // Adding count/2 rounds to nearest: a sum of 7 over 2 texels gives 4.
            for (int c = 0; c < 4; ++c) out.At(x, y)[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

void CompositeOverChecker(const host::Rgba8Image& picture, std::uint32_t checkerSize, host::Rgba8Image& out,
                          std::uint32_t originX, std::uint32_t originY) {
    // A checker size of 0 is treated as 1, so the division below never divides by zero.
    const std::uint32_t square = std::max(checkerSize, 1u);
    for (std::uint32_t y = 0; y < picture.height && originY + y < out.height; ++y) {
        // Pixels falling outside `out` are skipped rather than written.
        for (std::uint32_t x = 0; x < picture.width && originX + x < out.width; ++x) {
            const std::uint8_t* source = picture.At(x, y);
            // Squares are counted from the picture's own corner, so each cell starts its
            // checkerboard the same way.
            const bool light = ((x / square) + (y / square)) % 2 == 0;
            const unsigned back = light ? kCheckerLight : kCheckerDark;
            const unsigned transparency = 255u - source[3];
            std::uint8_t* target = out.At(originX + x, originY + y);
            for (int c = 0; c < 3; ++c) {
                // Premultiplied "over": result = source + back × (1 − alpha), with +127 rounding
                // the division by 255. A fully transparent texel on a light square gives 200. The
                // min caps colour values that exceed their alpha.
                target[c] = static_cast<std::uint8_t>(std::min(255u, source[c] + (back * transparency + 127) / 255));
            }
            target[3] = 255;
        }
    }
}

host::Rgba8Image ComposeContactSheet(const std::vector<host::Rgba8Image>& frames, const ContactSheetLayout& layout) {
    if (frames.empty()) return host::Rgba8Image();
    const auto count = static_cast<std::uint32_t>(frames.size());
    const std::uint32_t columns =
        layout.columns != 0 ? layout.columns
                            : static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const std::uint32_t rows = (count + columns - 1) / columns;
    const host::Rgba8Image& first = frames.front();
    // Cell width never exceeds the first frame's width (no upscaling) and is at least 1. The
    // height keeps the first frame's aspect: 1920x1080 at width 320 gives 180.
    const std::uint32_t cellWidth = std::min(first.width, std::max(layout.cellWidth, 1u));
    const std::uint32_t cellHeight =
        std::max(1u, static_cast<std::uint32_t>(std::lround(static_cast<double>(first.height) * cellWidth / first.width)));

    const std::uint32_t gap = layout.gap;
    // A gap surrounds every cell, so there is one more gap than cells: 4 columns of 320 with gap 4
    // make 1300 pixels.
    host::Rgba8Image sheet(columns * cellWidth + (columns + 1) * gap, rows * cellHeight + (rows + 1) * gap);
    for (std::size_t i = 0; i < sheet.pixels.size(); i += 4) {
        sheet.pixels[i] = sheet.pixels[i + 1] = sheet.pixels[i + 2] = kGapGrey;
        sheet.pixels[i + 3] = 255;
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::uint32_t column = index % columns;
        const std::uint32_t rowFromTop = index / columns;
        const std::uint32_t originX = gap + column * (cellWidth + gap);
        // Rows are bottom-up in memory: the top row of cells has the highest y.
        const std::uint32_t originY = gap + (rows - 1 - rowFromTop) * (cellHeight + gap);
        const host::Rgba8Image& frame = frames[index];
        if (frame.width == cellWidth && frame.height == cellHeight) {
            CompositeOverChecker(frame, layout.checkerSize, sheet, originX, originY);
        } else {
            // Frames whose size differs from the cell, including later frames of another size, are
            // resampled to the cell first.
            CompositeOverChecker(Downscale(frame, cellWidth, cellHeight), layout.checkerSize, sheet, originX, originY);
        }
    }
    return sheet;
}

}  // namespace zelto::tools
