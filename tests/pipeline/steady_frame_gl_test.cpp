// A steady frame allocates nothing: operator new is counted in this binary while frames run
// at a steady size, with every pass of the pipeline switched on that Korvo can use.
#include <gtest/gtest.h>

#include <chrono>

#include "effects/korvo/tavo_korvo.h"
#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_objects.h"
#include "tests/support/allocation_counter.h"


namespace {

using zelto::host::DemoBackground;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;

TEST(SteadyFrameGL, AllocatesNothingAndCreatesNoGlObject) {
    zelto::host::GlContext::Shared();
    ASSERT_TRUE(ffglex::EnsureGlLoaded());
    constexpr std::uint32_t kWidth = 96, kHeight = 54;
    TAVO_Korvo korvo;
    ASSERT_EQ(korvo.InitGL({0, 0, kWidth, kHeight}), ffgl::kSuccess);
    zelto::host::Rgba8Image picture = zelto::host::MakeDemoFigure(kWidth, kHeight, 0.0, DemoBackground::kTransparent);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    const ffgl::ProcessFrame frame{1, inputs, target.Framebuffer()};

    struct Setting {
        const char* name;
        float value;
    } settings[][6] = {
        {{"Render_Scale", 0}, {"Scope", 0}, {"Motion_Mode", 0}, {"Volume_3D", 0}, {"Material", 0}, {"Debris", 0}},
        // every field pass, scaled
        {{"Render_Scale", 3}, {"Scope", 1}, {"Motion_Mode", 1}, {"Volume_3D", 1}, {"Material", 0}, {"Debris", 0}},
        // every field pass and debris ("Fragment"), whose route replaces the scaled one
        {{"Render_Scale", 3}, {"Scope", 1}, {"Motion_Mode", 1}, {"Volume_3D", 1}, {"Material", 2}, {"Debris", 1}},
    };
    double time = 1.0;
    for (const auto& setting : settings) {
        for (const Setting& s : setting) ASSERT_TRUE(korvo.FindParam(s.name)->SetValue(s.value));
        ASSERT_TRUE(korvo.FindParam("Studio_3D")->SetValue(0.5f));
        auto runFrame = [&] {
            time += 1.0 / 60;
            zelto::host::DrawDemoFigure(picture, time, DemoBackground::kTransparent);
            input.Update(picture);
            korvo.SetTime(time);
            target.Bind();
            return korvo.ProcessOpenGL(frame);
        };
        for (int i = 0; i < 3; ++i) ASSERT_EQ(runFrame(), ffgl::kSuccess);  // targets made, warm-ups done

        const std::uint64_t objects = ffglex::gl::ObjectsCreated();
        long allocations = 0;
        // Longer than the performance log's 3-second switch check, so one falls inside.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 6 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3200); ++i) {
            zelto::host::DrawDemoFigure(picture, time + 1.0 / 60, DemoBackground::kTransparent);
            input.Update(picture);
            korvo.SetTime(time += 1.0 / 60);
            target.Bind();
            zelto::test::StartCountingAllocations();
            const ffgl::Value answer = korvo.ProcessOpenGL(frame);
            allocations += zelto::test::StopCountingAllocations();
            ASSERT_EQ(answer, ffgl::kSuccess);
        }
        EXPECT_EQ(allocations, 0) << "Render_Scale " << setting[0].value << ", Material " << setting[4].value;
        EXPECT_EQ(ffglex::gl::ObjectsCreated(), objects)
            << "Render_Scale " << setting[0].value << ", Material " << setting[4].value;
    }
    korvo.DeInitGL();
    input.Release();
    target.Release();
}

}  // namespace
