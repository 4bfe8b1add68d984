// Hosts unload a plugin and load it again when they rescan their plugin folders. Whatever the
// plugin keeps for the whole process (description, parameter prototype, program registry,
// shared target pool, diagnostics switches) must go with the library: under LeakSanitizer
// (the sanitizer build, tools/test-sanitizers.sh) anything left is reported here, because its
// last pointer was in the library's unmapped memory.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tests/support/gl_test.h"
#include "tests/support/sanitizers.h"

#if defined(ZELTO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;
using zelto::host::Rgba8Image;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;
// The "Render_Scale" option "50%": the frame renders through a target of the shared pool.
constexpr float kRenderScaleHalf = 3.0f;

bool LibraryIsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// One host session with the library: load, initialise, an instance that renders one frame at
// half scale, release, deinitialise (or not: not every host does), unload.
void RunSession(bool deinitialise) {
    std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(ZELTO_PLUGIN_PATH);
    ASSERT_EQ(library->Initialise(), ffgl::kSuccess);
    Rgba8Image picture(kWidth, kHeight);
    for (std::uint8_t& value : picture.pixels) value = 128;
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    auto instance = PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight});
    ASSERT_TRUE(instance) << "instantiation failed";
    EXPECT_EQ(instance->SetParameter("Render_Scale", kRenderScaleHalf), ffgl::kSuccess);
    EXPECT_EQ(instance->ParameterDisplayText(*library->FindParameter("Render_Scale")), "50%");
    EXPECT_EQ(instance->RenderFrame(HostClock{}, target, input.Info()), ffgl::kSuccess);
    EXPECT_EQ(instance->Deinstantiate(), ffgl::kSuccess);
    input.Release();
    target.Release();
    if (deinitialise) {
        EXPECT_EQ(library->Deinitialise(), ffgl::kSuccess);
    }
    EXPECT_EQ(library->TakeStateViolations(), std::vector<std::string>{});
}

class Reload : public zelto::test::GlTest {};

TEST_F(Reload, UnloadingLeavesNothingBehind) {
    for (const bool deinitialise : {true, false}) {
        SCOPED_TRACE(deinitialise ? "deinitialised before unloading" : "unloaded without deinitialising");
        RunSession(deinitialise);
        if (HasFatalFailure()) return;
        // Otherwise the leak check below would prove nothing.
        ASSERT_FALSE(LibraryIsLoaded(ZELTO_PLUGIN_PATH)) << "the library stayed mapped after unloading";
    }
#if defined(ZELTO_ADDRESS_SANITIZER)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0)
        << "memory the unloaded plugin allocated is still held (the report above names it)";
#endif
}

}  // namespace
