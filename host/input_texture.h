// A host's input texture: a premultiplied RGBA picture in a GL_TEXTURE_2D, optionally in the
// lower-left corner of a larger texture (HardwareWidth x HardwareHeight) so that a plugin has to
// honour maxUV. Linear filtering, clamp to edge. Move-only; Release() deletes the texture (assigning
// over a live texture leaks it).
#pragma once

#include <cstdint>

#include "host/image.h"
#include "sdk/ffgl_abi.h"

namespace zelto::host {

class InputTexture {
public:
    // hardwareWidth/Height 0 mean "same as the picture". The texels outside the picture are
    // set to `padding` (premultiplied RGBA 0..1), transparent black unless a test wants the
    // plugin's reads past maxUV to show.
    struct Layout {
        std::uint32_t hardwareWidth = 0;
        std::uint32_t hardwareHeight = 0;
        float padding[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    static InputTexture Create(const Rgba8Image& picture, const Layout& layout);
    static InputTexture Create(const Rgba8Image& picture) { return Create(picture, Layout{}); }
    // Float pictures are stored as GL_RGBA16F or GL_RGBA32F.
    static InputTexture Create(const RgbaFloatImage& picture, PixelFormat format, const Layout& layout);

    InputTexture() = default;
    InputTexture(InputTexture&& other) noexcept;
    InputTexture& operator=(InputTexture&& other) noexcept;
    InputTexture(const InputTexture&) = delete;
    InputTexture& operator=(const InputTexture&) = delete;

    // Replaces the picture (same size) without reallocating the texture.
    void Update(const Rgba8Image& picture);
    void Update(const RgbaFloatImage& picture);
    void Release();

    bool Valid() const { return info_.handle != 0; }
    std::uint32_t Texture() const { return info_.handle; }
    // The record a frame request points at; stable while this object is not moved.
    ffgl::TextureInfo* Info() { return &info_; }

private:
    ffgl::TextureInfo info_{0, 0, 0, 0, 0};
};

}  // namespace zelto::host
