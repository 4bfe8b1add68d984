// The input stabilisation on llvmpipe: when it runs (both countdowns, restarts), what it writes
// (alpha smoothing, colour kept), the size of its pair, and its failure paths.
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
using host::RgbaFloatImage;

// The viewport, target and input share one size; the input colour is premultiplied with alpha 0.5,
// so its straight colour is (1, 0.5, 0.25).
constexpr std::uint32_t kWidth = 48, kHeight = 27;
const ffgl::Viewport kViewport{0, 0, kWidth, kHeight};

class InputStabilisationGL : public FieldsGlTest {
protected:
    void SetUp() override {
        FieldsGlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(effect.InitGL(kViewport), ffgl::kSuccess);
        target = HostFramebuffer::Create(kWidth, kHeight);
        input = InputTexture::Create(UniformPicture(kWidth, kHeight, {0.5f, 0.25f, 0.125f, 0.5f}), PixelFormat::kRgba32F, {});
    }
    void TearDown() override {
        effect.DeInitGL();
        target.Release();
        input.Release();
    }

    // Every frame advances host time by one sixtieth of a second, so the passes see 60 frames per
    // second; a null info falls back to the fixture's input.
    void Frame(ffgl::TextureInfo* info = nullptr) {
        time += 1.0 / 60;
        // ASSERT here returns only from Frame, so a failed frame is recorded and the calling test
        // keeps going.
        ASSERT_EQ(RunFrame(effect, info != nullptr ? info : input.Info(), target, kViewport, time), ffgl::kSuccess);
    }

    // "Scope", "Edge_Smooth", "Motion_Mode", "Motion".
    void Controls(float scope, float edgeSmooth, float motionMode, float motion) {
        SetParam(effect, "Scope", scope);
        SetParam(effect, "Edge_Smooth", edgeSmooth);
        SetParam(effect, "Motion_Mode", motionMode);
        SetParam(effect, "Motion", motion);
    }

    // The input texture every later pass of the last frame read.
    GLuint FrameInput() const { return effect.Pipeline().LastFrameState().outputs.input.texture; }

    FieldProbeEffect effect;
    HostFramebuffer target;
    InputTexture input;
    double time = 1.0;
};

TEST_F(InputStabilisationGL, RunsForPersonSmoothingOrTheRevealAndRestartsColdAfterAPause) {
    struct Step {
        const char* why;
        float scope, edgeSmooth, motionMode, motion;
        bool runs;
        int stabilisationCountdown, revealCountdown;  // after the frame; -1: not checked
    } steps[] = {
        {"defaults: Full Frame, No Motion", 0, 0.8f, 0, 1, false, -1, -1},
        {"Person without smoothing", 1, 0, 0, 1, false, -1, -1},
        {"Person with smoothing: first cold frame", 1, 0.8f, 0, 1, true, 1, -1},
        {"second cold frame", 1, 0.8f, 0, 1, true, 0, -1},
        {"warm", 1, 0.8f, 0, 1, true, 0, -1},
        {"Full Frame again: the pass stops", 0, 0.8f, 0, 1, false, -1, -1},
        {"Person again: cold", 1, 0.8f, 0, 1, true, 1, -1},
        {"still cold", 1, 0.8f, 0, 1, true, 0, -1},
        {"the reveal starts: the stabilisation goes on warm", 1, 0.8f, 1, 1, true, 0, 1},
        {"reveal continues", 1, 0.8f, 1, 1, true, 0, 0},
        {"Motion 0 wants no reveal", 0, 0.8f, 1, 0, false, -1, -1},
        {"Full Frame with the reveal: both start cold", 0, 0.8f, 1, 1, true, 1, 1},
        {"reveal with Edge_Smooth 0 still runs the pass", 0, 0, 1, 1, true, 0, 0},
    };
    // Each row sets the four controls, runs one frame and checks whether the pass runs, which
    // texture later passes read, and the countdowns; after a start the stabilisation countdown
    // reads 1 and then 0 over the two cold frames, and a single frame with the pass stopped makes
    // the next start cold again.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        Controls(s.scope, s.edgeSmooth, s.motionMode, s.motion);
        Frame();
        const InputStabilisationPass& stabilisation = effect.Pipeline().Passes().stabilisation;
        EXPECT_EQ(stabilisation.Active(), s.runs);
        if (s.runs) {
            EXPECT_EQ(FrameInput(), stabilisation.Pair().Current().Texture()) << "later passes read the stabilised frame";
            EXPECT_EQ(stabilisation.StabilisationWarmUp().countdown, s.stabilisationCountdown);
        } else {
            EXPECT_EQ(FrameInput(), input.Texture()) << "later passes read the host's texture";
        }
        // The reveal runs only when the stabilisation runs and Motion_Mode is above 0.5.
        EXPECT_EQ(effect.Pipeline().Passes().stabilisation.RevealActive(), s.runs && s.motionMode > 0.5f);
        // -1 marks rows whose reveal countdown is not checked.
        if (s.revealCountdown >= 0) {
            EXPECT_EQ(effect.Pipeline().Passes().stabilisation.RevealWarmUp().countdown, s.revealCountdown);
        }
    }
}

