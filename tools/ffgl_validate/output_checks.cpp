/*
 * Measures what a plugin leaves on the GL side. It counts live GL objects among low names and
 * reports the kinds that grew between two counts. It also finds non-finite values in a float image
 * and gives the share of pixels that differ between two 8-bit images.
 */
#include "tools/ffgl_validate/output_checks.h"

#include <cmath>
#include <cstdlib>

namespace ffgl_validate {

using zelto::host::Rgba8Image;
using zelto::host::RgbaFloatImage;

namespace {

// glIs* is asked about every name up to this one; drivers hand out small names first.
constexpr std::uint32_t kProbedNames = 8192;

}  // namespace

// Objects whose names lie beyond kProbedNames are not counted.
zelto::host::GlObjectCount CountObjects() { return zelto::host::CountGlObjects(kProbedNames); }

int TotalObjects(const zelto::host::GlObjectCount& count) {
    return count.textures + count.buffers + count.framebuffers + count.renderbuffers + count.vertexArrays +
           count.programs + count.shaders + count.samplers + count.queries;
}

std::string GrowthText(const zelto::host::GlObjectCount& before, const zelto::host::GlObjectCount& after) {
    std::string text;
    const auto add = [&text](const char* kind, int from, int to) {
        // Only kinds that grew are listed, in a fixed order: textures going from 2 to 5 and
        // buffers from 4 to 1 give "textures +3", since a kind that shrank is left out.
        if (to > from) text += (text.empty() ? "" : ", ") + std::string(kind) + " +" + std::to_string(to - from);
    };
    add("textures", before.textures, after.textures);
    add("buffers", before.buffers, after.buffers);
    add("framebuffers", before.framebuffers, after.framebuffers);
    add("renderbuffers", before.renderbuffers, after.renderbuffers);
    add("vertex arrays", before.vertexArrays, after.vertexArrays);
    add("programs", before.programs, after.programs);
    add("shaders", before.shaders, after.shaders);
    add("samplers", before.samplers, after.samplers);
    add("queries", before.queries, after.queries);
    return text;
}

std::optional<std::string> NonFiniteValues(const RgbaFloatImage& image) {
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        if (!std::isfinite(image.pixels[i])) {
            // There are four values per pixel, so value index 4810 in a 100-wide image is pixel
            // 1202, printed as (2, 12).
            if (count == 0) first = i / 4;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return std::to_string(count) + " NaN or Inf values, the first at pixel (" +
           std::to_string(first % image.width) + ", " + std::to_string(first / image.width) + ")";
}

double DifferingShare(const Rgba8Image& a, const Rgba8Image& b, int threshold, std::uint32_t border) {
    // Images of different sizes count as wholly different.
    if (a.width != b.width || a.height != b.height) return 1.0;
    std::size_t differing = 0, total = 0;
    // y + border < height keeps rows from border to height-border-1: height 10 with border 3
    // compares rows 3 to 6, and a border of half a side or more compares nothing and gives 0.
    for (std::uint32_t y = border; y + border < a.height; ++y) {
        for (std::uint32_t x = border; x + border < a.width; ++x) {
            const std::uint8_t* p = a.At(x, y);
            const std::uint8_t* q = b.At(x, y);
            bool differs = false;
            // A pixel differs when any one of its channels is more than threshold apart, so
            // threshold 0 counts every changed value.
            for (int c = 0; c < 4; ++c) differs = differs || std::abs(int{p[c]} - int{q[c]}) > threshold;
            differing += differs ? 1 : 0;
            ++total;
        }
    }
    return total == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(total);
}

}  // namespace ffgl_validate
