// A fixture for GL tests of ISF test shaders made into plugins: one plugin and one instance per
// shader, loaded once for the whole test binary (llvmpipe compiles slowly), at kIsfPluginWidth
// x kIsfPluginHeight with the framework's controls neutral; and pixel checks against references.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/host_framebuffer.h"
#include "host/image.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tests/isf/isf_test_support.h"

namespace zelto::test {

constexpr std::uint32_t kIsfPluginWidth = 64;
constexpr std::uint32_t kIsfPluginHeight = 48;

class IsfPluginTest : public testing::Test {
protected:
    static void TearDownTestSuite();
    void SetUp() override;

    // The instance of the shader's plugin, "Inertia" 0 (the other neutral values are defaults);
    // `reading`: a plugin of its own whose undefined built-ins read as the reference renderer's.
    static host::PluginInstance& Instance(const std::string& shader,
                                          isf::UndefinedBuiltins reading = isf::UndefinedBuiltins::Pinned);
    static host::PluginLibrary& Library(const std::string& shader);
    // No GL state left changed by any call into the shader's plugin so far.
    static void ExpectCleanState(const std::string& shader);
};

// One frame at time 0 into `target`, read back (the frame must succeed).
host::Rgba8Image RenderIsfFrame(host::PluginInstance& instance, host::HostFramebuffer& target,
                                ffgl::TextureInfo** inputs, std::uint32_t count);

void ExpectPixel(const host::Rgba8Image& image, std::uint32_t x, std::uint32_t y, const Rgba& expected,
                 double tolerance, const std::string& what);
void ExpectPixel(const host::RgbaFloatImage& image, std::uint32_t x, std::uint32_t y, const Rgba& expected,
                 double tolerance, const std::string& what);

}  // namespace zelto::test
