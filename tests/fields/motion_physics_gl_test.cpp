// The motion field and the body physics inside a real effect: one Korvo instance on the shared
// context, driven frame by frame like a host, its fields read back and compared with the
// values the passes must produce. Fields are 480 x 64 (a 240 x 32 strip) or 480 x 117 (a
// 164 x 40 output, the aspect of the 4096 x 1000 big output) to keep llvmpipe quick.
//
// Sections: fixture; motion field; body physics; inertia through Korvo; bad input and
// lifecycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effects/korvo/tavo_korvo.h"
#include "pass_core/field_size.h"
#include "host/gl_context.h"
#include "host/gl_object_count.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_objects.h"
#include "tests/fields/motion_physics_support.h"

namespace {

using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PixelFormat;
using zelto::host::RgbaFloatImage;
using zelto::test::AllFinite;
using zelto::test::FieldImage;
using zelto::test::MaxAbs;
using zelto::test::ReadTarget;
using zelto::test::SmoothStep;

constexpr ffgl::Viewport kStrip{0, 0, 240, 32};   // fields 480 x 64
constexpr ffgl::Viewport kWide{0, 0, 164, 40};    // fields 480 x 117
constexpr ffgl::Viewport kBig{0, 0, 4096, 1000};  // fields 480 x 117; 4,096,000 pixels
constexpr double kSixtieth = 1.0 / 60.0;

// ------------------------------------------------------------------ fixture
class MotionPhysicsGL : public testing::Test {
protected:
    static void SetUpTestSuite() {
        zelto::host::GlContext::Shared();
        ASSERT_TRUE(ffglex::EnsureGlLoaded());
        korvo_ = new TAVO_Korvo();
        ASSERT_EQ(korvo_->InitGL(kStrip), ffgl::kSuccess);
        driver_ = new zelto::test::FrameDriver(*korvo_);
    }
    static void TearDownTestSuite() {
        if (korvo_ != nullptr) korvo_->DeInitGL();
        delete driver_;
        delete korvo_;
        driver_ = nullptr;
        korvo_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(korvo_, nullptr);
        for (const auto& param : korvo_->Params()) param->SetValue(param->GetDefault());
        // No input stabilisation and no smoothing of the mask: the fields follow the picture.
        Set("Edge_Smooth", 0.f);
    }
    void TearDown() override {
        input_.Release();
        output_.Release();
    }

    static void Set(const char* name, float value) { zelto::test::SetParam(*korvo_, name, value); }

    // A float input and a float output of the viewport's size, declared to the effect.
    void Open(const ffgl::Viewport& viewport) {
        picture_ = RgbaFloatImage(viewport.width, viewport.height);
        zelto::test::FillGrey(picture_, 0.25f);
        input_ = InputTexture::Create(picture_, PixelFormat::kRgba32F, {});
        output_ = HostFramebuffer::Create(viewport.width, viewport.height, PixelFormat::kRgba32F);
        driver_->SetInput(&input_);
        driver_->Resize(viewport);
        viewport_ = viewport;
    }
    // New field targets on the next frame: that frame is the first after creation.
    void Restart() {
        driver_->Resize({0, 0, viewport_.width, viewport_.height - 2});
        Frame();
        driver_->Resize(viewport_);
    }
    void Show() { input_.Update(picture_); }
    void Frame(double step = kSixtieth) { ASSERT_EQ(driver_->Frame(driver_->Time() + step, output_), ffgl::kSuccess); }
    void Frames(int count, double step = kSixtieth) {
        for (int i = 0; i < count; ++i) Frame(step);
    }

    static FieldImage Motion() { return ReadTarget(korvo_->Pipeline().Passes().motion.Field()); }
    static FieldImage Physics() { return ReadTarget(korvo_->Pipeline().Passes().physics.Field()); }
    static FieldImage Spring() { return ReadTarget(korvo_->Pipeline().Passes().physics.SpringField()); }
    static FieldImage Inertia() { return ReadTarget(korvo_->Pipeline().Passes().physics.InertiaField()); }

