// The fields seen through Korvo's output: the motion reveal shows the untouched input where the
// picture is still and the effect where it moves; the 3D volume relighting, which reads the
// mask field, changes only the subject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/korvo/tavo_korvo.h"
#include "tests/fields/field_test_support.h"
#include "tests/gl/korvo_reference.h"

namespace zelto::test {
namespace {

using host::HostFramebuffer;
using host::InputTexture;
using host::Rgba8Image;

constexpr int kWidth = 64, kHeight = 36;
const ffgl::Viewport kViewport{0, 0, kWidth, kHeight};

class KorvoFieldsGL : public FieldsGlTest {
protected:
    void SetUp() override {
        FieldsGlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(korvo.InitGL(kViewport), ffgl::kSuccess);
        target = HostFramebuffer::Create(kWidth, kHeight);
        // The CPU reference assumes no wobble and the body at rest.
        SetParam(korvo, "Speed", 0);
        SetParam(korvo, "Inertia", 0);
    }
    void TearDown() override {
        korvo.DeInitGL();
        target.Release();
    }

    Rgba8Image Frame(const Rgba8Image& picture) {
        InputTexture input = InputTexture::Create(picture);
        time += 1.0 / 60;
        EXPECT_EQ(RunFrame(korvo, input.Info(), target, kViewport, time), ffgl::kSuccess);
        input.Release();
        return target.ReadRgba8();
    }

    TAVO_Korvo korvo;
    HostFramebuffer target;
    double time = 1.0;
};

// An opaque gradient with a white 8 x 8 square whose left edge is at x.
Rgba8Image GradientWithSquare(int squareX) {
    Rgba8Image picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const bool square = x >= squareX && x < squareX + 8 && y >= 4 && y < 12;
            p[0] = square ? 255 : static_cast<std::uint8_t>(40 + 3 * x);
            p[1] = square ? 255 : static_cast<std::uint8_t>(30 + 5 * y);
            p[2] = square ? 255 : 90;
            p[3] = 255;
        }
    return picture;
}

TEST_F(KorvoFieldsGL, MotionRevealShowsTheInputWhereStillAndTheEffectWhereMoving) {
    SetParam(korvo, "Motion_Mode", 1);
    SetParam(korvo, "Motion", 1);
    Rgba8Image picture, output;
    int squareX = 4;
    for (int i = 0; i < 6; ++i, squareX += 4) {
        picture = GradientWithSquare(squareX);
        output = Frame(picture);
    }
    squareX -= 4;
    const KorvoReference reference(picture, kWidth, kHeight, kWidth, kHeight);

    // Far from the square's path no trail reaches: the input itself, up to 8-bit rounding.
    for (int y = 26; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 7)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(output.At(x, y)[ch], picture.At(x, y)[ch], 1) << x << "," << y << " channel " << ch;

    // Inside the strips the square entered and left all nine neighbours changed: the effect
    // alone.
    double effectVersusInput = 0;
    for (auto [x, y] : {std::pair{squareX + 5, 7}, {squareX + 6, 8}, {squareX - 3, 7}, {squareX - 2, 9}}) {
        const Vec4 expected = reference.At(x, y, KorvoControls{});
        for (int ch = 0; ch < 4; ++ch) {
            // 8-bit input and target: a few steps of rounding through the blurs.
            EXPECT_NEAR(output.At(x, y)[ch] / 255.0, expected[ch], 3.0 / 255) << x << "," << y << " channel " << ch;
            effectVersusInput = std::max(effectVersusInput, std::abs(expected[ch] - picture.At(x, y)[ch] / 255.0));
        }
    }
    EXPECT_GT(effectVersusInput, 0.1) << "the effect must differ from the input for this to show anything";
}

// A disc with an anti-aliased alpha edge over a transparent background.
Rgba8Image Subject() {
    Rgba8Image picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double alpha = std::clamp(10.5 - std::hypot(x + 0.5 - 32, y + 0.5 - 18), 0.0, 1.0);
            std::uint8_t* p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            p[0] = static_cast<std::uint8_t>(std::lround(0.8 * alpha * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(0.5 * alpha * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(0.3 * alpha * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    return picture;
}

TEST_F(KorvoFieldsGL, VolumeRelightingChangesOnlyTheSubject) {
    SetParam(korvo, "Scope", 1);
    const Rgba8Image picture = Subject();
    Rgba8Image flat;
    for (int i = 0; i < 4; ++i) flat = Frame(picture);  // the stabilised mask field has settled
    SetParam(korvo, "Volume_3D", 1);
    const Rgba8Image relit = Frame(picture);

    int changedInside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double distance = std::hypot(x + 0.5 - 32, y + 0.5 - 18);
            int difference = 0;
            for (int ch = 0; ch < 4; ++ch) difference = std::max(difference, std::abs(relit.At(x, y)[ch] - flat.At(x, y)[ch]));
            // Two pixels beyond the silhouette the mask and its small blur are 0: untouched,
            // although Korvo's copies of the subject lie there.
            if (distance > 12.5) {
                EXPECT_EQ(difference, 0) << x << "," << y;
            }
            if (distance < 10 && difference > 8) ++changedInside;
        }
    EXPECT_GT(changedInside, 20) << "the rounded body is relit inside its outline";
    EXPECT_GT(flat.At(45, 19)[3], 0) << "a copy of the subject lies outside the silhouette";
}

}  // namespace
}  // namespace zelto::test
