// The ISF effect in this process: with the framework's controls neutral it changes no pixel of
// what the shader draws bare, the "Person" scope limits the shader to the subject, a picture read
// only at each pixel needs no straight copy, and a steady frame (passes, persistent and pooled
// targets included) allocates nothing and creates no GL object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "effects/isf/isf_bare_draw.h"
#include "effects/isf/isf_effect.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "isf/reader.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_objects.h"
#include "tests/isf/isf_test_support.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/image_compare.h"

namespace {

using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;

std::shared_ptr<const zelto::IsfShader> LoadTestShader(const std::string& fileName) {
    zelto::isf::Error error;
    const auto bundle = zelto::isf::ReadShaderFiles(zelto::test::IsfTestShader(fileName), error);
    EXPECT_TRUE(bundle.has_value()) << error.OneLine();
    if (!bundle) return nullptr;
    auto shader = zelto::IsfShader::FromBundle(*bundle, error);
    EXPECT_NE(shader, nullptr) << error.OneLine();
    return shader;
}

// The framework's controls at their neutral values.
void SetNeutral(zelto::IsfEffect& effect) {
    const struct {
        const char* name;
        float value;
    } neutral[] = {{"Scope", 0.f},    {"Inertia", 0.f},  {"Motion_Mode", 0.f},
                   {"Studio_3D", 0.f}, {"Material", 0.f}, {"Render_Scale", 1.f}};
    for (const auto& n : neutral) ASSERT_TRUE(effect.FindParam(n.name)->SetValue(n.value)) << n.name;
}

class IsfEffectGL : public testing::Test {
protected:
    void SetUp() override {
        zelto::host::GlContext::Shared();
        ASSERT_TRUE(ffglex::EnsureGlLoaded());
    }
};

TEST_F(IsfEffectGL, NeutralControlsChangeNoPixelOfTheBareShaderAndPersonScopesIt) {
    constexpr std::uint32_t kWidth = 72, kHeight = 40;
    const auto shader = LoadTestShader("Tint Probe.fs");
    ASSERT_NE(shader, nullptr);
    zelto::IsfEffect effect(shader);
    SetNeutral(effect);
    ASSERT_EQ(effect.InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    zelto::IsfBareDraw bare;
    ASSERT_TRUE(bare.Build(effect));
    InputTexture::Layout layout;
    layout.hardwareWidth = 96;
    layout.hardwareHeight = 64;
    const zelto::host::Rgba8Image picture = zelto::test::MakeIsfPicture(kWidth, kHeight, 1);
    InputTexture input = InputTexture::Create(picture, layout);
    HostFramebuffer viaEffect = HostFramebuffer::Create(kWidth, kHeight);
    HostFramebuffer viaBare = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};

    // Each mode of the probe: the tint, the coordinate, one sampled point. The first frame draws
    // with the general program while the neutral variant links; the next ones with the variant,
    // which has every framework feature and the scope's blend compiled out.
    for (const float mode : {0.f, 0.f, 1.f, 2.f}) {
        ASSERT_TRUE(effect.FindParam("mode")->SetValue(mode));
        viaEffect.Bind();
        ASSERT_EQ(effect.ProcessOpenGL({1, inputs, viaEffect.Framebuffer()}), ffgl::kSuccess);
        viaBare.Bind();
        bare.Draw(effect, *input.Info(), kWidth, kHeight);
        EXPECT_TRUE(zelto::test::ImagesNear(viaEffect.ReadRgba8(), viaBare.ReadRgba8(), 0,
                                            "isf_neutral_mode_" + std::to_string(static_cast<int>(mode))));
    }
    EXPECT_EQ(effect.Pipeline().MainProgramVariants().SelectedSet(), zelto::MainFeatureSet{0});

    // "Person": the shader's colour over the subject (the input's alpha), the input elsewhere.
    ASSERT_TRUE(effect.FindParam("mode")->SetValue(0.f));
    ASSERT_TRUE(effect.FindParam("Scope")->SetValue(1.f));
    for (int frame = 0; frame < 2; ++frame) {
        viaEffect.Bind();
        ASSERT_EQ(effect.ProcessOpenGL({1, inputs, viaEffect.Framebuffer()}), ffgl::kSuccess);
    }
    EXPECT_EQ(effect.Pipeline().MainProgramVariants().SelectedSet(), zelto::kFirstEffectSwitch);
    viaBare.Bind();
    bare.Draw(effect, *input.Info(), kWidth, kHeight);
    const zelto::host::Rgba8Image scoped = viaEffect.ReadRgba8(), drawnBare = viaBare.ReadRgba8();
    for (const auto& [x, y] : {std::pair{0u, 0u}, {71u, 39u}, {30u, 20u}, {5u, 33u}}) {
        const zelto::test::Rgba source = zelto::test::Texel(picture, x, y);
        const std::uint8_t* s = drawnBare.At(x, y);
        const std::uint8_t* out = scoped.At(x, y);
        for (std::size_t c = 0; c < 4; ++c) {
            const double expected = source[c] + (s[c] / 255.0 - source[c]) * source[3];
            // 8-bit: the shader's colour is read back rounded, the blend rounds once more.
            EXPECT_NEAR(out[c] / 255.0, expected, 1.5 / 255) << "(" << x << ", " << y << ") channel " << c;
        }
    }
    bare.Release();
    effect.DeInitGL();
    input.Release();
    viaEffect.Release();
    viaBare.Release();
}

// A picture read only at each pixel, where the pass has its size, is read texel for texel: the
// shader makes each texel straight itself and no copy is made. The pixels are those the copy
// gives, which it takes when inertia may move the coordinate between texels, or at another size.
TEST_F(IsfEffectGL, APictureReadOnlyAtEachPixelNeedsNoStraightCopy) {
    constexpr std::uint32_t kWidth = 64, kHeight = 48;
    zelto::IsfEffect effect(LoadTestShader("Levels Probe.fs"));
    SetNeutral(effect);
    ASSERT_TRUE(effect.Config().genericInertia) << "the framework's inertia applies to an ISF shader";
    ASSERT_EQ(effect.InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    InputTexture::Layout layout;
    layout.hardwareWidth = 80;  // the picture's part of the texture is all the shader may read
    InputTexture input = InputTexture::Create(zelto::test::MakeIsfPicture(kWidth, kHeight, 1), layout);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    auto render = [&](float inertia) {
        effect.FindParam("Inertia")->SetValue(inertia);
        target.Bind();
        EXPECT_EQ(effect.ProcessOpenGL({1, inputs, target.Framebuffer()}), ffgl::kSuccess);
        return target.ReadRgba8();
    };
    const zelto::host::Rgba8Image direct = render(0.f);
    EXPECT_EQ(effect.StraightInput(0), 0u) << "no copy: the picture itself is read";
    // A still picture gives the body no motion: inertia moves nothing, but may.
    const zelto::host::Rgba8Image copied = render(1.f);
    EXPECT_NE(effect.StraightInput(0), 0u) << "inertia may move the coordinate: the copy is read";
    EXPECT_TRUE(zelto::test::ImagesNear(copied, direct, 0, "isf_levels_copy_and_direct"));
    effect.DeInitGL();
    input.Release();
    target.Release();
}

TEST_F(IsfEffectGL, SteadyFramesAllocateNothingAndCreateNoGlObject) {
    constexpr std::uint32_t kWidth = 64, kHeight = 48;
    InputTexture input = InputTexture::Create(zelto::test::MakeIsfPicture(kWidth, kHeight, 0));
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    for (const char* file : {"Pass Probe.fs", "Feedback Probe.fs"}) {
        zelto::IsfEffect effect(LoadTestShader(file));
        ASSERT_EQ(effect.InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess) << file;
        double time = 1.0;
        auto frame = [&] {
            effect.SetTime(time += 1.0 / 60);
            target.Bind();
            return effect.ProcessOpenGL({1, inputs, target.Framebuffer()});
        };
        for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), ffgl::kSuccess) << file;  // targets made
        const std::uint64_t objects = ffglex::gl::ObjectsCreated();
        long allocations = 0;
        for (int i = 0; i < 5; ++i) {
            zelto::test::StartCountingAllocations();
            const ffgl::Value answer = frame();
            allocations += zelto::test::StopCountingAllocations();
            ASSERT_EQ(answer, ffgl::kSuccess) << file;
        }
        EXPECT_EQ(allocations, 0) << file;
        EXPECT_EQ(ffglex::gl::ObjectsCreated(), objects) << file;
        effect.DeInitGL();
    }
    input.Release();
    target.Release();
}

}  // namespace
