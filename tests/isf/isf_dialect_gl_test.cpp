// ISF shaders as their authors wrote them, made into plugins and run through plugMain: GLSL
// 1.x names that 4.10 took or that the framework uses, inputs read as variables of their type,
// pow with a negative base, pixel-exact coordinates, targets of 8 bits or 32-bit float, and
// image inputs beyond the plugin kind's own. Each probe shader's pixels are checked against a
// CPU reference of what it computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "tests/isf/isf_plugin_fixture.h"

namespace {

using ffgl::kSuccess;
using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;
using zelto::host::Rgba8Image;
using zelto::test::ExpectPixel;
using zelto::test::RenderIsfFrame;
using zelto::test::Premultiplied;
using zelto::test::Rgba;
using zelto::test::Straight;
using zelto::test::Texel;

constexpr std::uint32_t kWidth = zelto::test::kIsfPluginWidth;
constexpr std::uint32_t kHeight = zelto::test::kIsfPluginHeight;
constexpr std::uint32_t kProbes[][2] = {{0, 0}, {63, 47}, {31, 23}, {5, 40}, {50, 7}, {32, 0}, {0, 24}};

class IsfDialectGL : public zelto::test::IsfPluginTest {};

// ------------------------------------------------------------------------------ GLSL 1.x

TEST_F(IsfDialectGL, ShaderKeepsItsNamesAndArithmetic) {
    PluginInstance& instance = Instance("Dialect Probe.fs");
    // The picture sits in a larger texture: only its own part may reach the shader.
    const Rgba8Image picture = zelto::test::MakeIsfPicture(kWidth, kHeight, 0);
    InputTexture::Layout layout;
    layout.hardwareWidth = 80;
    layout.hardwareHeight = 64;
    InputTexture input = InputTexture::Create(picture, layout);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};

    // Inputs at their defaults: r 0.25, center (0.25, 0.5), time 0.5, sample on.
    auto expected = [&](int mode, std::uint32_t x, std::uint32_t y) -> Rgba {
        const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
        const Rgba s = Straight(Texel(picture, x, y));
        switch (mode) {
            case 0: return {0.5 * s[0] + 0.25 * s[1] + 0.25 * s[2], s[0], 0.75, 1.0};  // its own luma, snoise
            case 1: return {std::min(1.0, std::hypot(0.25 - u, 0.5 - v)), 0.25, 0.375, 1.0};  // (-0.5)^2, ^3
            case 2: return Premultiplied({0.5, 0.25, 0.75, 0.5});  // struct, keyword names, own PI
            case 3: return {x % 2 == 0 ? 1.0 : 0.0, (y % 3) / 3.0, 1.0, 1.0};  // exactly the pixel's centre
            // Version-1 image variables: the straight copy the shader reads fills its texture.
            default: return {64.0 / 256, 48.0 / 256, 0.0, 1.0};
        }
    };
    for (int mode = 0; mode <= 4; ++mode) {  // mode 5: below
        instance.SetParameter("mode", static_cast<float>(mode));
        const Rgba8Image output = RenderIsfFrame(instance, target, inputs, 1);
        const std::string what = "mode " + std::to_string(mode);
        if (mode == 3) {
            // Patterns aligned to pixels land on every pixel where the rasteriser puts them.
            for (std::uint32_t y = 0; y < kHeight; ++y)
                for (std::uint32_t x = 0; x < kWidth; ++x) ExpectPixel(output, x, y, expected(mode, x, y), 1.0 / 255, what);
            continue;
        }
        // 8-bit input made straight (alpha down to 0.35), and 8-bit output.
        for (const auto& probe : kProbes)
            ExpectPixel(output, probe[0], probe[1], expected(mode, probe[0], probe[1]), 3.0 / 255, what);
    }
    ExpectCleanState("Dialect Probe.fs");
    input.Release();
    target.Release();
}

// Read between texels, an image blends its neighbours' straight colours, as ISF shaders see
// images; blending the host's premultiplied texels and dividing by alpha gives another colour
// wherever alpha changes.
TEST_F(IsfDialectGL, ImagesAreReadAsStraightColour) {
    PluginInstance& instance = Instance("Dialect Probe.fs");
    // Columns in turn: opaque red, and blue at alpha 0.2.
    Rgba8Image stripes(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = stripes.At(x, y);
            const bool red = x % 2 == 0;
            p[0] = red ? 255 : 0;
            p[1] = 0;
            p[2] = red ? 0 : 51;
            p[3] = red ? 255 : 51;
        }
    InputTexture input = InputTexture::Create(stripes);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    instance.SetParameter("mode", 5.f);
    const Rgba8Image output = RenderIsfFrame(instance, target, inputs, 1);
    // Half red, half blue, alpha 0.6 (premultiplying first would give blue 0.1 instead of 0.3).
    for (const auto& probe : kProbes)
        if (probe[0] + 1 < kWidth)
            ExpectPixel(output, probe[0], probe[1], Premultiplied({0.5, 0.0, 0.5, 0.6}), 2.0 / 255, "between texels");
    ExpectCleanState("Dialect Probe.fs");
    input.Release();
    target.Release();
}

// ------------------------------------------------------------------------------ targets

TEST_F(IsfDialectGL, PlainTargetsHoldEightBitsAndFloatTargetsFloats) {
    PluginInstance& instance = Instance("Precision Probe.fs");
    const Rgba8Image picture = zelto::test::MakeIsfPicture(kWidth, kHeight, 0);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    const Rgba8Image output = RenderIsfFrame(instance, target, inputs, 1);
    // Written: (1.3/255, -0.25, 1.5); read back times 100, plus 0.5, times 0.5.
    const Rgba plain = {100.0 / 255, 0.5, 0.5, 1.0};   // rounded to a whole step, clamped to 0..1
    const Rgba wide = {130.0 / 255, 0.25, 0.75, 1.0};  // as written
    for (const auto& probe : kProbes)
        ExpectPixel(output, probe[0], probe[1], probe[0] < kWidth / 2 ? plain : wide, 1.0 / 255,
                    probe[0] < kWidth / 2 ? "plain target" : "FLOAT target");
    ExpectCleanState("Precision Probe.fs");
    input.Release();
    target.Release();
}

