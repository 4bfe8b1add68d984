/*
 * Builds the inputs that ISF tests share: plugins made from test shaders, premultiplied test
 * pictures, and colour conversions for checking results on the CPU. MakeIsfPlugin reads a test
 * shader's files, wraps them in a Payload whose name and id come from the shader's file name, and
 * writes a plugin from the host at ZELTO_ISF_HOST_PATH into test_output/isf_plugins.
 * MakeIsfPicture fills an 8-bit picture with premultiplied colour. Texel, Straight and
 * Premultiplied turn its texels into 0..1 colours so that expected shader output can be worked out
 * and compared.
 */
#include "tests/isf/isf_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "isf/payload.h"
#include "isf/plugin_identity.h"
#include "isf/reader.h"

namespace zelto::test {

#if defined(_WIN32)
const char* const kIsfPluginExtension = ".dll";
#else
const char* const kIsfPluginExtension = ".so";
#endif

std::filesystem::path IsfTestShader(const std::string& fileName) {
    return std::filesystem::path(ZELTO_ISF_TEST_SHADERS) / fileName;
}

std::filesystem::path MakeIsfPlugin(const std::string& shaderFileName, const std::string& fileStem,
                                    isf::UndefinedBuiltins reading) {
    isf::Error error;
    // On refusal the test is failed non-fatally and an empty path answered, so callers must check
    // the path before using it.
    const std::optional<isf::ShaderBundle> bundle = isf::ReadShaderFiles(IsfTestShader(shaderFileName), error);
    if (!bundle) {
        ADD_FAILURE() << error.OneLine();
        return {};
    }
    isf::Payload payload;
    const std::string stem = std::filesystem::path(shaderFileName).stem().string();
    payload.pluginName = isf::PluginNameFromFileName(shaderFileName);
    payload.pluginId = isf::PluginIdFromFileName(shaderFileName);
    payload.bundle = *bundle;
    // The bundle is copied into the payload and only then given the caller's choice of
    // undefinedBuiltins.
    payload.bundle.undefinedBuiltins = reading;
    const std::filesystem::path folder = std::filesystem::path("test_output") / "isf_plugins";
    // The folder is relative to the working directory, and create_directories leaves it as it is
    // when it already exists.
    std::filesystem::create_directories(folder);
    // For example "Cross Fade.fs" with no fileStem gives "Cross_Fade.so" on Linux.
    std::string fileName = fileStem.empty() ? stem : fileStem;
    std::replace(fileName.begin(), fileName.end(), ' ', '_');
    const std::filesystem::path output = std::filesystem::absolute(folder / (fileName + kIsfPluginExtension));
    if (!isf::WritePluginWithPayload(ZELTO_ISF_HOST_PATH, payload, output, error)) {
        ADD_FAILURE() << error.OneLine();
        return {};
    }
    return output;
}

host::Rgba8Image MakeIsfPicture(std::uint32_t width, std::uint32_t height, int seed) {
    host::Rgba8Image picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Samples are taken at pixel centres, so fx and fy lie strictly between 0 and 1.
            const double fx = (x + 0.5) / width, fy = (y + 0.5) / height;
            // Alpha runs from 0.35 to 0.95, along x for even seeds and down y for odd ones; with
            // width 4 and x 0, fx is 0.125 and a is 0.425.
            const double a = 0.35 + 0.6 * (seed % 2 == 0 ? fx : 1.0 - fy);
            const double straight[3] = {fx, seed % 2 == 0 ? fy : 1.0 - fx, 0.5 + 0.4 * std::sin(5.0 * fx + 3.0 * fy + seed)};
            std::uint8_t* p = picture.At(x, y);
            // Each channel is multiplied by alpha before rounding, so the picture is stored
            // premultiplied.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(straight[c] * a * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    return picture;
}

Rgba Texel(const host::Rgba8Image& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = picture.At(x, y);
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

Rgba Straight(const Rgba& premultiplied) {
    const double a = premultiplied[3];
    // Zero or negative alpha answers transparent black instead of dividing by zero.
    if (a <= 0.0) return {0.0, 0.0, 0.0, 0.0};
    return {premultiplied[0] / a, premultiplied[1] / a, premultiplied[2] / a, a};
}

Rgba Premultiplied(const Rgba& straight) {
    Rgba out;
    // All four channels are clamped before the multiply, so the clamped alpha is the one applied:
    // {1.2, 0.5, 0, 0.5} gives {0.5, 0.25, 0, 0.5}.
    for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(c)] = std::clamp(straight[static_cast<std::size_t>(c)], 0.0, 1.0);
    for (int c = 0; c < 3; ++c) out[static_cast<std::size_t>(c)] *= out[3];
    return out;
}

}  // namespace zelto::test
