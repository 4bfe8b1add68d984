// What a Windows DLL's headers say about loading it, read from the file (no Windows needed):
// its machine, whether it is a DLL, the names it exports and the DLLs it imports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffgl_validate {

constexpr std::uint16_t kPeMachineX64 = 0x8664;

struct PeImage {
    std::uint16_t machine = 0;
    bool dll = false;  // IMAGE_FILE_DLL
    std::vector<std::string> exports;       // by name
    std::vector<std::string> imports;       // DLL names as the file writes them
    std::vector<std::string> delayImports;  // loaded at their first use
};

// Nullopt with `error` set when the bytes are not a PE image this reader understands.
std::optional<PeImage> ReadPeImage(const std::vector<unsigned char>& bytes, std::string& error);

}  // namespace ffgl_validate
