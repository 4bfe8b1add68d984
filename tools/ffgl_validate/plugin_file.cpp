#include "tools/ffgl_validate/plugin_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace ffgl_validate {
namespace {

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

constexpr std::uint16_t kMachineX64 = 0x8664;
constexpr std::uint16_t kMachineX86 = 0x014C;
constexpr std::uint16_t kMachineArm64 = 0xAA64;
constexpr std::size_t kPeOffsetField = 0x3C;

std::uint32_t ReadLittle(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

std::optional<std::string> CheckPe(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < kPeOffsetField + 4) return "a truncated DOS/PE file, not a plugin library";
    const std::uint32_t pe = ReadLittle(bytes, kPeOffsetField, 4);
    if (std::size_t{pe} + 6 > bytes.size() || std::memcmp(bytes.data() + pe, "PE\0\0", 4) != 0) {
        return "a DOS program without a PE header, not a plugin library";
    }
    const std::uint32_t machine = ReadLittle(bytes, pe + 4, 2);
    if (machine == kMachineX86) return "a 32-bit (x86) Windows DLL; FFGL hosts load 64-bit (x64) plugins";
    if (machine == kMachineArm64) return "an ARM64 Windows DLL; this validator loads x64 plugins";
    if (machine != kMachineX64) return "a Windows binary for an unknown machine type";
    if (!kWindows) return "a Windows DLL; run the Windows build of ffgl_validate on it";
    return std::nullopt;
}

std::optional<std::string> CheckElf(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 5) return "a truncated ELF file, not a plugin library";
    if (bytes[4] == 1) return "a 32-bit ELF library; FFGL hosts load 64-bit plugins";
    if (kWindows) return "a Linux (ELF) library; run the Linux build of ffgl_validate on it";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckPluginFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "cannot open the file";
    std::vector<unsigned char> bytes(4096);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "\x7f" "ELF", 4) == 0) return CheckElf(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') return CheckPe(bytes);
    if (bytes.size() >= 4 && (ReadLittle(bytes, 0, 4) == 0xFEEDFACFu || ReadLittle(bytes, 0, 4) == 0xBEBAFECAu)) {
        return "a macOS library; this validator loads " + std::string(kWindows ? "Windows DLLs" : "Linux .so plugins");
    }
    return "not a plugin library (neither an ELF shared object nor a PE DLL)";
}

}  // namespace ffgl_validate
