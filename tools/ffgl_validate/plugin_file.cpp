/*
 * Sorts a plugin file by its first bytes before anything loads it: ELF, PE, the two magic values
 * refused as macOS libraries, or anything else. CheckPluginFile reads at most 4096 bytes and
 * dispatches on the leading magic to CheckElf or CheckPe. Those give either a refusal with a
 * one-line reason or the format to load. ReadWholeFile is separate and returns the full contents.
 */
#include "tools/ffgl_validate/plugin_file.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/ffgl_validate/byte_view.h"
#include "tools/ffgl_validate/pe_image.h"

namespace ffgl_validate {
namespace {

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// COFF machine values refused with their own reasons; x64 comes from pe_image.h.
constexpr std::uint16_t kMachineX86 = 0x014C;
constexpr std::uint16_t kMachineArm64 = 0xAA64;
constexpr std::size_t kPeOffsetField = 0x3C;

// Only `refusal` matters in a refused result; format keeps its default.
PluginFile Refused(std::string reason) {
    PluginFile file;
    file.refusal = std::move(reason);
    return file;
}

PluginFile CheckPe(const std::vector<unsigned char>& bytes) {
    const ByteView view(bytes);
    // A PE signature offset outside the first 4096 bytes counts as truncated here too, since only
    // that much is read.
    if (!view.Has(kPeOffsetField, 4)) return Refused("a truncated DOS/PE file, not a plugin library");
    const std::uint32_t pe = *view.Read<std::uint32_t>(kPeOffsetField);
    // Six bytes cover the signature and the machine field read next.
    if (!view.Has(pe, 6) || std::memcmp(bytes.data() + pe, "PE\0\0", 4) != 0) {
        return Refused("a DOS program without a PE header, not a plugin library");
    }
    const std::uint16_t machine = *view.Read<std::uint16_t>(pe + 4);
    if (machine == kMachineX86) return Refused("a 32-bit (x86) Windows DLL; FFGL hosts load 64-bit (x64) plugins");
    if (machine == kMachineArm64) return Refused("an ARM64 Windows DLL; this validator loads x64 plugins");
    if (machine != kPeMachineX64) return Refused("a Windows binary for an unknown machine type");
    PluginFile file;
    file.format = LibraryFormat::kPe;
    // A Windows x64 DLL is accepted off Windows, marked as another platform rather than refused.
    file.otherPlatform = !kWindows;
    return file;
}

PluginFile CheckElf(const std::vector<unsigned char>& bytes) {
    // Byte 4 is the ELF class, where 1 means 32-bit.
    if (bytes.size() < 5) return Refused("a truncated ELF file, not a plugin library");
    if (bytes[4] == 1) return Refused("a 32-bit ELF library; FFGL hosts load 64-bit plugins");
    if (kWindows) return Refused("a Linux (ELF) library; run the Linux build of ffgl_validate on it");
    // The default PluginFile is an accepted ELF file.
    return PluginFile{};
}

}  // namespace

PluginFile CheckPluginFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Refused("cannot open the file");
    // A shorter file leaves the stream failed, but gcount still gives the bytes read and the
    // resize trims to them.
    std::vector<unsigned char> bytes(4096);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    const ByteView view(bytes);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "\x7f" "ELF", 4) == 0) return CheckElf(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') return CheckPe(bytes);
    const auto magic = view.Read<std::uint32_t>(0);
    if (magic && (*magic == 0xFEEDFACFu || *magic == 0xBEBAFECAu)) {
        return Refused("a macOS library; this validator loads " + std::string(kWindows ? "Windows DLLs" : "Linux .so plugins"));
    }
    return Refused("not a plugin library (neither an ELF shared object nor a PE DLL)");
}

std::optional<std::vector<unsigned char>> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Reading to end of file is expected; only bad(), an I/O error, gives nullopt.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace ffgl_validate
