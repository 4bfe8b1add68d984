// The mask field on llvmpipe: the mask pass and both blurs against a CPU computation of every
// field texel, the mask modes at hand-checked texels, and the field stabilisation (weight,
// take-over of large changes, warm-up, frame-rate independence).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/fields/field_test_support.h"

namespace zelto::test {
namespace {

using host::HostFramebuffer;
using host::InputTexture;
using host::PixelFormat;
using host::Rgba8Image;
using host::RgbaFloatImage;

constexpr int kWidth = 96, kHeight = 54;  // declared viewport; the field is 480 x 270
constexpr int kFieldHeight = 270;
const ffgl::Viewport kViewport{0, 0, kWidth, kHeight};

// Field texel whose centre lies on the centre of picture pixel (x, y): 5 texels per pixel.
int FieldX(int pictureX) { return pictureX * 5 + 2; }
int FieldY(int pictureY) { return pictureY * 5 + 2; }

// A figure over a transparent background: an anti-aliased disc whose straight grey rises from 0
// to 0.3 across it (so it crosses a luma key), an opaque dark block (luma 0.05), an opaque
// bright block (0.3) and an opaque black block. The texture is larger than the picture and
// padded opaque white, so any read past maxUV would show.
Rgba8Image Figure() {
    Rgba8Image picture(kWidth, kHeight);
    auto put = [&](int x, int y, double grey, double alpha) {
        std::uint8_t* p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
        p[0] = p[1] = p[2] = byte(grey * alpha);
        p[3] = byte(alpha);
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double d = std::hypot(x + 0.5 - 34.0, y + 0.5 - 27.0);
            const double alpha = std::clamp(18.5 - d, 0.0, 1.0);
            put(x, y, 0.3 * (x - 16) / 36.0, alpha);
            if (x >= 62 && x < 76 && y >= 4 && y < 20) put(x, y, 0.05, 1.0);
            if (x >= 80 && x < 92 && y >= 4 && y < 20) put(x, y, 0.3, 1.0);
            if (x >= 62 && x < 76 && y >= 30 && y < 46) put(x, y, 0.0, 1.0);
        }
    return picture;
}

InputTexture::Layout PaddedWhite() {
    InputTexture::Layout layout;
    layout.hardwareWidth = 128;
    layout.hardwareHeight = 64;
    for (float& c : layout.padding) c = 1.f;
    return layout;
}

// The texture as uploaded (picture in the lower left, white padding), for the CPU reference.
RgbaFloatImage UploadedTexture(const Rgba8Image& picture) {
    RgbaFloatImage texture(128, 64);
    std::fill(texture.pixels.begin(), texture.pixels.end(), 1.f);
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x)
            for (int c = 0; c < 4; ++c) texture.At(x, y)[c] = picture.At(x, y)[c] / 255.f;
    return texture;
}

class MaskFieldGL : public FieldsGlTest {
protected:
    void SetUp() override {
        FieldsGlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(effect.InitGL(kViewport), ffgl::kSuccess);
        target = HostFramebuffer::Create(kWidth, kHeight);
    }
    void TearDown() override {
        effect.DeInitGL();
        target.Release();
        input.Release();
    }

    // One frame with host time advancing by `step`.
    void Frame(double step = 1.0 / 60) {
        time += step;
        ASSERT_EQ(RunFrame(effect, input.Info(), target, kViewport, time), ffgl::kSuccess);
    }

    // An opaque grey picture: under "Full Frame" the field's luma channel is `level` and nothing
    // stabilises the input before the mask pass, so the field stabilisation is seen alone.
    void UniformGrey(float level) {
        RgbaFloatImage picture(kWidth, kHeight);
        for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = i % 4 == 3 ? 1.f : level;
        if (!input.Valid())
            input = InputTexture::Create(picture, PixelFormat::kRgba32F, {});
        else
            input.Update(picture);
    }

    // Without smoothing the field takes `level` at once; the frames at `step` leave the
    // previous frame step at `step` and the warm-up over.
    void Settle(float level, double step) {
        SetParam(effect, "Edge_Smooth", 0.f);
        UniformGrey(level);
        for (int i = 0; i < 3; ++i) Frame(step);
    }

    double StabilisedLuma() const {
        return ReadTarget(effect.Pipeline().Passes().mask.Field()).At(200, 100)[3];
    }