    // Largest distance of one channel from `expected` over the whole field.
    static double MaxError(const FieldImage& field, int channel, double expected) {
        double worst = 0.0;
        for (std::size_t i = static_cast<std::size_t>(channel); i < field.pixels.size(); i += 4)
            worst = std::max(worst, std::fabs(field.pixels[i] - expected));
        return worst;
    }
    static double MaxSpeed(const FieldImage& physics) { return std::max(MaxAbs(physics, 0), MaxAbs(physics, 1)); }
    static double MaxDisplacement(const FieldImage& physics) { return std::max(MaxAbs(physics, 2), MaxAbs(physics, 3)); }

    static TAVO_Korvo* korvo_;
    static zelto::test::FrameDriver* driver_;
    RgbaFloatImage picture_;
    InputTexture input_;
    HostFramebuffer output_;
    ffgl::Viewport viewport_{};
};
TAVO_Korvo* MotionPhysicsGL::korvo_ = nullptr;
zelto::test::FrameDriver* MotionPhysicsGL::driver_ = nullptr;

// ------------------------------------------------------------------ motion field
// The raw motion of a uniform luma step, everywhere in the field, for the threshold that
// "Motion_Sens" selects: 0.14 (raw 1 from a change of 0.37) at 0 and 0.012 (raw 1 from 0.05)
// at 1. With "Motion_Decay" 0 the history is this frame's raw motion.
TEST_F(MotionPhysicsGL, RawMotionFollowsTheSensitivityThreshold) {
    Open(kStrip);
    Set("Motion_Decay", 0.f);
    Restart();
    Frames(3);
    struct Case {
        float sens;
        float change;
    };
    const Case cases[] = {{0.f, 0.10f}, {0.f, 0.14f}, {0.f, 0.20f}, {0.f, 0.30f}, {0.f, 0.37f},
                          {1.f, 0.010f}, {1.f, 0.02f}, {1.f, 0.035f}, {1.f, -0.035f}, {1.f, 0.05f},
                          {0.5f, 0.10f}};
    for (const Case& c : cases) {
        Set("Motion_Sens", c.sens);
        zelto::test::FillGrey(picture_, 0.25f);  // exact in half float, so the stored luma is too
        Show();
        Frame();
        zelto::test::FillGrey(picture_, 0.25f + c.change);
        Show();
        Frame();
        const double thr = 0.14 + (0.012 - 0.14) * c.sens;
        const double raw = SmoothStep(thr, thr * 2.5 + 0.02, std::fabs(c.change));
        const FieldImage motion = Motion();
        // Half-float storage: about 5e-4 at 1.
        EXPECT_LT(MaxError(motion, 1, raw), 1e-3) << "sens " << c.sens << " change " << c.change;
        EXPECT_LT(MaxError(motion, 0, raw), 1e-3) << "history with no decay, sens " << c.sens;
        EXPECT_LT(MaxError(motion, 2, 0.25 + c.change), 1e-3) << "luma";
        EXPECT_EQ(MaxError(motion, 3, 1.0), 0.0);
    }
    // The ends of the ramp that the edge cases name.
    EXPECT_DOUBLE_EQ(SmoothStep(0.14, 0.14 * 2.5 + 0.02, 0.37), 1.0);
    EXPECT_DOUBLE_EQ(SmoothStep(0.012, 0.012 * 2.5 + 0.02, 0.05), 1.0);
}

// "Motion_Decay" 0.92 fades a trail by 0.92 per frame at 60 frames per second and by 0.8464
// per frame at 30: after 0.2 s both have faded to 0.92^12.
TEST_F(MotionPhysicsGL, MotionTrailsFadeTheSamePerSecondAt30And60Fps) {
    Open(kStrip);
    Set("Motion_Sens", 1.f);
    Set("Motion_Decay", 0.92f);
    double afterFifthOfASecond[2] = {0, 0};
    for (const int fps : {60, 30}) {
        const double step = 1.0 / fps;
        zelto::test::FillGrey(picture_, 0.25f);
        Show();
        Frames(3, step);  // the decay uses the previous frame's step: let it settle at this rate
        zelto::test::FillGrey(picture_, 0.75f);
        Show();
        Frame(step);
        EXPECT_LT(MaxError(Motion(), 0, 1.0), 1e-3) << "a full change starts a trail of 1";

        const double perFrame = std::pow(0.92, 60.0 * static_cast<double>(static_cast<float>(step)));
        EXPECT_NEAR(perFrame, fps == 60 ? 0.92 : 0.8464, 1e-6);
        Frame(step);
        // Uniform trails: the neighbours hold the same value, so each frame is one factor.
        EXPECT_LT(MaxError(Motion(), 0, perFrame), 1e-3) << fps << " fps";
        EXPECT_LT(MaxError(Motion(), 1, 0.0), 1e-6) << "a still frame has no raw motion";
        Frames(fps / 5 - 1, step);
        const FieldImage motion = Motion();
        afterFifthOfASecond[fps == 60 ? 0 : 1] = motion.pixels[0];
        // Twelve roundings to half float on the way: up to about 3e-3.
        EXPECT_LT(MaxError(motion, 0, std::pow(0.92, 12)), 4e-3) << fps << " fps";
    }
    EXPECT_NEAR(afterFifthOfASecond[0], afterFifthOfASecond[1], 4e-3);
}

TEST_F(MotionPhysicsGL, MotionDecayZeroKeepsOnlyThisFramesRawMotion) {
    Open(kStrip);
    Set("Motion_Sens", 0.f);
    Set("Motion_Decay", 0.92f);
    Frames(3);
    zelto::test::FillGrey(picture_, 0.75f);
    Show();
    Frame();
    ASSERT_LT(MaxError(Motion(), 0, 1.0), 1e-3);

    Set("Motion_Decay", 0.f);
    Frame();
    EXPECT_EQ(MaxAbs(Motion(), 0), 0.0) << "the trail is gone at once";
    zelto::test::FillGrey(picture_, 0.5f);  // a change of 0.25: raw between 0 and 1
    Show();
    Frame();
    const FieldImage motion = Motion();
    const double raw = SmoothStep(0.14, 0.37, 0.25);
    EXPECT_LT(MaxError(motion, 1, raw), 1e-3);
    for (std::size_t i = 0; i < motion.pixels.size(); i += 4) ASSERT_EQ(motion.pixels[i], motion.pixels[i + 1]);
}

// The two frames after the fields are created are cold: no raw motion, no velocity, no spring
// velocity, no displacement, whatever the picture does; the third frame is warm.
TEST_F(MotionPhysicsGL, TheFirstTwoFramesAfterCreationAreCold) {
    Open(kStrip);
    Set("Scope", 1.f);
    Set("Motion_Sens", 1.f);
    Restart();
    const auto& passes = korvo_->Pipeline().Passes();
    for (int frame = 1; frame <= 4; ++frame) {
        zelto::test::DrawRampDisc(picture_, 0.3 + 0.05 * frame, 0.5, 0.3, 0.0);
        Show();
        Frame();
        const FieldImage motion = Motion(), physics = Physics(), spring = Spring();
        EXPECT_EQ(passes.motion.FieldWarmUp().countdown, std::max(0, 2 - frame));
        EXPECT_EQ(passes.physics.PhysicsWarmUp().countdown, std::max(0, 2 - frame));
        if (frame <= 2) {
            EXPECT_EQ(MaxAbs(motion, 1), 0.0) << "frame " << frame;
            EXPECT_EQ(MaxAbs(motion, 0), 0.0) << "frame " << frame;
            EXPECT_EQ(MaxSpeed(physics), 0.0) << "frame " << frame;
            EXPECT_EQ(MaxDisplacement(physics), 0.0) << "frame " << frame;
            EXPECT_EQ(std::max(MaxAbs(spring, 0), MaxAbs(spring, 1)), 0.0) << "frame " << frame;
        } else {
            EXPECT_GT(MaxAbs(motion, 1), 0.5) << "the moving disc shows from frame 3, frame " << frame;
            EXPECT_GT(MaxSpeed(physics), 0.05) << "the disc's flow shows from frame 3, frame " << frame;
        }
    }
}

// ------------------------------------------------------------------ body physics
// A flat picture over the full frame: the tracking signal has no gradient (tr = 0), so
// however its luma flickers no flow is measured, and the solve stays finite.
TEST_F(MotionPhysicsGL, AUniformFieldMeasuresNoFlow) {
    Open(kStrip);
    Set("Scope", 0.f);
    Restart();
    for (int frame = 0; frame < 8; ++frame) {
        zelto::test::FillGrey(picture_, frame % 2 == 0 ? 0.2f : 0.8f);
        Show();
        Frame();
        const FieldImage physics = Physics(), spring = Spring();
        ASSERT_TRUE(AllFinite(physics) && AllFinite(spring));
        EXPECT_EQ(MaxSpeed(physics), 0.0) << "frame " << frame;
        EXPECT_EQ(MaxDisplacement(physics), 0.0) << "frame " << frame;
    }
}

// A disc moves, then holds still: its velocity dies away and the spring settles to rest.
TEST_F(MotionPhysicsGL, AStillPictureSettlesToZeroVelocityAndDisplacement) {
    Open(kStrip);
    Set("Scope", 1.f);
    Set("Inertia", 2.f);
    Restart();
    double peakSpeed = 0.0, peakDisplacement = 0.0;
    for (int frame = 0; frame < 24; ++frame) {
        zelto::test::DrawRampDisc(picture_, 0.35 + 0.4 * frame * kSixtieth, 0.5, 0.3, 0.0);  // 0.4 uv/s
        Show();
        Frame();
        const FieldImage physics = Physics();
        peakSpeed = std::max(peakSpeed, MaxSpeed(physics));
        peakDisplacement = std::max(peakDisplacement, MaxDisplacement(physics));
    }
    EXPECT_GT(peakSpeed, 0.1) << "the moving disc has a velocity";
    EXPECT_GT(peakDisplacement, 0.005) << "and swings the spring";
    EXPECT_LE(peakDisplacement, 0.08 + 1e-4) << "never beyond the spring's limit (half float)";

    // Held still for 3 s, in steps of 1/15 s: the velocity keeps at most exp(-1.5 t) and the
    // spring's envelope shrinks by exp(-3.5 t).
    Frames(45, 1.0 / 15.0);
    const FieldImage physics = Physics();
    EXPECT_LT(MaxSpeed(physics), 0.02 * peakSpeed);
    EXPECT_LT(MaxDisplacement(physics), 1e-3);
}

// "Inertia" 0: the spring gets no drive, so its velocity and the displacement stay exactly
// zero while the body moves; a spring already swinging returns to rest.
TEST_F(MotionPhysicsGL, InertiaZeroLeavesTheSpringAtRest) {
    Open(kStrip);
    Set("Scope", 1.f);
    Set("Inertia", 0.f);
    Restart();
    double peakSpeed = 0.0;
    for (int frame = 0; frame < 12; ++frame) {
        zelto::test::DrawRampDisc(picture_, 0.35 + 0.4 * frame * kSixtieth, 0.5, 0.3, 0.0);
        Show();
        Frame();
        const FieldImage physics = Physics(), spring = Spring();
        peakSpeed = std::max(peakSpeed, MaxSpeed(physics));
        ASSERT_EQ(MaxDisplacement(physics), 0.0) << "frame " << frame;
        ASSERT_EQ(std::max(MaxAbs(spring, 0), MaxAbs(spring, 1)), 0.0) << "frame " << frame;
    }
    EXPECT_GT(peakSpeed, 0.1) << "the body moved all the same";

    Set("Inertia", 2.f);
    for (int frame = 0; frame < 12; ++frame) {
        zelto::test::DrawRampDisc(picture_, 0.43 - 0.4 * frame * kSixtieth, 0.5, 0.3, 0.0);
        Show();
        Frame();
    }
    ASSERT_GT(MaxDisplacement(Physics()), 0.005) << "the spring swings";
    Set("Inertia", 0.f);
    Frames(30, 1.0 / 15.0);  // 2 s: the envelope shrinks by exp(-7)
    EXPECT_LT(MaxDisplacement(Physics()), 1e-3);
}

// ------------------------------------------------------------------ inertia through Korvo
// Korvo with "Mix" 0 draws the input at its (displaced) coordinate, and the input's straight
// colour is its own picture coordinate, so each output pixel tells how far the generic inertia
// moved it: shift = pixel coordinate - sampled coordinate = the low-passed displacement times
// "Inertia", at most 0.02 x "Inertia" picture units.
struct ShiftStats {
    double meanX = 0.0;  // over pixels inside the subject
    double largest = 0.0;
    int inside = 0;
};

ShiftStats MeasureShift(const HostFramebuffer& output) {
    const RgbaFloatImage image = output.ReadRgbaFloat();
    ShiftStats stats;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    double sumX = 0.0;
    // Away from the borders, where clamping would bend the coordinate ramp, and only where
    // the four input texels share one alpha (1 inside, 0.2 outside), so the colour ratio is
    // exactly the sampled coordinate.
    for (int y = 4; y < h - 4; ++y)
        for (int x = 10; x < w - 10; ++x) {
            const float* p = image.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const bool inside = std::fabs(p[3] - 1.f) < 1e-6f;
            if (!inside && std::fabs(p[3] - 0.2f) > 1e-6f) continue;
            const double shiftX = (x + 0.5) / w - p[0] / p[3];
            const double shiftY = (y + 0.5) / h - p[1] / p[3];
            stats.largest = std::max(stats.largest, std::hypot(shiftX, shiftY));
            if (inside) {
                sumX += shiftX;
                ++stats.inside;
            }
        }
    stats.meanX = stats.inside > 0 ? sumX / stats.inside : 0.0;
    return stats;
}

// A subject that starts moving right is drawn behind its place (lag); when it stops abruptly
// it swings past (overshoot), and the swing fades. With "Inertia" 0 nothing moves.
TEST_F(MotionPhysicsGL, InertiaMakesKorvoLagAndOvershootAMovingSubject) {
    Open(kWide);
    Set("Scope", 1.f);
    Set("Mix", 0.f);
    Set("Speed", 0.f);
    const double background = 0.2;
    for (const float inertia : {0.f, 2.f}) {
        Set("Inertia", inertia);
        Restart();
        zelto::test::DrawRampDisc(picture_, 0.3, 0.5, 0.3, background);
        Show();
        Frames(3);
        double earliestLag = 0.0, largest = 0.0;
        const int movingFrames = inertia > 0.f ? 30 : 10;
        for (int frame = 0; frame < movingFrames; ++frame) {
            zelto::test::DrawRampDisc(picture_, 0.3 + 0.4 * (frame + 1) * kSixtieth, 0.5, 0.3, background);
            Show();
            Frame();
            const ShiftStats shift = MeasureShift(output_);
            ASSERT_GT(shift.inside, 50);
            if (frame < 6) earliestLag = std::min(earliestLag, shift.meanX);
            largest = std::max(largest, shift.largest);
        }
        // Stopped: the effect swings forward past the subject within a third of a second, then
        // comes back to rest as the body's remembered velocity dies away (2 s more).
        double overshoot = 0.0, early = 0.0, late = 0.0;
        const int stoppedFrames = inertia > 0.f ? 40 : 5;
        for (int frame = 0; frame < stoppedFrames; ++frame) {
            Frame(frame < 10 ? 1.0 / 30.0 : 1.0 / 15.0);
            const ShiftStats shift = MeasureShift(output_);
            overshoot = std::max(overshoot, shift.meanX);
            largest = std::max(largest, shift.largest);
            if (frame < 10) early = std::max(early, shift.largest);
            if (frame >= 35) late = std::max(late, shift.largest);
        }
        if (inertia == 0.f) {
            EXPECT_LT(largest, 1e-5) << "no inertia: the effect stays on the subject";
            continue;
        }
        EXPECT_LT(earliestLag, -0.002) << "starting to move right, the effect trails to the left";
        EXPECT_GT(overshoot, 0.002) << "after the stop the effect runs ahead of the subject";
        // The wrapper limits the displacement to 0.02 before scaling by Inertia.
        EXPECT_LE(largest, 0.02 * inertia + 1e-4);
        EXPECT_GT(early, 0.002);
        EXPECT_LT(late, 0.25 * early) << "the swing fades";
    }
}

// Big output (internal area above 4,000,000 pixels): the physics field's displacement is
// averaged once per frame into the inertia field, as the nine-tap golden-angle disc; with
// "Inertia" 0, or below the big size, the pass does not run (the field keeps its cleared 0 alpha).
TEST_F(MotionPhysicsGL, TheInertiaLowPassAveragesNineGoldenAngleTaps) {
    Open(kWide);
    Set("Scope", 1.f);
    Set("Render_Scale", 1.f);  // "Full"
    Set("Inertia", 2.f);
    Restart();
    for (int frame = 0; frame < 14; ++frame) {
        zelto::test::DrawRampDisc(picture_, 0.3 + 0.6 * frame * kSixtieth, 0.5, 0.3, 0.0);
        Show();
        Frame();
    }
    EXPECT_FALSE(korvo_->Pipeline().LastFrameState().frame.bigOutput);
    EXPECT_EQ(MaxAbs(Inertia(), 3), 0.0) << "not a big output: no low-pass";

    HostFramebuffer big = HostFramebuffer::Create(kBig.width, kBig.height);
    std::swap(big, output_);
    driver_->Resize(kBig);
    Set("Inertia", 0.f);
    Frame();
    ASSERT_TRUE(korvo_->Pipeline().LastFrameState().frame.bigOutput);
    ASSERT_EQ(korvo_->Pipeline().Passes().mask.Field().Height(), 117) << "same aspect, same fields";
    EXPECT_EQ(MaxAbs(Inertia(), 3), 0.0) << "Inertia 0: no low-pass";

    Set("Inertia", 2.f);
    Frame();
    const FieldImage physics = Physics(), inertia = Inertia();
    std::swap(big, output_);
    big.Release();
    driver_->Resize(kWide);
    ASSERT_GT(MaxDisplacement(physics), 0.005) << "a displacement worth averaging";
    ASSERT_TRUE(AllFinite(inertia));

    const double aspYX = 1000.0 / 4096.0;
    double worst = 0.0;
    for (std::uint32_t y = 1; y < inertia.height; y += 7)
        for (std::uint32_t x = 2; x < inertia.width; x += 13) {
            const zelto::test::Vec4 expected = zelto::test::InertiaLowPassReference(
                physics, aspYX, (x + 0.5) / inertia.width, (y + 0.5) / inertia.height);
            const float* got = inertia.At(x, y);
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(got[c] - expected[c]));
        }
    // Half-float storage of values up to 0.08 (about 4e-5) and the filter's fixed-point
    // weights (1/256 of a texel-to-texel difference).
    EXPECT_LT(worst, 2e-4);
}

