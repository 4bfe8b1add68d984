/*
 * Caches a loaded plugin library and one instance per shader in a function-local static map;
 * Instance creates each on first request and later tests reuse it. TearDownTestSuite tears all of
 * them down and empties the map. SetUp makes sure the shared GL context exists before any plugin
 * call. The free functions render one frame and compare pixels in the 0–1 range.
 */
#include "tests/isf/isf_plugin_fixture.h"

#include <map>
#include <memory>
#include <optional>

#include "host/gl_context.h"

namespace zelto::test {
namespace {

// instance is optional because Instantiate may fail. The library is kept alive for as long as the
// instance.
struct LoadedPlugin {
    std::unique_ptr<host::PluginLibrary> library;
    std::optional<host::PluginInstance> instance;
};

std::map<std::string, LoadedPlugin>& Plugins() {
    static std::map<std::string, LoadedPlugin> plugins;
    return plugins;
}

}  // namespace

void IsfPluginTest::TearDownTestSuite() {
    // Each instance is deinstantiated before its library is deinitialised.
    for (auto& [name, plugin] : Plugins()) {
        if (plugin.instance) plugin.instance->Deinstantiate();
        plugin.instance.reset();
        plugin.library->Deinitialise();
    }
    Plugins().clear();
}

void IsfPluginTest::SetUp() { host::GlContext::Shared(); }

host::PluginInstance& IsfPluginTest::Instance(const std::string& shader, isf::UndefinedBuiltins reading) {
    const bool asReference = reading == isf::UndefinedBuiltins::AsReference;
    // Each reading gets its own map entry, and so its own plugin, for example "Tint Probe.fs" and
    // "Tint Probe.fs as the reference".
    LoadedPlugin& plugin = Plugins()[asReference ? shader + " as the reference" : shader];
    if (!plugin.library) {
        // For the reference reading, "Tint Probe.fs" gives the stem "Tint Probe_as_reference". For
        // the pinned reading the stem is empty.
        const std::string stem = asReference ? std::filesystem::path(shader).stem().string() + "_as_reference" : "";
        const std::filesystem::path path = MakeIsfPlugin(shader, stem, reading);
        plugin.library = host::PluginLibrary::Load(path.string());
        // Checking state on every call is what gives ExpectCleanState violations to report.
        plugin.library->SetStateChecking(true, /*checkEveryCall=*/true);
        EXPECT_EQ(plugin.library->Initialise(), ffgl::kSuccess);
        plugin.instance = host::PluginInstance::Instantiate(*plugin.library, {0, 0, kIsfPluginWidth, kIsfPluginHeight});
        EXPECT_TRUE(plugin.instance.has_value()) << shader << " did not instantiate";
        if (plugin.instance) plugin.instance->SetParameter("Inertia", 0.f);
    }
    return *plugin.instance;
}

host::PluginLibrary& IsfPluginTest::Library(const std::string& shader) {
    // Loads through the pinned reading, so the library returned is always the pinned entry's.
    Instance(shader);
    return *Plugins()[shader].library;
}

void IsfPluginTest::ExpectCleanState(const std::string& shader) {
    const auto violations = Library(shader).TakeStateViolations();
    std::string joined;
    // Puts one violation per line into the failure message.
    for (const auto& v : violations) joined += v + "\n";
    EXPECT_TRUE(violations.empty()) << joined;
}

host::Rgba8Image RenderIsfFrame(host::PluginInstance& instance, host::HostFramebuffer& target,
                                ffgl::TextureInfo** inputs, std::uint32_t count) {
    instance.SetTime(0.0);
    target.Bind();
    EXPECT_EQ(instance.ProcessFrame(inputs, count, target.Framebuffer()), ffgl::kSuccess);
    return target.ReadRgba8();
}

void ExpectPixel(const host::Rgba8Image& image, std::uint32_t x, std::uint32_t y, const Rgba& expected,
                 double tolerance, const std::string& what) {
    // Bytes are divided by 255 before comparing, so byte 128 is about 0.502.
    const std::uint8_t* p = image.At(x, y);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(p[c] / 255.0, expected[static_cast<std::size_t>(c)], tolerance)
            << what << " at (" << x << ", " << y << ") channel " << c;
}

void ExpectPixel(const host::RgbaFloatImage& image, std::uint32_t x, std::uint32_t y, const Rgba& expected,
                 double tolerance, const std::string& what) {
    // Float images already hold values in the expected scale, so they are compared directly.
    const float* p = image.At(x, y);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(p[c], expected[static_cast<std::size_t>(c)], tolerance)
            << what << " at (" << x << ", " << y << ") channel " << c;
}

}  // namespace zelto::test