    FieldProbeEffect effect;
    HostFramebuffer target;
    InputTexture input;
    double time = 1.0;
};

TEST_F(MaskFieldGL, MaskAndBlursMatchTheCpuFieldInEveryMode) {
    // Float texels: llvmpipe filters 8-bit textures to 8-bit results, and the straight colour
    // c.rgb / c.a of a filtered texel with a tiny alpha (at the corner of a block) would then
    // depend on that rounding; float texels are filtered in float like the CPU reference.
    const Rgba8Image picture = Figure();
    input = InputTexture::Create(ToFloat(picture), PixelFormat::kRgba32F, PaddedWhite());
    const RgbaFloatImage uploaded = UploadedTexture(picture);
    SetParam(effect, "Edge_Smooth", 0.f);

    // Texels at the centres of the regions, in picture pixels.
    const int discCentre[2] = {34, 27}, darkBlock[2] = {69, 12}, brightBlock[2] = {86, 12},
              blackBlock[2] = {69, 38}, background[2] = {86, 45};
    struct Case {
        const char* name;
        float scope, source, lumaKey;
        int mode;  // what the mask pass is asked to do
        // Expected r at disc centre, dark, bright, black block and background (-1: not checked).
        double disc, dark, bright, black, empty;
    } cases[] = {
        {"alpha", 1, 0, 0.12f, 0, 1, 1, 1, 1, 0},
        // luma 0.05 is below 0.08 and gives 0; 0.3 is above 0.16 and gives 1.
        {"luma key 0.12", 1, 1, 0.12f, 1, -1, 0, 1, 0, 0},
        // A key at 0.02 puts luma 0 inside the band (smoothstep(-0.02, 0.06, 0) = 0.15625), but
        // transparent texels stay 0 whatever the key.
        {"luma key 0.02", 1, 1, 0.02f, 1, -1, -1, 1, 0.15625, 0},
        // "Full Frame" ignores the mask source.
        {"full frame", 0, 1, 0.12f, 2, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetParam(effect, "Scope", c.scope);
        SetParam(effect, "Mask_Source", c.source);
        SetParam(effect, "Luma_Key", c.lumaKey);
        Frame();
        const RgbaFloatImage field = ReadTarget(effect.Pipeline().Passes().mask.UnstabilisedField());
        ASSERT_EQ(field.height, static_cast<std::uint32_t>(kFieldHeight));
        const RgbaFloatImage expected =
            MaskFieldReference(uploaded, 96.0 / 128, 54.0 / 64, kFieldHeight, c.mode, c.lumaKey);

        // Every texel; the field is stored in half floats (steps of 4.9e-4 just below 1.0), and
        // each blurred value sums rounded texels.
        double worst[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < field.pixels.size(); ++i)
            worst[i % 4] = std::max(worst[i % 4], std::abs(double(field.pixels[i]) - expected.pixels[i]));
        for (int ch = 0; ch < 4; ++ch) EXPECT_LT(worst[ch], 2e-3) << "channel " << ch;

        auto r = [&](const int at[2]) { return field.At(FieldX(at[0]), FieldY(at[1]))[0]; };
        for (auto [where, want] : {std::pair{discCentre, c.disc}, {darkBlock, c.dark}, {brightBlock, c.bright},
                                   {blackBlock, c.black}, {background, c.empty}})
            if (want >= 0) {
                EXPECT_NEAR(r(where), want, 2e-3) << where[0] << "," << where[1];
            }
        if (c.mode == 2) {
            // The blurs of a constant 1 stay 1 up to the border: the edge texel repeats.
            for (auto [x, y] : {std::pair{0, 0}, {479, 269}, {0, 269}, {240, 135}})
                for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(field.At(x, y)[ch], 1.0, 1e-3) << x << "," << y;
        }
        // The luma is the premultiplied colour's, whatever the mode: the bright block's 0.3.
        EXPECT_NEAR(field.At(FieldX(86), FieldY(12))[3], 0.3, 3e-3);
    }
}

// The stabilised value after one warm frame that steps the field from p to c with base weight amin.
double Stabilised(double p, double c, double amin) {
    const double a = std::clamp(amin + SmoothStep(0.06, 0.35, std::abs(c - p)), 0.0, 1.0);
    return p + a * (c - p);
}

// The weight of the new field per frame and the take-over of large changes, with "Edge_Smooth"
// 1 at 60 frames per second (weight 0.1).
TEST_F(MaskFieldGL, StabilisationFollowsSmallChangesSlowlyAndTakesLargeOnesAtOnce) {
    SetParam(effect, "Scope", 0.f);
    struct Case {
        float from, to;
        double fraction;  // of the step covered in one frame
        const char* why;
    } cases[] = {
        {0.10f, 0.15f, 0.1, "a change of 0.05 moves by the base weight only: 10 %"},
        {0.10f, 0.30f, 0.1 + SmoothStep(0.06, 0.35, 0.2), "0.2 is followed faster"},
        {0.30f, 0.70f, 1.0, "0.4 is beyond 0.35: taken at once"},
        {0.00f, 1.00f, 1.0, "a jump from 0 to 1 is taken at once"},
        {1.00f, 0.65f, 1.0, "exactly 0.35 down: taken at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Settle(c.from, 1.0 / 60);
        SetParam(effect, "Edge_Smooth", 1.f);
        UniformGrey(c.to);
        Frame();
        const double value = StabilisedLuma();
        // Half floats: steps of 4.9e-4 just below 1, finer below 0.5 (llvmpipe may truncate).
        EXPECT_NEAR(value, Stabilised(c.from, c.to, 0.1), 1e-3);
        EXPECT_NEAR((value - c.from) / (c.to - c.from), c.fraction, 0.01);
    }
}

// After every allocation of the fields the first two frames are not stabilised.
TEST_F(MaskFieldGL, FirstTwoFramesAfterEachAllocationAreCold) {
    SetParam(effect, "Scope", 0.f);
    SetParam(effect, "Edge_Smooth", 1.f);
    struct Step {
        float level;
        ffgl::Viewport declared;  // a new aspect reallocates the fields
        double expected;
        const char* why;
    } steps[] = {
        {0.00f, kViewport, 0.00, "first frame: cold"},
        {0.05f, kViewport, 0.05, "second frame: still cold, the field as it is"},
        {0.10f, kViewport, 0.05 + 0.1 * 0.05, "third frame: warm, weight 0.1"},
        {0.15f, {0, 0, 96, 72}, 0.15, "new field height: cold again"},
        {0.20f, {0, 0, 96, 72}, 0.20, "second frame after it: cold"},
        {0.25f, {0, 0, 96, 72}, 0.20 + 0.1 * 0.05, "warm again"},
    };
    for (const Step& s : steps) {
        effect.Resize(s.declared);
        UniformGrey(s.level);
        Frame();
        EXPECT_NEAR(StabilisedLuma(), s.expected, 3e-4) << s.why;
    }
    EXPECT_EQ(effect.Pipeline().Passes().mask.Field().Height(), 360);
}

// "Edge_Smooth" 0.8 weighs the new field 0.28 per frame at 60 fps and 1 - 0.72^2 = 0.4816 at
// 30 fps: after the same time, the same fraction of a step remains.
TEST_F(MaskFieldGL, SmoothingIsTheSamePerSecondAtThirtyAndSixtyFramesPerSecond) {
    SetParam(effect, "Scope", 0.f);
    struct Rate {
        double step;
        int framesIn100ms;
        double weight;
    } rates[] = {{1.0 / 60, 6, 0.28}, {1.0 / 30, 3, 1 - 0.72 * 0.72}};
    for (const Rate& rate : rates) {
        SCOPED_TRACE(rate.framesIn100ms);
        Settle(0.f, rate.step);
        SetParam(effect, "Edge_Smooth", 0.8f);
        // 0.059 stays below 0.06, so only the frame-rate-corrected weight acts; near 0 half
        // floats resolve 3e-5 or finer.
        UniformGrey(0.059f);
        Frame(rate.step);
        EXPECT_NEAR(StabilisedLuma() / 0.059, rate.weight, 2e-3);
        for (int i = 1; i < rate.framesIn100ms; ++i) Frame(rate.step);
        // Each frame's value is stored in half floats (steps of 3e-5 here, truncated on
        // llvmpipe): six frames may lose 3e-3 of the step.
        EXPECT_NEAR(StabilisedLuma() / 0.059, 1 - std::pow(0.72, 6), 5e-3) << "after 0.1 s";
    }
}

}  // namespace
}  // namespace zelto::test
