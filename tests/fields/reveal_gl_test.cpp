// The reveal field on llvmpipe: the neighbour count and its threshold against a CPU count on
// crafted frames, the fading trail at 60 and 30 frames per second, and the warm-up that needs
// both the reveal and the stabilisation warm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/fields/field_test_support.h"

namespace zelto::test {
namespace {

using host::HostFramebuffer;
using host::InputTexture;
using host::Rgba8Image;
using host::RgbaFloatImage;

constexpr std::uint32_t kWidth = 64, kHeight = 32;
const ffgl::Viewport kViewport{0, 0, kWidth, kHeight};

void Paint(Rgba8Image& picture, int x0, int y0, int width, int height, std::uint8_t grey, std::uint8_t alpha = 255) {
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) {
            std::uint8_t* p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            p[0] = p[1] = p[2] = grey;
            p[3] = alpha;
        }
}

// Opaque mid grey.
Rgba8Image Still() {
    Rgba8Image picture(kWidth, kHeight);
    Paint(picture, 0, 0, kWidth, kHeight, 128);
    return picture;
}

// The still frame with groups of changed pixels: n changed among the nine around a group's
// centre is 1, 2, 3, 4, 5 and 9, then a 3 x 3 block below and one above the threshold 0.074
// of "Motion_Sens" 0.6, and a block where only the alpha changes enough (0.098 x 0.8).
Rgba8Image Changed() {
    Rgba8Image picture = Still();
    Paint(picture, 4, 5, 1, 1, 255);      // isolated pixel, centre (4, 5)
    Paint(picture, 10, 5, 2, 1, 255);     // two, centre (10, 5)
    Paint(picture, 17, 5, 3, 1, 255);     // a row of three, centre (18, 5)
    Paint(picture, 25, 5, 2, 2, 255);     // 2 x 2, centre (25, 5)
    Paint(picture, 33, 5, 1, 1, 255);     // a plus of five, centre (33, 5)
    Paint(picture, 32, 5, 3, 1, 255);
    Paint(picture, 33, 4, 1, 3, 255);
    Paint(picture, 41, 4, 3, 3, 255);     // 3 x 3, centre (42, 5)
    Paint(picture, 9, 19, 3, 3, 143);     // luma +0.059: below the threshold, centre (10, 20)
    Paint(picture, 19, 19, 3, 3, 151);    // luma +0.090: above, centre (20, 20)
    Paint(picture, 29, 19, 3, 3, 115, 230);  // alpha 1 -> 0.902, premultiplied luma -0.051, centre (30, 20)
    return picture;
}

double Luma(const float* c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// raw = smoothstep(2.5, 5, n) of the changed pixels among the nine around each pixel, the edge
// texel repeating beyond the border.
RgbaFloatImage RawReveal(const RgbaFloatImage& current, const RgbaFloatImage& previous, double thr) {
    RgbaFloatImage raw(current.width, current.height);
    const int w = static_cast<int>(current.width), h = static_cast<int>(current.height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int n = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const auto qx = static_cast<std::uint32_t>(std::clamp(x + i, 0, w - 1));
                    const auto qy = static_cast<std::uint32_t>(std::clamp(y + j, 0, h - 1));
                    const float* c = current.At(qx, qy);
                    const float* d = previous.At(qx, qy);
                    const double difference = std::max(std::abs(Luma(c) - Luma(d)), std::abs(c[3] - d[3]) * 0.8);
                    n += difference >= thr ? 1 : 0;
                }
            raw.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[0] = static_cast<float>(SmoothStep(2.5, 5.0, n));
        }
    return raw;
}

// The trail of the next frame when nothing changes: decay x (half the texel + an eighth of each
// texel two steps away).
double Trail(const RgbaFloatImage& h, int x, int y, double decay) {
    const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
    auto at = [&](int px, int py) {
        return h.At(static_cast<std::uint32_t>(std::clamp(px, 0, w - 1)), static_cast<std::uint32_t>(std::clamp(py, 0, ht - 1)))[0];
    };
    return decay * (0.5 * at(x, y) + 0.125 * (at(x + 2, y) + at(x - 2, y) + at(x, y + 2) + at(x, y - 2)));
}

class RevealGL : public FieldsGlTest {
protected:
    void SetUp() override {
        FieldsGlTest::SetUp();
        if (HasFatalFailure()) return;
        target = HostFramebuffer::Create(kWidth, kHeight);
        still = InputTexture::Create(Still());
        changed = InputTexture::Create(Changed());
    }
    void TearDown() override {
        if (effect) effect->DeInitGL();
        target.Release();
        still.Release();
        changed.Release();
    }

    // A new instance with the reveal wanted under "Full Frame"; "Edge_Smooth" 0 makes every
    // stabilised frame equal to its opaque input.
    void Fresh() {
        if (effect) effect->DeInitGL();
        effect = std::make_unique<FieldProbeEffect>();
        ASSERT_EQ(effect->InitGL(kViewport), ffgl::kSuccess);
        SetParam(*effect, "Motion_Mode", 1);
        SetParam(*effect, "Motion", 1);
        SetParam(*effect, "Edge_Smooth", 0);
    }

    void Frame(InputTexture& input, double step = 1.0 / 60) {
        time += step;
        ASSERT_EQ(RunFrame(*effect, input.Info(), target, kViewport, time), ffgl::kSuccess);
    }

    RgbaFloatImage RevealNow() const { return ReadTarget(effect->Pipeline().Passes().stabilisation.RevealField()); }

