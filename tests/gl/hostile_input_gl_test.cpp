// The plugin driven as a careless host drives it: every parameter at absurd values with an
// input that is not a valid premultiplied picture, and output viewports of extreme aspect.
// The output is read from a half-float host target, where a negative or too-large value shows
// (an 8-bit target would clamp it away).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tests/support/gl_test.h"

namespace {

using ffgl::kSuccess;
using zelto::host::GlContext;
using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PixelFormat;
using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;
using zelto::host::RgbaFloatImage;

// Wide and short, so the analysis fields (480 columns at the output's aspect) stay small.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 16;

// Mostly a valid opaque gradient, with a band whose colour exceeds its alpha and a band whose
// alpha exceeds 1: neither is a premultiplied colour, and hosts do send such pictures.
RgbaFloatImage InvalidPicture(std::uint32_t width, std::uint32_t height) {
    RgbaFloatImage picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            float* p = picture.At(x, y);
            const float fx = (x + 0.5f) / static_cast<float>(width);
            const float fy = (y + 0.5f) / static_cast<float>(height);
            p[0] = fx;
            p[1] = fy;
            p[2] = 0.5f * (1.f - fx);
            p[3] = 1.f;
            if (x % 10 < 3) {  // colour above alpha
                p[0] = 0.9f;
                p[1] = 0.8f;
                p[3] = 0.3f;
            } else if (x % 10 == 5) {  // alpha above 1
                p[3] = 1.5f;
            }
        }
    return picture;
}

// The first pixel that is not a valid premultiplied colour, described; empty when all are.
std::string FirstInvalidPixel(const RgbaFloatImage& image) {
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const float* p = image.At(x, y);
            bool valid = std::isfinite(p[3]) && p[3] >= 0.f && p[3] <= 1.f;
            for (int c = 0; c < 3; ++c) valid = valid && std::isfinite(p[c]) && p[c] >= 0.f && p[c] <= p[3];
            if (!valid)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") = (" + std::to_string(p[0]) +
                       ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")";
        }
    return {};
}

class HostileInputGL : public zelto::test::GlTest {
protected:
    static void SetUpTestSuite() {
        GlContext::Shared();
        library_ = PluginLibrary::Load(ZELTO_PLUGIN_PATH).release();
        library_->SetStateChecking(true, /*checkEveryCall=*/true);
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    void TearDown() override { EXPECT_GL_STATE_CLEAN(*library_); }

    static std::unique_ptr<PluginInstance> Instantiate(const ffgl::Viewport& viewport) {
        auto made = PluginInstance::Instantiate(*library_, viewport);
        return made ? std::make_unique<PluginInstance>(std::move(*made)) : nullptr;
    }
    static void ResetToDefaults(PluginInstance& instance) {
        for (std::uint32_t i = 0; i < library_->ParameterCount(); ++i)
            instance.SetParameter(i, library_->ParameterDefaultFloat(i));
    }

    static PluginLibrary* library_;
};

PluginLibrary* HostileInputGL::library_ = nullptr;

TEST_F(HostileInputGL, EveryParameterAtAbsurdValuesStillGivesValidPremultipliedColour) {
    auto instance = Instantiate({0, 0, kWidth, kHeight});
    ASSERT_NE(instance, nullptr);
    InputTexture input = InputTexture::Create(InvalidPicture(kWidth, kHeight), PixelFormat::kRgba16F, {});
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight, PixelFormat::kRgba16F);

    const std::uint32_t count = library_->ParameterCount();
    ASSERT_GT(count, 0u);
    double time = 0.0;
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::string name = library_->ParameterName(index).value_or("?");
        const auto range = library_->Range(index);
        ASSERT_TRUE(range) << name;
        const std::vector<float> values = {-1e30f, -1.f, range->min, range->max, 2.f * range->max, 1e30f};
        for (const float value : values) {
            // The motion reveal on and fully engaged is where the blend used to leave the
            // premultiplied range; then the control under test overrides its share.
            ResetToDefaults(*instance);
            instance->SetParameter("Motion_Mode", 1.f);
            instance->SetParameter("Motion", 1.f);
            instance->SetParameter(index, value);
            // One frame per case; the temporal passes carry each case's colour into the next.
            time += 1.0 / 30.0;
            ASSERT_EQ(instance->RenderFrame(HostClock{time}, target, input.Info()), kSuccess)
                << name << " = " << value;
            const std::string invalid = FirstInvalidPixel(target.ReadRgbaFloat());
            EXPECT_TRUE(invalid.empty()) << name << " = " << value << ": " << invalid;
        }
    }
    EXPECT_EQ(instance->Deinstantiate(), kSuccess);
    input.Release();
    target.Release();
}

// LED columns and strips: the analysis field stays within what GL can allocate, so every frame
// succeeds, and the effect's copies show (the output differs from the input somewhere).
TEST_F(HostileInputGL, TallAndNarrowOutputsRenderTheEffect) {
    struct Case {
        std::uint32_t declaredWidth, declaredHeight;  // what the host declares
        std::uint32_t width, height;                  // the framebuffer it renders into
    };
    const Case cases[] = {
        {16, 1080, 16, 1080},
        {1, 120, 1, 120},
        {3, 100000, 3, 4096},  // declared taller than any texture; the host draws a part of it
        {4096, 16, 4096, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.declaredWidth) + "x" + std::to_string(c.declaredHeight));
        auto instance = Instantiate({0, 0, c.declaredWidth, c.declaredHeight});
        ASSERT_NE(instance, nullptr);
        RgbaFloatImage picture(c.width, c.height);
        for (std::uint32_t y = 0; y < c.height; ++y)
            for (std::uint32_t x = 0; x < c.width; ++x) {
                float* p = picture.At(x, y);
                const bool stripe = ((x / 4) + (y / 4)) % 2 == 0;
                p[0] = stripe ? 1.f : 0.f;
                p[1] = static_cast<float>(y % 64) / 63.f;
                p[2] = static_cast<float>(x % 64) / 63.f;
                p[3] = 1.f;
            }
        InputTexture input = InputTexture::Create(picture, PixelFormat::kRgba16F, {});
        HostFramebuffer target = HostFramebuffer::Create(c.width, c.height, PixelFormat::kRgba16F);
        instance->SetParameter("Copies", 7.f);
        instance->SetParameter("Offset", 0.3f);
        instance->SetParameter("Angle", 45.f);
        instance->SetParameter("Mix", 1.f);
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_EQ(instance->RenderFrame(HostClock{frame / 30.0}, target, input.Info()), kSuccess);
        const RgbaFloatImage output = target.ReadRgbaFloat();
        EXPECT_TRUE(FirstInvalidPixel(output).empty()) << FirstInvalidPixel(output);
        float largest = 0.f;
        for (std::size_t i = 0; i < output.pixels.size(); ++i)
            largest = std::max(largest, std::abs(output.pixels[i] - picture.pixels[i]));
        EXPECT_GT(largest, 0.05f) << "the output is the input: no effect drawn";
        EXPECT_EQ(instance->Deinstantiate(), kSuccess);
        input.Release();
        target.Release();
    }
}

}  // namespace