// ------------------------------------------------------------------ bad input and lifecycle
void ExpectFieldsFinite(const TAVO_Korvo& effect, const std::string& label) {
    const auto& passes = effect.Pipeline().Passes();
    EXPECT_TRUE(AllFinite(ReadTarget(passes.motion.Field()))) << label << ": motion field";
    EXPECT_TRUE(AllFinite(ReadTarget(passes.physics.Field()))) << label << ": physics field";
    EXPECT_TRUE(AllFinite(ReadTarget(passes.physics.SpringField()))) << label << ": spring field";
    EXPECT_TRUE(AllFinite(ReadTarget(passes.physics.InertiaField()))) << label << ": inertia field";
}

// A moving disc whose picture is fully transparent, fully opaque, or holds NaN and infinite
// texels (a float input), over the full frame and as a person: nothing that is not finite
// reaches any field.
TEST_F(MotionPhysicsGL, BadInputKeepsEveryFieldFinite) {
    Open(kStrip);
    Set("Inertia", 2.f);
    Set("Motion_Sens", 1.f);
    enum class Kind { kTransparent, kOpaque, kNonFinite };
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {{"fully transparent", Kind::kTransparent},
                 {"fully opaque", Kind::kOpaque},
                 {"NaN and infinite texels", Kind::kNonFinite}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float scope : {0.f, 1.f})
        for (const auto& c : cases) {
            Set("Scope", scope);
            for (int frame = 0; frame < 3; ++frame) {
                if (c.kind == Kind::kTransparent) {
                    std::fill(picture_.pixels.begin(), picture_.pixels.end(), 0.f);
                } else {
                    zelto::test::DrawRampDisc(picture_, 0.3 + 0.03 * frame, 0.5, 0.3, c.kind == Kind::kOpaque ? 1.0 : 0.0);
                }
                if (c.kind == Kind::kNonFinite) {
                    // A block of bad texels on the disc's edge, and scattered ones.
                    const std::uint32_t left = 60u + 2u * static_cast<std::uint32_t>(frame);
                    for (std::uint32_t y = 10; y < 20; ++y)
                        for (std::uint32_t x = left; x < left + 12u; ++x)
                            for (int ch = 0; ch < 4; ++ch) picture_.At(x, y)[ch] = (x + y) % 3 == 0 ? inf : nan;
                    for (std::uint32_t x = 0; x < picture_.width; x += 17) picture_.At(x, (x / 17) % 32)[3] = nan;
                    picture_.At(120, 16)[0] = -inf;
                }
                Show();
                Frame();
                ExpectFieldsFinite(*korvo_, std::string(c.name) + (scope > 0.5f ? ", person" : ", full frame") +
                                                ", frame " + std::to_string(frame));
            }
        }
}

