// Support for the mask-field, stabilisation and reveal GL tests: a pass-through test effect,
// one host frame with the GL state check, read-back of a pass's render target, and the CPU
// reference of the mask field (mask pass and both blurs) computed from the formulas alone.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/fx_base.h"
#include "host/host_framebuffer.h"
#include "host/image.h"
#include "host/input_texture.h"
#include "tests/support/gl_test.h"

namespace zelto::test {

// The input, unchanged, through the framework's wrapper (which adds the motion reveal). Its
// source mentions inertia, so the framework adds no inertia displacement.
class FieldProbeEffect : public FXBase {
public:
    FieldProbeEffect();

protected:
    std::string_view PassFragmentText(std::string_view name) const override;

public:
    bool breakReveal = false;  // replace the reveal shader by text that does not compile
};

// GL tests of this binary: the shared context, GL loaded, and programs kept built for the
// whole binary so that every test's fresh instance shares them instead of compiling again.
class FieldsGlTest : public GlTest {
protected:
    void SetUp() override;
};

// One host frame: host time, the target bound with `viewport`, the frame request; the GL state
// must come back clean.
ffgl::Value RunFrame(FXBase& effect, ffgl::TextureInfo* input, const host::HostFramebuffer& target,
                     const ffgl::Viewport& viewport, double hostTime);

void SetParam(FXBase& effect, const char* name, float value);

// The whole render target as floats (rows bottom-up); bindings restored.
host::RgbaFloatImage ReadTarget(const ffglex::RenderTarget& target);

// A picture whose every texel is the same premultiplied colour.
host::RgbaFloatImage UniformPicture(std::uint32_t width, std::uint32_t height, std::array<float, 4> premultiplied);

// True when no channel of any texel is NaN or infinite.
bool AllFinite(const host::RgbaFloatImage& image);

using Texel = std::array<double, 4>;

double SmoothStep(double edge0, double edge1, double x);

// GL's linear filter with clamp-to-edge at texture coordinate (s, t) of a whole texture.
Texel SampleLinear(const host::RgbaFloatImage& texture, double s, double t);

// 8-bit texels as floats, for the CPU references.
host::RgbaFloatImage ToFloat(const host::Rgba8Image& image);

// The finished, unstabilised mask field (after both blurs) for a texture whose picture covers
// maxU x maxV of it: 480 x fieldHeight texels, r coverage, g small blur, b large blur, a luma.
host::RgbaFloatImage MaskFieldReference(const host::RgbaFloatImage& texture, double maxU, double maxV,
                                        int fieldHeight, int maskMode, double lumaKey);

}  // namespace zelto::test
