// Bad input for the mask field, the stabilisation and the reveal: empty and full alpha, NaN and
// infinite texels, host time standing still or running backwards, a field height that changes
// every frame. The fields stay finite, the warm-ups restart as they should, steady frames make
// no GL objects and a release leaves none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pass_core/field_size.h"
#include "host/gl_object_count.h"
#include "sdk/gl_objects.h"
#include "tests/fields/field_test_support.h"

namespace zelto::test {
namespace {

using host::HostFramebuffer;
using host::InputTexture;
using host::PixelFormat;
using host::RgbaFloatImage;

constexpr std::uint32_t kWidth = 48, kHeight = 27;
const ffgl::Viewport kViewport{0, 0, kWidth, kHeight};

RgbaFloatImage Filled(float r, float g, float b, float a) { return UniformPicture(kWidth, kHeight, {r, g, b, a}); }

// Half-grey opaque with a block of NaN texels and one of infinite texels.
RgbaFloatImage WithNonFinite() {
    RgbaFloatImage picture = Filled(0.5f, 0.5f, 0.5f, 1.f);
    for (std::uint32_t y = 5; y < 15; ++y)
        for (std::uint32_t x = 5; x < 15; ++x) {
            float* nan = picture.At(x, y);
            nan[0] = nan[3] = std::numeric_limits<float>::quiet_NaN();
            float* inf = picture.At(x + 20, y);
            inf[1] = inf[3] = std::numeric_limits<float>::infinity();
        }
    return picture;
}

class FieldBadInputGL : public FieldsGlTest {
protected:
    void SetUp() override {
        FieldsGlTest::SetUp();
        if (HasFatalFailure()) return;
        target = HostFramebuffer::Create(kWidth, kHeight);
    }
    void TearDown() override { target.Release(); }

    // The passes' targets, read back: every value finite.
    static void ExpectFinite(const FXBase& effect) {
        EXPECT_TRUE(AllFinite(ReadTarget(effect.Pipeline().Passes().mask.UnstabilisedField()))) << "mask field";
        EXPECT_TRUE(AllFinite(ReadTarget(effect.Pipeline().Passes().mask.BlurScratch()))) << "blur scratch";
        EXPECT_TRUE(AllFinite(ReadTarget(effect.Pipeline().Passes().mask.Field()))) << "stabilised mask";
    }