// The last pass's target keeps the straight colour the shader wrote; only what the host gets
// is premultiplied.
TEST_F(IsfDialectGL, PersistentLastPassKeepsWhatTheShaderWrote) {
    PluginInstance& instance = Instance("Trail Probe.fs");
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    const Rgba8Image first = RenderIsfFrame(instance, target, nullptr, 0);
    ExpectPixel(first, 10, 10, Premultiplied({1.0, 0.25, 0.0, 0.5}), 1.0 / 255, "written");
    instance.SetTime(1.0 / 30);
    target.Bind();
    ASSERT_EQ(instance.ProcessFrame(nullptr, 0, target.Framebuffer()), kSuccess);
    ExpectPixel(target.ReadRgba8(), 10, 10, {1.0, 0.25, 0.5, 1.0}, 1.0 / 255, "read back the next frame");
    ExpectCleanState("Trail Probe.fs");
    target.Release();
}

// ------------------------------------------------------------------------------ more images

TEST_F(IsfDialectGL, FurtherImagesAreFurtherInputsThatReadTransparentWhenNotFed) {
    struct Kind {
        const char* shader;
        ffgl::PluginType type;
        std::uint32_t minimum, maximum;
    } kinds[] = {{"Mask Probe.fs", ffgl::kEffect, 1, 2},
                 {"Luma Wipe Probe.fs", ffgl::kMixer, 2, 3},
                 {"Lookup Probe.fs", ffgl::kSource, 0, 1}};
    for (const Kind& k : kinds) {
        PluginLibrary& library = Library(k.shader);
        EXPECT_EQ(library.Info()->pluginType, static_cast<std::uint32_t>(k.type)) << k.shader;
        EXPECT_EQ(library.Capability(ffgl::kCapMinimumInputFrames), k.minimum) << k.shader;
        EXPECT_EQ(library.Capability(ffgl::kCapMaximumInputFrames), k.maximum) << k.shader;
    }
    const Rgba8Image first = zelto::test::MakeIsfPicture(kWidth, kHeight, 0);
    const Rgba8Image second = zelto::test::MakeIsfPicture(kWidth, kHeight, 1);
    const Rgba8Image tall = zelto::test::MakeIsfPicture(kHeight, kWidth, 1);  // read transposed
    InputTexture firstTexture = InputTexture::Create(first);
    InputTexture secondTexture = InputTexture::Create(second);
    InputTexture tallTexture = InputTexture::Create(tall);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);

    // A filter's mask: the input's red and green, the mask's width / 64 and its alpha.
    PluginInstance& mask = Instance("Mask Probe.fs");
    ffgl::TextureInfo* maskInputs[2] = {firstTexture.Info(), secondTexture.Info()};
    for (const std::uint32_t count : {1u, 2u}) {
        const Rgba8Image output = RenderIsfFrame(mask, target, maskInputs, count);
        for (const auto& probe : kProbes) {
            const Rgba c = Straight(Texel(first, probe[0], probe[1]));
            const double alpha = count == 2 ? Texel(second, probe[0], probe[1])[3] : 0.0;
            ExpectPixel(output, probe[0], probe[1], Premultiplied({c[0], c[1], 1.0, alpha}), 3.0 / 255,
                        count == 2 ? "mask fed" : "mask not fed");
        }
    }
    ExpectCleanState("Mask Probe.fs");

    // A transition's third image: where its red is below progress 0.5 (the left half of
    // picture 0) the end shows; not fed, it reads 0 and the end shows everywhere.
    PluginInstance& wipe = Instance("Luma Wipe Probe.fs");
    ffgl::TextureInfo* wipeInputs[3] = {secondTexture.Info(), firstTexture.Info(), firstTexture.Info()};
    for (const std::uint32_t count : {2u, 3u}) {
        const Rgba8Image output = RenderIsfFrame(wipe, target, wipeInputs, count);
        for (const auto& probe : kProbes) {
            const bool end = count == 2 || probe[0] < kWidth / 2;
            ExpectPixel(output, probe[0], probe[1], Texel(end ? first : second, probe[0], probe[1]), 3.0 / 255,
                        count == 3 ? "luma fed" : "luma not fed");
        }
    }
    ExpectCleanState("Luma Wipe Probe.fs");

    // A generator's optional image, read at (y, x): texel (y, x) of the tall picture.
    PluginInstance& lookup = Instance("Lookup Probe.fs");
    ffgl::TextureInfo* lookupInputs[1] = {tallTexture.Info()};
    for (const std::uint32_t count : {0u, 1u}) {
        const Rgba8Image output = RenderIsfFrame(lookup, target, count > 0 ? lookupInputs : nullptr, count);
        for (const auto& probe : kProbes) {
            const Rgba l = count > 0 ? Straight(Texel(tall, probe[1], probe[0])) : Rgba{0.0, 0.0, 0.0, 0.0};
            ExpectPixel(output, probe[0], probe[1], Premultiplied({l[0], l[1], l[2], 0.5 + 0.5 * l[3]}), 3.0 / 255,
                        count > 0 ? "lookup fed" : "lookup not fed");
        }
    }
    ExpectCleanState("Lookup Probe.fs");
    firstTexture.Release();
    secondTexture.Release();
    tallTexture.Release();
    target.Release();
}

}  // namespace
