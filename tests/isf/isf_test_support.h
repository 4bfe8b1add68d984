// Test support for ISF: plugins made from the test shaders (tests/isf/shaders) with the same
// payload writer zelto_isf uses, the test pictures, and CPU colour helpers.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "host/image.h"
#include "isf/document.h"

namespace zelto::test {

using Rgba = std::array<double, 4>;

// ".so", or ".dll" on Windows.
extern const char* const kIsfPluginExtension;

// The test shader's path.
std::filesystem::path IsfTestShader(const std::string& fileName);

// Writes a plugin for the test shader into a folder of the test output and answers its path:
// FILE_STEM plus the platform's extension, by default the shader's name with '_' for spaces.
// Fails the test (ADD_FAILURE) and answers an empty path when the shader is refused or the file
// cannot be written (Windows refuses to replace a module that is loaded).
std::filesystem::path MakeIsfPlugin(const std::string& shaderFileName, const std::string& fileStem = {},
                                    isf::UndefinedBuiltins reading = isf::UndefinedBuiltins::Pinned);

// A smooth premultiplied picture with partial alpha (0.35..0.95) that differs per seed.
host::Rgba8Image MakeIsfPicture(std::uint32_t width, std::uint32_t height, int seed);

// The premultiplied texel as 0..1 values.
Rgba Texel(const host::Rgba8Image& picture, std::uint32_t x, std::uint32_t y);
// Straight colour of a premultiplied one (black where alpha is 0).
Rgba Straight(const Rgba& premultiplied);
// A straight colour clamped to 0..1 and premultiplied, as an ISF shader's output reaches the host.
Rgba Premultiplied(const Rgba& straight);

}  // namespace zelto::test