// Host time that stands still or runs backwards gives a frame step of 1/60 s; the fields stay
// finite and the next forward step is measured again.
TEST_F(MotionPhysicsGL, HostTimeStandingStillOrRunningBackwardsStepsBySixtieths) {
    Open(kStrip);
    Set("Scope", 1.f);
    Set("Inertia", 2.f);
    int frame = 0;
    auto moveAndRender = [&](double step) {
        zelto::test::DrawRampDisc(picture_, 0.3 + 0.01 * (frame++ % 20), 0.5, 0.3, 0.0);
        Show();
        Frame(step);
    };
    moveAndRender(20.0);  // far enough from 0 for the jumps back below
    for (int i = 0; i < 4; ++i) moveAndRender(1.0 / 30.0);
    ASSERT_EQ(korvo_->Pipeline().LastFrameState().frame.frameStepSeconds, static_cast<float>(1.0 / 30.0));
    for (const double step : {0.0, -0.25, 0.0, -10.0, -1e-9}) {
        moveAndRender(step);
        EXPECT_EQ(korvo_->Pipeline().LastFrameState().frame.frameStepSeconds, static_cast<float>(1.0 / 60.0)) << "step " << step;
        ExpectFieldsFinite(*korvo_, "step " + std::to_string(step));
    }
    moveAndRender(1.0 / 30.0);
    EXPECT_EQ(korvo_->Pipeline().LastFrameState().frame.frameStepSeconds, static_cast<float>(1.0 / 30.0));
}

