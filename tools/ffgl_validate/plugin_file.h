// What the plugin file is, read from its first bytes before anything loads it: a 64-bit
// library of this platform, a 64-bit Windows DLL looked at from Linux (whose file alone can be
// checked here), or why neither (a 32-bit DLL, a macOS library, not a library at all).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ffgl_validate {

enum class LibraryFormat { kElf, kPe };

struct PluginFile {
    std::optional<std::string> refusal;  // a one-line reason it cannot be validated here
    LibraryFormat format = LibraryFormat::kElf;
    bool otherPlatform = false;  // a Windows DLL on Linux: only the load group's file checks run
};

PluginFile CheckPluginFile(const std::string& path);

// The whole file, or nullopt when it cannot be read.
std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path);

}  // namespace ffgl_validate
