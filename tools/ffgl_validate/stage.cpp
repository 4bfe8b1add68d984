/*
 * Builds the host side of rendering at one size: a generated premultiplied test picture for each
 * input, uploaded as an input texture, plus a host framebuffer as target. CreateInputs fills the
 * input records first and only then collects a pointer from each into infos, which InputArray
 * hands to a frame request. Create adds the target on top of that. RandomSize draws a render size
 * within a limit and aspect bounds. Release frees every input and then the target.
 */
#include "tools/ffgl_validate/stage.h"

#include <algorithm>
#include <cmath>

namespace ffgl_validate {
namespace {

using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::Rgba8Image;

// Clamps to [0, 1] before scaling, so out-of-range values saturate at 0 or 255, and lround rounds
// to nearest: 0.5 gives 127.5, which becomes 128.
std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Rgba8Image MakeTestPicture(std::uint32_t width, std::uint32_t height, bool mirrored) {
    Rgba8Image picture(width, height);
    const float centreX = 0.5f * static_cast<float>(width), centreY = 0.5f * static_cast<float>(height);
    // The disc radius follows the shorter side: 100x60 gives 0.35*60+0.5 = 21.5 pixels.
    const float radius = 0.35f * static_cast<float>(std::min(width, height)) + 0.5f;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // u and v sample pixel centres, so for width 4 u runs 0.125, 0.375, 0.625, 0.875 and
            // never reaches 0 or 1.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            // Mirroring flips only the horizontal gradient; the corner test below uses the flipped
            // u, so the transparent corner moves to the low-x side while the disc stays centred.
            if (mirrored) u = 1.0f - u;
            const float distance = std::hypot(static_cast<float>(x) - centreX, static_cast<float>(y) - centreY);
            // Alpha is 1.0 more than 4 pixels inside the disc edge and 0.6 outside it, with a
            // linear ramp in between: at distance radius-2 it is 0.6+0.4*0.5 = 0.8.
            float alpha = 0.6f + 0.4f * std::clamp((radius - distance) / 4.0f, 0.0f, 1.0f);
            if (u > 0.85f && v > 0.85f) alpha = 0.0f;  // a transparent corner
            std::uint8_t* pixel = picture.At(x, y);
            // Each colour is multiplied by alpha, keeping the picture premultiplied, so the
            // transparent corner is all zeros.
            pixel[0] = ToByte(u * alpha);
            pixel[1] = ToByte(v * alpha);
            pixel[2] = ToByte((1.0f - u) * 0.8f * alpha);
            pixel[3] = ToByte(alpha);
        }
    }
    return picture;
}

RenderSize RandomSize(RenderSize limit, std::mt19937& rng) {
    // The width is uniform in [1, limit.width], so limit.width must be at least 1.
    const std::uint32_t width = std::uniform_int_distribution<std::uint32_t>(1, limit.width)(rng);
    // Heights run from ceil(width/4) to 4*width, both capped by the limit: width 10 with limit
    // height 1080 gives 3..40, and width 1 gives 1..4. When the limit is below the lower bound,
    // both ends become the limit height.
    const std::uint32_t low = std::min(limit.height, (width + 3) / 4);
    const std::uint32_t high = std::max(low, std::min(limit.height, width * 4));
    return {width, std::uniform_int_distribution<std::uint32_t>(low, high)(rng)};
}

Stage Stage::CreateInputs(RenderSize size, std::uint32_t inputCount, const InputTexture::Layout& layout) {
    Stage stage;
    stage.size = size;
    // Reserving up front keeps the push_backs below from reallocating.
    stage.inputs.reserve(inputCount);  // the records must not move once pointed at
    for (std::uint32_t input = 0; input < inputCount; ++input) {
        // Input 0 gets the plain picture, and every later input gets the mirrored one.
        stage.inputs.push_back(InputTexture::Create(MakeTestPicture(size.width, size.height, input > 0), layout));
    }
    // Pointers are collected only after every push, so no later push can invalidate one.
    for (InputTexture& input : stage.inputs) stage.infos.push_back(input.Info());
    return stage;
}

Stage Stage::Create(RenderSize size, std::uint32_t inputCount, zelto::host::PixelFormat format,
                    const InputTexture::Layout& layout) {
    Stage stage = CreateInputs(size, inputCount, layout);
    stage.target = HostFramebuffer::Create(size.width, size.height, format);
    return stage;
}

void Stage::Release() {
    for (InputTexture& input : inputs) input.Release();
    target.Release();
}

}  // namespace ffgl_validate