// A host that changes the aspect every frame: the fields are made again each time, so every
// frame is the first after creation (cold, warm-ups back at 2 and counted down once).
TEST_F(MotionPhysicsGL, AFieldHeightChangeEveryFrameRestartsTheWarmUps) {
    Open(kStrip);
    Set("Scope", 1.f);
    Set("Inertia", 2.f);
    Set("Motion_Sens", 1.f);
    Frames(3);
    const auto& passes = korvo_->Pipeline().Passes();
    int frame = 0;
    for (const std::uint32_t height : {30u, 28u, 31u, 29u, 32u, 27u}) {
        driver_->Resize({0, 0, kStrip.width, height});
        zelto::test::DrawRampDisc(picture_, 0.3 + 0.04 * frame++, 0.5, 0.3, 0.0);
        Show();
        Frame();
        const std::string label = "height " + std::to_string(height);
        EXPECT_EQ(passes.mask.Field().Height(), zelto::FieldHeightFor(static_cast<int>(kStrip.width), static_cast<int>(height))) << label;
        EXPECT_EQ(passes.motion.FieldWarmUp().countdown, 1) << label;
        EXPECT_EQ(passes.physics.PhysicsWarmUp().countdown, 1) << label;
        EXPECT_EQ(korvo_->Pipeline().LastFrameState().frame.frameStepSeconds, static_cast<float>(1.0 / 60.0)) << "the physics clock restarts, " << label;
        EXPECT_EQ(MaxAbs(Motion(), 1), 0.0) << label;
        EXPECT_EQ(MaxSpeed(Physics()), 0.0) << label;
        EXPECT_EQ(MaxDisplacement(Physics()), 0.0) << label;
        ExpectFieldsFinite(*korvo_, label);
    }
    driver_->Resize(kStrip);
}