    std::unique_ptr<FieldProbeEffect> effect;
    HostFramebuffer target;
    InputTexture still, changed;
    double time = 1.0;
};

TEST_F(RevealGL, CountsChangedNeighboursAndLeavesAFadingTrail) {
    const RgbaFloatImage stillTexels = ToFloat(Still()), changedTexels = ToFloat(Changed());
    const RgbaFloatImage expectedRaw = RawReveal(changedTexels, stillTexels, 0.14 - 0.11 * 0.6);
    struct Rate {
        double step, decay;
    } rates[] = {{1.0 / 60, 0.92}, {1.0 / 30, 0.92 * 0.92}};
    for (const Rate& rate : rates) {
        SCOPED_TRACE(rate.step);
        Fresh();
        for (int i = 0; i < 3; ++i) Frame(still, rate.step);  // the third compares still with still
        Frame(changed, rate.step);
        const RgbaFloatImage first = RevealNow();
        ASSERT_EQ(first.width, kWidth);
        double worst = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                worst = std::max(worst, std::abs(double(first.At(x, y)[1]) - expectedRaw.At(x, y)[0]));
                ASSERT_EQ(first.At(x, y)[0], first.At(x, y)[1]) << "no trail yet: h = raw";
            }
        EXPECT_LT(worst, 1e-3) << "half-float reveal field: steps of 4.9e-4 below 1";
        struct Spot {
            int x, y;
            double raw;
            const char* why;
        } spots[] = {
            {4, 5, 0, "an isolated changed pixel is noise"},   {10, 5, 0, "two changed: nothing"},
            {18, 5, 0.104, "three changed"},                   {25, 5, 0.648, "four changed"},
            {33, 5, 1, "five changed"},                        {42, 5, 1, "nine changed"},
            {10, 20, 0, "a change below the threshold"},       {20, 20, 1, "a change above it"},
            {30, 20, 1, "an alpha change counts 0.8 of itself"}, {55, 25, 0, "still"},
        };
        for (const Spot& s : spots)
            EXPECT_NEAR(first.At(static_cast<std::uint32_t>(s.x), static_cast<std::uint32_t>(s.y))[1], s.raw, 1e-3) << s.why;

        // Back to the still frame: the same groups change again; then nothing changes and the
        // trail spreads and fades by this frame rate's decay.
        Frame(still, rate.step);
        const RgbaFloatImage trail = RevealNow();
        Frame(still, rate.step);
        const RgbaFloatImage faded = RevealNow();
        worst = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                EXPECT_EQ(faded.At(x, y)[1], 0.f) << "no raw motion in a still frame";
                worst = std::max(worst, std::abs(faded.At(x, y)[0] - Trail(trail, int(x), int(y), rate.decay)));
            }
        EXPECT_LT(worst, 1e-3) << "half-float rounding";
    }
}

// The reveal compares two consecutive stabilised frames, so it needs both its own countdown
// and the stabilisation's below 1; a change during a cold frame reveals nothing.
TEST_F(RevealGL, RevealWaitsForBothWarmUps) {
    Fresh();
    struct Step {
        const char* why;
        float scope, edgeSmooth, motionMode;
        bool changedFrame;
        double raw;  // at the centre of the 3 x 3 block; -1 when the reveal does not run
    } steps[] = {
        {"first frame: cold", 0, 0, 1, false, 0},
        {"a change on the second, still cold frame", 0, 0, 1, true, 0},
        {"warm: the change back is seen", 0, 0, 1, false, 1},
        {"still", 0, 0, 1, false, 0},
        {"reveal off: neither pass runs", 0, 0, 0, true, -1},
        {"reveal on: both restart cold", 0, 0, 1, false, 0},
        {"second cold frame", 0, 0, 1, true, 0},
        {"warm again", 0, 0, 1, false, 1},
        {"Person with smoothing: the stabilisation goes on alone", 1, 0.8f, 0, true, -1},
        {"the reveal restarts cold while the stabilisation is warm", 1, 0.8f, 1, false, 0},
        {"its second cold frame", 1, 0.8f, 1, true, 0},
        {"warm", 1, 0.8f, 1, false, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        SetParam(*effect, "Scope", s.scope);
        SetParam(*effect, "Edge_Smooth", s.edgeSmooth);
        SetParam(*effect, "Motion_Mode", s.motionMode);
        Frame(s.changedFrame ? changed : still);
        EXPECT_EQ(effect->Pipeline().Passes().stabilisation.RevealActive(), s.raw >= 0);
        if (s.raw >= 0) {
            EXPECT_NEAR(RevealNow().At(42, 5)[1], s.raw, 1e-3);
        }
    }
}

// A trail over a still picture fades at "Motion_Decay" per 1/60 s even near the top of its
// range. Stored in 8 bits it would not: k x 0.99 rounds back to k below 50/255, so after 20
// frames it would read 0.835 instead of 0.99^20 = 0.818 and, later, stay at 0.196 for good.
TEST_F(RevealGL, ATrailFadesAtTheDecayRateEvenNearOne) {
    Fresh();
    SetParam(*effect, "Motion_Decay", 0.99f);
    Rgba8Image white(kWidth, kHeight);
    Paint(white, 0, 0, kWidth, kHeight, 255);
    InputTexture whiteInput = InputTexture::Create(white);
    for (int i = 0; i < 3; ++i) Frame(still);
    Frame(whiteInput);  // every pixel changed: a uniform trail of 1
    ASSERT_NEAR(RevealNow().At(30, 15)[0], 1.0, 1e-3);
    for (int i = 0; i < 20; ++i) Frame(whiteInput);
    // Twenty half-float roundings of at most 4.9e-4 each.
    EXPECT_NEAR(RevealNow().At(30, 15)[0], std::pow(0.99, 20), 0.01);
    whiteInput.Release();
}

}  // namespace
}  // namespace zelto::test