// The stabilised pixel after a warm frame that steps the input from `previous` to `current`
// (premultiplied), at 60 frames per second: the CPU form of the pass, from the stored previous.
std::array<double, 4> Stabilised(const float* previous, const std::array<float, 4>& current, double amin) {
    // For the first case: previous alpha 0.5, current 0.7, k = 0.28 + 0.198 = 0.478, alpha = 0.5 +
    // 0.2 × 0.478 = 0.5956, and the straight red 0.7 / 0.7 = 1 gives red 0.5956.
    const double pa = previous[3];
    // Small alpha steps move by amin alone; steps of 0.45 or more are taken whole because k clamps
    // to 1.
    const double k = std::clamp(amin + SmoothStep(0.1, 0.45, std::abs(current[3] - pa)), 0.0, 1.0);
    const double alpha = pa + (current[3] - pa) * k;
    std::array<double, 4> out{0, 0, 0, alpha};
    for (int c = 0; c < 3; ++c) {
        // Colour is straightened from the current frame while its alpha exceeds 0.02; below that
        // it falls back to the previous frame's straight colour, and to 0 when the previous alpha
        // is 1e-3 or less as well.
        const double straight = current[3] > 0.02 ? current[c] / current[3] : pa > 1e-3 ? previous[c] / pa : 0.0;
        out[c] = straight * alpha;
    }
    return out;
}

TEST_F(InputStabilisationGL, AlphaIsSmoothedAndTheColourKeptFromTheCurrentFrame) {
    struct Case {
        const char* why;
        float scope, motionMode;
        std::array<float, 4> previous, current;
        double alpha;  // the smoothed alpha, by hand
    } cases[] = {
        // amin = 1 - 0.72 = 0.28; k = 0.28 + smoothstep(0.1, 0.45, 0.2) = 0.478.
        {"Person, a step of 0.2", 1, 0, {0.5f, 0.25f, 0.125f, 0.5f}, {0.7f, 0.35f, 0.175f, 0.7f}, 0.5 + 0.2 * 0.478},
        {"Person, a step of 0.05 moves by 0.28 of it", 1, 0, {0.4f, 0.4f, 0.4f, 0.5f}, {0.44f, 0.44f, 0.44f, 0.55f}, 0.5 + 0.05 * 0.28},
        {"a fading pixel keeps the previous red", 1, 0, {1, 0, 0, 1}, {0, 0.01f, 0, 0.01f}, 0.01},
        {"Full Frame with the reveal smooths too", 0, 1, {0.5f, 0.25f, 0.125f, 0.5f}, {0.7f, 0.35f, 0.175f, 0.7f}, 0.5 + 0.2 * 0.478},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A pause and a cold restart: the two cold frames store `previous` as it is.
        input.Update(UniformPicture(kWidth, kHeight, c.previous));
        // A Full Frame, No Motion frame stops the pass, so the next frame with the wanted controls
        // starts cold.
        Controls(0, 0.8f, 0, 1);
        Frame();
        Controls(c.scope, 0.8f, c.motionMode, 1);
        // Two cold frames and one warm frame of the same picture leave the pair holding
        // `previous`, rounded to 8 bits.
        for (int i = 0; i < 3; ++i) Frame();
        const RgbaFloatImage before = ReadTarget(effect.Pipeline().Passes().stabilisation.Pair().Current());
        input.Update(UniformPicture(kWidth, kHeight, c.current));
        Frame();
        const RgbaFloatImage after = ReadTarget(effect.Pipeline().Passes().stabilisation.Pair().Current());
        ASSERT_EQ(after.width, kWidth);
        // The expectation starts from the read-back previous pixel, so it already carries the
        // 8-bit rounding of the stored value; any pixel of the uniform picture would serve.
        const auto expected = Stabilised(before.At(20, 10), c.current, 0.28);
        // The pair is RGBA8: half a step of rounding, and the previous alpha was stored rounded.
        EXPECT_NEAR(after.At(20, 10)[3], c.alpha, 2.0 / 255);
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(after.At(20, 10)[ch], expected[ch], 1.0 / 255) << "channel " << ch;
        // A fading pixel: red scaled by the smoothed alpha, none of the current green.
        if (c.current[3] <= 0.02f) {
            EXPECT_GT(after.At(20, 10)[0], 0.f);
            EXPECT_EQ(after.At(20, 10)[1], 0.f);
        }
    }
}

