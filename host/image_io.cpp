/*
 * Converts between picture files and the host's in-memory images. Loading decodes any stb_image
 * format to four channels, flips the rows to bottom-up order and premultiplies. Writing works on a
 * copy that is unpremultiplied and flipped to top-down before stb_image_write encodes it as PNG. A
 * failure in either library becomes a HostError.
 */
#include "host/image_io.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/host_error.h"

namespace zelto::host {
namespace {

// Swaps row y with its mirror row; with an odd height the middle row stays in place, e.g. height 5
// swaps rows 0 and 4, then 1 and 3.
void FlipRows(Rgba8Image& image) {
    const std::size_t rowBytes = std::size_t{image.width} * 4;
    for (std::uint32_t y = 0; y < image.height / 2; ++y) {
        std::swap_ranges(image.At(0, y), image.At(0, y) + rowBytes, image.At(0, image.height - 1 - y));
    }
}

}  // namespace

void Premultiply(Rgba8Image& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const unsigned alpha = image.pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Adding 127 before dividing rounds to nearest: channel 200 at alpha 128 gives (25600
            // + 127) / 255 = 100.
            image.pixels[i + c] = static_cast<std::uint8_t>((image.pixels[i + c] * alpha + 127) / 255);
        }
    }
}

void Unpremultiply(Rgba8Image& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const unsigned alpha = image.pixels[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            // Alpha 0 gives black. A channel larger than its alpha is clamped: 100 at alpha 50
            // gives (25500 + 25) / 50 = 510, stored as 255.
            const unsigned straight = alpha == 0 ? 0 : (image.pixels[i + c] * 255u + alpha / 2) / alpha;
            image.pixels[i + c] = static_cast<std::uint8_t>(std::min(straight, 255u));
        }
    }
}

Rgba8Image LoadImagePremultiplied(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes stb_image expand any source to RGBA, and the unique_ptr frees
    // the decoded buffer on every path.
    std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(path.c_str(), &width, &height, &channels, 4),
                                                    stbi_image_free);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw HostError("cannot read image '" + path + "': " + (reason != nullptr ? reason : "unknown error"));
    }
    Rgba8Image image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    std::memcpy(image.pixels.data(), data.get(), image.pixels.size());
    FlipRows(image);
    Premultiply(image);
    return image;
}

void WritePngPremultiplied(const std::string& path, const Rgba8Image& image) {
    Rgba8Image straight = image;
    Unpremultiply(straight);
    FlipRows(straight);
    const int stride = static_cast<int>(straight.width * 4);
    if (!stbi_write_png(path.c_str(), static_cast<int>(straight.width), static_cast<int>(straight.height), 4,
                        straight.pixels.data(), stride)) {
        throw HostError("cannot write PNG '" + path + "'");
    }
}

}  // namespace zelto::host