// Steady frames create no GL object; an instance that initialises, renders (its fields made
// twice) and is released leaves exactly the objects that were there before.
TEST_F(MotionPhysicsGL, NothingLeaksAndSteadyFramesCreateNoObjects) {
    Open(kStrip);
    Set("Scope", 1.f);
    Frames(2);
    const std::uint64_t created = ffglex::gl::ObjectsCreated();
    Frames(5);
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), created);

    const zelto::host::GlObjectCount before = zelto::host::CountGlObjects();
    {
        TAVO_Korvo other;  // its programs are shared with the fixture's instance
        ASSERT_EQ(other.InitGL(kStrip), ffgl::kSuccess);
        zelto::test::FrameDriver otherDriver(other);
        otherDriver.SetInput(&input_);
        otherDriver.Resize(kStrip);
        otherDriver.Frames(3, kSixtieth, output_);
        otherDriver.Resize({0, 0, kStrip.width, 30});
        otherDriver.Frames(2, kSixtieth, output_);
        other.DeInitGL();
    }
    EXPECT_EQ(zelto::host::CountGlObjects(), before) << zelto::host::CountGlObjects().ToString();
}

}  // namespace

// ------------------------------------------------------------------ host clocks
// Hosts that count milliseconds (with the two garbage values some send first) drive the fields
// exactly like a seconds host at the same frame rate: after 20 frames of a moving disc the
// motion and physics fields match. Each clock gets an instance of its own, since the unit is
// told from the instance's own history of host times.
namespace {

struct FieldsAfterClock {
    FieldImage motion, physics, spring;
};

FieldsAfterClock RunClock(const std::vector<double>& hostValues) {
    TAVO_Korvo korvo;
    EXPECT_EQ(korvo.InitGL(kStrip), ffgl::kSuccess);
    for (const auto& param : korvo.Params()) param->SetValue(param->GetDefault());
    zelto::test::SetParam(korvo, "Edge_Smooth", 0.f);
    RgbaFloatImage picture(kStrip.width, kStrip.height);
    InputTexture input = InputTexture::Create(picture, PixelFormat::kRgba32F, {});
    HostFramebuffer output = HostFramebuffer::Create(kStrip.width, kStrip.height, PixelFormat::kRgba32F);
    zelto::test::FrameDriver driver(korvo);
    driver.SetInput(&input);
    driver.Resize(kStrip);
    for (std::size_t i = 0; i < hostValues.size(); ++i) {
        zelto::test::DrawRampDisc(picture, 0.3 + 0.02 * static_cast<double>(i), 0.5, 0.3, 0.0);
        input.Update(picture);
        EXPECT_EQ(driver.Frame(hostValues[i], output), ffgl::kSuccess);
    }
    FieldsAfterClock fields{ReadTarget(korvo.Pipeline().Passes().motion.Field()), ReadTarget(korvo.Pipeline().Passes().physics.Field()),
                            ReadTarget(korvo.Pipeline().Passes().physics.SpringField())};
    korvo.DeInitGL();
    input.Release();
    output.Release();
    return fields;
}

double LargestDifference(const FieldImage& a, const FieldImage& b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(a.pixels[i]) - b.pixels[i]));
    return largest;
}

}  // namespace