// Render_Scale option values 1, 2 and 3 stand here for full, 75% and 50%; at full scale the pair
// takes the input's hardware size, and below it the viewport scaled down, capped by the input's
// own size.
TEST_F(InputStabilisationGL, PairHasTheInputLayoutLimitedToTheInternalSizeBelowFullScale) {
    struct Case {
        const char* why;
        float renderScale;  // option value
        std::uint32_t width, height, hardwareWidth, hardwareHeight;
        int pairWidth, pairHeight;
    } cases[] = {
        {"Full: the input's hardware size", 1, 192, 108, 256, 128, 256, 128},
        {"50% of a 192 x 108 viewport: 96 x 54", 3, 192, 108, 0, 0, 96, 54},
        {"75%: 144 x 81", 2, 192, 108, 0, 0, 144, 81},
        {"75% with a small input: the input's own size", 2, 64, 40, 0, 0, 64, 40},
    };
    const ffgl::Viewport viewport{0, 0, 192, 108};
    HostFramebuffer big = HostFramebuffer::Create(192, 108);
    Controls(1, 0.8f, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetParam(effect, "Render_Scale", c.renderScale);
        InputTexture::Layout layout;
        layout.hardwareWidth = c.hardwareWidth;
        layout.hardwareHeight = c.hardwareHeight;
        // A fresh input per case, released at the end of the iteration; each case needs a
        // different pair size, so every frame starts a new pair, as the countdown of 1 shows.
        InputTexture picture = InputTexture::Create(UniformPicture(c.width, c.height, {0.2f, 0.2f, 0.2f, 1}), PixelFormat::kRgba32F, layout);
        time += 1.0 / 60;
        ASSERT_EQ(RunFrame(effect, picture.Info(), big, viewport, time), ffgl::kSuccess);
        const InputStabilisationPass& stabilisation = effect.Pipeline().Passes().stabilisation;
        EXPECT_EQ(stabilisation.Pair().Current().Width(), c.pairWidth);
        EXPECT_EQ(stabilisation.Pair().Current().Height(), c.pairHeight);
        EXPECT_EQ(stabilisation.StabilisationWarmUp().countdown, 1) << "a new pair starts cold";
        EXPECT_EQ(FrameInput(), stabilisation.Pair().Current().Texture());
        // The stabilised frame has the input's layout: the picture's grey over the whole pair
        // at full scale, and (downscaled) at the reduced ones.
        const RgbaFloatImage stored = ReadTarget(stabilisation.Pair().Current());
        // Texel (2, 2) lies inside the picture at every size, so its red must be the picture's 0.2
        // within one 8-bit step.
        EXPECT_NEAR(stored.At(2, 2)[0], 0.2, 1.0 / 255);
        picture.Release();
    }
    big.Release();
}