    HostFramebuffer target;
};

TEST_F(FieldBadInputGL, NonFiniteEmptyAndFullInputsKeepTheFieldsFinite) {
    struct Setting {
        const char* name;
        float scope, maskSource, edgeSmooth, motionMode;
    } settings[] = {
        {"Full Frame: the mask reads the host texture", 0, 0, 0.8f, 0},
        {"Person luma key without smoothing", 1, 1, 0, 0},
        {"Person alpha, stabilised, with the reveal", 1, 0, 0.8f, 1},
    };
    struct Picture {
        const char* name;
        RgbaFloatImage texels;
    } pictures[] = {
        {"transparent", Filled(0, 0, 0, 0)},
        {"opaque", Filled(0.3f, 0.6f, 0.9f, 1)},
        {"NaN and infinity", WithNonFinite()},
    };
    for (const Setting& s : settings) {
        FieldProbeEffect effect;
        ASSERT_EQ(effect.InitGL(kViewport), ffgl::kSuccess);
        SetParam(effect, "Scope", s.scope);
        SetParam(effect, "Mask_Source", s.maskSource);
        SetParam(effect, "Edge_Smooth", s.edgeSmooth);
        SetParam(effect, "Motion_Mode", s.motionMode);
        double time = 5.0;
        for (const Picture& p : pictures) {
            SCOPED_TRACE(std::string(s.name) + ", " + p.name);
            InputTexture input = InputTexture::Create(p.texels, PixelFormat::kRgba32F, {});
            // Host time running, standing still, going back.
            for (double step : {1.0 / 60, 0.0, -0.5, 1.0 / 60}) {
                time += step;
                ASSERT_EQ(RunFrame(effect, input.Info(), target, kViewport, time), ffgl::kSuccess);
            }
            ExpectFinite(effect);
            const RgbaFloatImage field = ReadTarget(effect.Pipeline().Passes().mask.Field());
            // A non-finite texel counts as transparent black: no luma, and no mask in alpha mode.
            if (p.texels.At(10, 10)[3] != p.texels.At(10, 10)[3]) {
                EXPECT_EQ(field.At(100, 100)[3], 0.f) << "luma inside the NaN block";
                if (s.scope > 0.5f && s.maskSource < 0.5f) {
                    EXPECT_EQ(field.At(100, 100)[0], 0.f);
                }
            }
            if (effect.Pipeline().Passes().stabilisation.Pair().Present()) {
                const RgbaFloatImage stabilised = ReadTarget(effect.Pipeline().Passes().stabilisation.Pair().Current());
                EXPECT_TRUE(AllFinite(stabilised));
            }
            input.Release();
        }
        effect.DeInitGL();
    }
}

// A field height that changes every frame reallocates the fields each time: the mask-field
// warm-up restarts every frame (cold: the stabilised field is the field itself), while the
// stabilisation of the input, whose size does not change, warms up as usual.
TEST_F(FieldBadInputGL, AFieldHeightChangeEveryFrameRestartsOnlyTheFieldWarmUp) {
    FieldProbeEffect effect;
    ASSERT_EQ(effect.InitGL(kViewport), ffgl::kSuccess);
    SetParam(effect, "Scope", 1);
    SetParam(effect, "Motion_Mode", 1);
    // Mask 0.2 and luma 0.1: a warm frame over the cleared previous member would blend.
    InputTexture input = InputTexture::Create(Filled(0.1f, 0.1f, 0.1f, 0.2f), PixelFormat::kRgba32F, {});
    double time = 1.0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        effect.Resize({0, 0, kWidth, kHeight + static_cast<std::uint32_t>(10 * i)});
        ASSERT_EQ(RunFrame(effect, input.Info(), target, kViewport, time += 1.0 / 60), ffgl::kSuccess);
        EXPECT_EQ(effect.Pipeline().Passes().mask.Field().Height(), FieldHeightFor(kWidth, kHeight + 10 * i));
        EXPECT_EQ(effect.Pipeline().Passes().mask.StabilisationWarmUp().countdown, 1);
        const RgbaFloatImage field = ReadTarget(effect.Pipeline().Passes().mask.UnstabilisedField());
        const RgbaFloatImage stabilised = ReadTarget(effect.Pipeline().Passes().mask.Field());
        EXPECT_TRUE(AllFinite(field));
        // A cold frame passes the field through (up to a half-float step: the pass samples at
        // interpolated texel centres).
        double worst = 0;
        for (std::size_t k = 0; k < field.pixels.size(); ++k)
            worst = std::max(worst, double(std::abs(field.pixels[k] - stabilised.pixels[k])));
        EXPECT_LT(worst, 1e-3);
        EXPECT_NEAR(stabilised.At(240, 100)[0], 0.2, 2.0 / 255) << "the stabilised input's 8-bit alpha";
        EXPECT_EQ(effect.Pipeline().Passes().stabilisation.StabilisationWarmUp().countdown, std::max(0, 1 - i));
        EXPECT_EQ(effect.Pipeline().Passes().stabilisation.RevealWarmUp().countdown, std::max(0, 1 - i));
    }
    effect.DeInitGL();
    input.Release();
}

TEST_F(FieldBadInputGL, SteadyFramesMakeNoGlObjectsAndReleaseLeavesNone) {
    InputTexture input = InputTexture::Create(Filled(0.2f, 0.4f, 0.6f, 0.8f), PixelFormat::kRgba32F, {});
    const auto before = host::CountGlObjects();
    {
        FieldProbeEffect effect;
        ASSERT_EQ(effect.InitGL(kViewport), ffgl::kSuccess);
        SetParam(effect, "Scope", 1);
        SetParam(effect, "Motion_Mode", 1);
        double time = 1.0;
        for (float scale : {1.f, 3.f}) {
            SCOPED_TRACE(scale);
            SetParam(effect, "Render_Scale", scale);
            for (int i = 0; i < 3; ++i) ASSERT_EQ(RunFrame(effect, input.Info(), target, kViewport, time += 1.0 / 60), ffgl::kSuccess);
            ASSERT_TRUE(effect.Pipeline().Passes().stabilisation.RevealPair().Present());
            const std::uint64_t created = ffglex::gl::ObjectsCreated();
            for (int i = 0; i < 5; ++i) ASSERT_EQ(RunFrame(effect, input.Info(), target, kViewport, time += 1.0 / 60), ffgl::kSuccess);
            EXPECT_EQ(ffglex::gl::ObjectsCreated(), created);
        }
        effect.DeInitGL();
        EXPECT_FALSE(effect.Pipeline().Passes().stabilisation.Pair().Present());
        EXPECT_FALSE(effect.Pipeline().Passes().stabilisation.RevealPair().Present());
    }
    EXPECT_EQ(host::CountGlObjects(), before) << host::CountGlObjects().ToString();
    input.Release();
}

}  // namespace
}  // namespace zelto::test
