// What the plugin file is, read from its first bytes before anything loads it: a 64-bit
// library of this platform, or why not (a 32-bit DLL, a library of another platform, not a
// library at all).
#pragma once

#include <optional>
#include <string>

namespace ffgl_validate {

// Nullopt when the file looks loadable here; otherwise a one-line reason.
std::optional<std::string> CheckPluginFile(const std::string& path);

}  // namespace ffgl_validate