TEST_F(MotionPhysicsGL, MillisecondHostClocksDriveTheFieldsLikeSecondsAtTheSameRate) {
    constexpr int kFrames = 20;
    const double garbage = -6.28e66;
    for (const double fps : {30.0, 60.0}) {
        std::vector<double> seconds, milliseconds, garbageFirst = {garbage, garbage};
        for (int i = 0; i < kFrames; ++i) {
            seconds.push_back(57.9452 + i / fps);
            milliseconds.push_back(57945.2 + 1000.0 * i / fps);
        }
        std::vector<double> secondsAfterGarbage = {garbage, garbage};
        secondsAfterGarbage.insert(secondsAfterGarbage.end(), seconds.begin(), seconds.end());
        garbageFirst.insert(garbageFirst.end(), milliseconds.begin(), milliseconds.end());

        const FieldsAfterClock reference = RunClock(seconds);
        const FieldsAfterClock referenceAfterGarbage = RunClock(secondsAfterGarbage);
        ASSERT_GT(MaxSpeed(reference.physics), 0.01) << "the disc moves the body field";
        // Half-float fields: steps that differ in the last float bit round to the same texels.
        struct Run {
            const char* name;
            FieldsAfterClock got;
            const FieldsAfterClock& want;
        };
        const Run runs[] = {{"milliseconds", RunClock(milliseconds), reference},
                            {"milliseconds after garbage", RunClock(garbageFirst), referenceAfterGarbage}};
        for (const Run& r : runs) {
            const char* name = r.name;
            const FieldsAfterClock& run = r.got;
            const FieldsAfterClock& want = r.want;
            EXPECT_LE(LargestDifference(run.motion, want.motion), 1e-3) << name << " at " << fps << " fps";
            EXPECT_LE(LargestDifference(run.physics, want.physics), 1e-3) << name << " at " << fps << " fps";
            EXPECT_LE(LargestDifference(run.spring, want.spring), 1e-3) << name << " at " << fps << " fps";
        }
    }
}
