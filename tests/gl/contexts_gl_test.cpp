// Two GL contexts in one process, as a host with two output windows has them: the program
// registry and the shared target pool are keyed by the current context (EGL here, WGL on
// Windows), so an instance on a second context builds programs and targets of its own there,
// and releasing it leaves the first context's instance untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/gl_context.h"
#include "host/gl_object_count.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tests/support/gl_test.h"

namespace {

using zelto::host::CountGlObjects;
using zelto::host::GlContext;
using zelto::host::GlObjectCount;
using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;
using zelto::host::Rgba8Image;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

Rgba8Image MakePicture() {
    Rgba8Image picture(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[3] = static_cast<std::uint8_t>(160 + x);
            p[0] = static_cast<std::uint8_t>(x * 2);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>(100);
        }
    return picture;
}

// One instance with its input and output on the context current at construction.
struct Slot {
    explicit Slot(PluginLibrary& library)
        : input(InputTexture::Create(MakePicture())), target(HostFramebuffer::Create(kWidth, kHeight)) {
        auto made = PluginInstance::Instantiate(library, {0, 0, kWidth, kHeight});
        if (made) instance = std::make_unique<PluginInstance>(std::move(*made));
    }
    // Speed 0 keeps the picture independent of the wall clock; Render_Scale option 3 (50%)
    // renders through a scaled target from the shared pool.
    Rgba8Image Render() {
        instance->SetParameter("Speed", 0.f);
        instance->SetParameter("Render_Scale", 3.f);
        EXPECT_EQ(instance->RenderFrame(HostClock{}, target, input.Info()), ffgl::kSuccess);
        return target.ReadRgba8();
    }
    void Release() {
        EXPECT_EQ(instance->Deinstantiate(), ffgl::kSuccess);
        input.Release();
        target.Release();
    }

    InputTexture input;
    HostFramebuffer target;
    std::unique_ptr<PluginInstance> instance;
};

int LargestDifference(const Rgba8Image& a, const Rgba8Image& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int{a.pixels[i]} - int{b.pixels[i]}));
    return largest;
}

class Contexts : public zelto::test::GlTest {};

TEST_F(Contexts, EachContextGetsItsOwnProgramsAndTargets) {
    GlContext& first = GlContext::Shared();
    auto library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    library->SetStateChecking(true, true);

    Slot a(*library);
    ASSERT_TRUE(a.instance);
    const Rgba8Image outputA = a.Render();
    const GlObjectCount onFirst = CountGlObjects();
    ASSERT_GT(onFirst.programs, 0);

    std::unique_ptr<GlContext> second = GlContext::Create();
    EXPECT_EQ(CountGlObjects(), GlObjectCount{}) << "a fresh context starts empty";
    {
        Slot b(*library);
        ASSERT_TRUE(b.instance);
        const Rgba8Image outputB = b.Render();
        EXPECT_EQ(CountGlObjects().programs, onFirst.programs) << "every program built again here";
        // The same driver runs the same programs on the same picture.
        EXPECT_LE(LargestDifference(outputA, outputB), 1);
        EXPECT_GT(outputB.At(kWidth / 2, kHeight / 2)[3], 0) << "the second context drew the effect";
        b.Release();
        EXPECT_EQ(CountGlObjects(), GlObjectCount{}) << CountGlObjects().ToString();
    }
    const auto violations = library->TakeStateViolations();
    EXPECT_TRUE(violations.empty()) << zelto::host::JoinViolations(violations);

    // The first context's instance still owns working programs and its pool target.
    first.MakeCurrent();
    EXPECT_EQ(CountGlObjects(), onFirst) << CountGlObjects().ToString();
    // A later frame of a still picture: the temporal passes settle within 8-bit rounding.
    EXPECT_LE(LargestDifference(outputA, a.Render()), 2);
    a.Release();
    EXPECT_EQ(CountGlObjects().programs, 0);
    EXPECT_GL_STATE_CLEAN(*library);
    second.reset();  // a host closing its second window
}

}  // namespace
