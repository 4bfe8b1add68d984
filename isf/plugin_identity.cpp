#include "isf/plugin_identity.h"

#include <cstdint>

namespace zelto::isf {
namespace {

constexpr std::string_view kIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string_view Stem(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const std::size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
    return fileName;
}

bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7e; }

void TrimTrailingSpace(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

}  // namespace

std::string PluginNameFromFileName(std::string_view fileName) {
    std::string name;
    bool pendingSpace = false;
    for (char c : Stem(fileName)) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            pendingSpace = !name.empty();
            continue;
        }
        if (!IsPrintableAscii(c)) continue;
        if (pendingSpace) name += ' ';
        pendingSpace = false;
        name += c;
    }
    if (name.size() > kPluginNameMaxLength) name.resize(kPluginNameMaxLength);
    TrimTrailingSpace(name);
    return name.empty() ? std::string("ISF") : name;
}

std::string PluginIdFromFileName(std::string_view fileName) {
    std::uint32_t hash = 2166136261u;  // FNV-1a offset basis
    for (char c : Stem(fileName)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;  // FNV prime
    }
    std::string id;
    for (std::size_t i = 0; i < kPluginIdLength; ++i) {
        id += kIdAlphabet[hash % kIdAlphabet.size()];
        hash /= static_cast<std::uint32_t>(kIdAlphabet.size());
    }
    return id;
}

bool IsValidPluginName(std::string_view name) {
    if (name.empty() || name.size() > kPluginNameMaxLength) return false;
    for (char c : name) {
        if (!IsPrintableAscii(c)) return false;
    }
    return true;
}

bool IsValidPluginId(std::string_view id) {
    if (id.size() != kPluginIdLength) return false;
    for (char c : id) {
        if (!IsPrintableAscii(c)) return false;
    }
    return true;
}

}  // namespace zelto::isf
