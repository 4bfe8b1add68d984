// The FFGL plugin name and 4-character ID of a converted shader, derived from its file name.
// Stable: the same file name gives the same name and ID in every version of the tool.
//   Name: the file name without its extension, non-printable and non-ASCII bytes dropped, runs
//         of white space made one space, trimmed, cut to 16 characters (then trimmed again);
//         "ISF" when nothing is left.
//   ID:   FNV-1a (32 bit) of the whole file name without its extension (bytes as written),
//         written as 4 characters of "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789" (base 36, least
//         significant digit first, the hash taken modulo 36^4).
#pragma once

#include <string>
#include <string_view>

namespace zelto::isf {

constexpr std::size_t kPluginNameMaxLength = 16;
constexpr std::size_t kPluginIdLength = 4;

std::string PluginNameFromFileName(std::string_view fileName);
std::string PluginIdFromFileName(std::string_view fileName);

// Overrides: a name of 1..16 printable ASCII characters; an ID of exactly 4 printable ASCII.
bool IsValidPluginName(std::string_view name);
bool IsValidPluginId(std::string_view id);

}  // namespace zelto::isf
