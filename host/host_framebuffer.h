// The host's output framebuffer: one colour texture (RGBA8, or RGBA16F/RGBA32F for precise
// checks), no depth. Bind() makes it the draw and read framebuffer and sets the viewport, as a
// host does before a frame request; the viewport may be any part of it. Move-only; Release()
// deletes the GL objects (assigning over a live framebuffer leaks them).
#pragma once

#include <cstdint>

#include "host/image.h"
#include "sdk/ffgl_abi.h"

namespace zelto::host {

class HostFramebuffer {
public:
    // Throws HostError when the framebuffer is not complete.
    static HostFramebuffer Create(std::uint32_t width, std::uint32_t height,
                                  PixelFormat format = PixelFormat::kRgba8);

    HostFramebuffer() = default;
    HostFramebuffer(HostFramebuffer&& other) noexcept;
    HostFramebuffer& operator=(HostFramebuffer&& other) noexcept;
    HostFramebuffer(const HostFramebuffer&) = delete;
    HostFramebuffer& operator=(const HostFramebuffer&) = delete;

    void Bind() const;  // whole framebuffer
    void Bind(const ffgl::Viewport& viewport) const;
    ffgl::Viewport FullViewport() const { return ffgl::Viewport{0, 0, width_, height_}; }

    // Clears all of it to a premultiplied colour; leaves the framebuffer bound with the full
    // viewport and the clear colour back at (0, 0, 0, 0).
    void Clear(float red, float green, float blue, float alpha) const;

    // The whole framebuffer, rows bottom-up; the previous read binding is restored.
    Rgba8Image ReadRgba8() const;
    RgbaFloatImage ReadRgbaFloat() const;
    void ReadRgba8(Rgba8Image& out) const;  // reuses out's storage

    void Release();

    bool Valid() const { return framebuffer_ != 0; }
    std::uint32_t Framebuffer() const { return framebuffer_; }
    std::uint32_t Texture() const { return texture_; }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

private:
    std::uint32_t framebuffer_ = 0;
    std::uint32_t texture_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace zelto::host
