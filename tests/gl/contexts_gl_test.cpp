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
#include "tests/support/image_compare.h"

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

// Sets (or, with null, removes) a variable of the process environment that a library reads
// when it loads.
void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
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
        EXPECT_TRUE(zelto::test::ImagesNear(outputB, outputA, 1, "second context"));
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
    EXPECT_TRUE(zelto::test::ImagesNear(a.Render(), outputA, 2, "later frame"));
    a.Release();
    EXPECT_EQ(CountGlObjects().programs, 0);
    EXPECT_GL_STATE_CLEAN(*library);
    second.reset();  // a host closing its second window
}

// Pass timing keeps its timer queries per context: an instance on a second context, or on a
// context made after the first one's instances were released, times its frames with queries of
// its own context and leaves no GL error for the host. The last instance on a context deletes
// that context's queries.
TEST_F(Contexts, PassTimingOnTwoContextsLeavesNoErrorAndNoQueries) {
    // Read by the plugin when the library loads; no other test of this binary holds it loaded.
    SetEnvironment("FX_PASS_TIMES", "1");
    GlContext& first = GlContext::Shared();
    auto library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    SetEnvironment("FX_PASS_TIMES", nullptr);
    library->SetStateChecking(true, /*checkEveryCall=*/true);  // glGetError after every call

    const GlObjectCount baseline = CountGlObjects();
    Slot a(*library);
    ASSERT_TRUE(a.instance);
    a.Render();
    EXPECT_GT(CountGlObjects().queries, baseline.queries) << "the first context's queries in use";

    std::unique_ptr<GlContext> second = GlContext::Create();
    {
        Slot b(*library);
        ASSERT_TRUE(b.instance);
        for (int frame = 0; frame < 3; ++frame) b.Render();
        b.Release();
        EXPECT_EQ(CountGlObjects(), GlObjectCount{}) << "no query left on the second context: "
                                                    << CountGlObjects().ToString();
    }
    first.MakeCurrent();
    second.reset();
    a.Render();
    a.Release();
    EXPECT_EQ(CountGlObjects(), baseline) << CountGlObjects().ToString();
    // A context made after the first one's instances are gone times its frames as well.
    std::unique_ptr<GlContext> third = GlContext::Create();
    {
        Slot c(*library);
        ASSERT_TRUE(c.instance);
        c.Render();
        c.Release();
    }
    first.MakeCurrent();
    third.reset();
    EXPECT_GL_STATE_CLEAN(*library);
}

}  // namespace