TEST_F(InputStabilisationGL, APairThatCannotBeMadeLeavesTheHostInputAndIsRetried) {
    Controls(1, 0.8f, 1, 1);
    // A texture description claiming a size GL cannot allocate for the pair.
    ffgl::TextureInfo huge = *input.Info();
    // A hardware width of 65536 makes the pair allocation fail; the frame still succeeds, and
    // later passes read the host's texture.
    huge.hardwareWidth = 1u << 16;
    Frame(&huge);
    EXPECT_FALSE(effect.Pipeline().Passes().stabilisation.Pair().Present());
    EXPECT_FALSE(effect.Pipeline().Passes().stabilisation.RevealPair().Present()) << "no reveal without stabilised frames";
    EXPECT_EQ(FrameInput(), input.Texture());
    // The next frame with the real input retries: both pairs appear and the stabilisation starts
    // cold.
    Frame();
    EXPECT_TRUE(effect.Pipeline().Passes().stabilisation.Pair().Present());
    EXPECT_TRUE(effect.Pipeline().Passes().stabilisation.RevealPair().Present());
    EXPECT_EQ(effect.Pipeline().Passes().stabilisation.StabilisationWarmUp().countdown, 1);
    EXPECT_EQ(FrameInput(), effect.Pipeline().Passes().stabilisation.Pair().Current().Texture());
}

TEST_F(InputStabilisationGL, ARevealThatFailsToBuildIsRememberedUntilRelease) {
    // A separate instance, so only it carries the broken reveal; three frames show that the
    // compile error is printed once.
    FieldProbeEffect broken;
    broken.breakReveal = true;
    ASSERT_EQ(broken.InitGL(kViewport), ffgl::kSuccess);
    SetParam(broken, "Motion_Mode", 1);
    // The shader compile error goes to stdout, captured through gtest's internal API.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(RunFrame(broken, input.Info(), target, kViewport, time += 1.0 / 60), ffgl::kSuccess);
    const std::string log = testing::internal::GetCapturedStdout();
    // rfind from position 0 checks that the log starts with the error; find from position 1 checks
    // that no second error follows.
    EXPECT_EQ(log.rfind("Fragment Shader error: ", 0), 0u) << log;
    EXPECT_EQ(log.find("Fragment Shader error: ", 1), std::string::npos) << "built once, not retried";
    EXPECT_TRUE(broken.Pipeline().Passes().stabilisation.RevealBuildFailed());
    EXPECT_FALSE(broken.Pipeline().Passes().stabilisation.RevealPair().Present());
    EXPECT_TRUE(broken.Pipeline().Passes().stabilisation.Active()) << "the stabilisation runs without the reveal";
    // Later passes still read the stabilised frame, not the host's texture.
    EXPECT_EQ(broken.Pipeline().LastFrameState().outputs.input.texture, broken.Pipeline().Passes().stabilisation.Pair().Current().Texture());
    // Without a reveal field nothing counts as moving: the still input shows, not the effect's
    // blue (an unset revealField sampler would read the input's red as motion).
    const RgbaFloatImage output = target.ReadRgbaFloat();
    const float* pixel = output.At(kWidth / 2, kHeight / 2);
    // The fixture's uniform premultiplied input colour, within two 8-bit steps.
    const float expected[4] = {0.5f, 0.25f, 0.125f, 0.5f};
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], expected[c], 2.0 / 255) << "channel " << c;
    // DeInitGL clears the failure mark and stops the pass; the fixture's own instance is
    // untouched.
    broken.DeInitGL();
    EXPECT_FALSE(broken.Pipeline().Passes().stabilisation.RevealBuildFailed()) << "release clears the mark";
    EXPECT_FALSE(broken.Pipeline().Passes().stabilisation.Active());
}

}  // namespace
}  // namespace zelto::test
