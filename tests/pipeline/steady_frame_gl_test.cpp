// A steady frame allocates nothing: operator new is counted in this binary while frames run
// at a steady size, with every pass of the pipeline switched on that Korvo can use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "effects/korvo/tavo_korvo.h"
#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_objects.h"
#include "tests/support/sanitizers.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

#if defined(ZELTO_ADDRESS_SANITIZER)
// Under AddressSanitizer the forms of new and delete not replaced above (arrays, aligned) are
// the sanitizer's, and the GL driver's C++ code mixes them with these; the blocks all come from
// malloc either way, so only the sanitizer's check of matching pairs is switched off.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "alloc_dealloc_mismatch=0"; }
#endif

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
    } settings[][4] = {
        {{"Render_Scale", 0}, {"Scope", 0}, {"Motion_Mode", 0}, {"Volume_3D", 0}},
        {{"Render_Scale", 3}, {"Scope", 1}, {"Motion_Mode", 1}, {"Volume_3D", 1}},  // every field pass, scaled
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
        gAllocations = 0;
        // Longer than the performance log's 3-second switch check, so one falls inside.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 6 || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3200); ++i) {
            zelto::host::DrawDemoFigure(picture, time + 1.0 / 60, DemoBackground::kTransparent);
            input.Update(picture);
            korvo.SetTime(time += 1.0 / 60);
            target.Bind();
            gCounting = true;
            const ffgl::Value answer = korvo.ProcessOpenGL(frame);
            gCounting = false;
            ASSERT_EQ(answer, ffgl::kSuccess);
        }
        EXPECT_EQ(gAllocations.load(), 0) << "Render_Scale " << setting[0].value;
        EXPECT_EQ(ffglex::gl::ObjectsCreated(), objects) << "Render_Scale " << setting[0].value;
    }
    korvo.DeInitGL();
    input.Release();
    target.Release();
}

}  // namespace
