// CPU pictures as the host exchanges them with GL: RGBA, four channels per pixel, rows in GL
// order (row 0 is the BOTTOM row). Colour is premultiplied unless a function says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto::host {

template <typename Channel>
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Channel> pixels;  // width * height * 4

    Image() = default;
    Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h * 4, Channel{}) {}

    // The 4 channels of pixel (x, y), y counted from the bottom.
    Channel* At(std::uint32_t x, std::uint32_t y) { return pixels.data() + (std::size_t{y} * width + x) * 4; }
    const Channel* At(std::uint32_t x, std::uint32_t y) const {
        return pixels.data() + (std::size_t{y} * width + x) * 4;
    }
};

using Rgba8Image = Image<std::uint8_t>;
using RgbaFloatImage = Image<float>;

enum class PixelFormat { kRgba8, kRgba16F, kRgba32F };

}  // namespace zelto::host
