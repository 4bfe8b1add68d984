// The payload a converted plugin carries: its name, ID and shader bundle, appended to a copy of
// the prebuilt ISF-host module (a .so or .dll; both loaders ignore bytes past the image).
//
// Layout at the end of the file (integers little-endian):
//   body   : u32 format version (1 or 2), then strings, each u32 length + bytes:
//            plugin name, plugin ID, fragment file name, fragment text, vertex file name,
//            vertex text, u32 image count, then per image its name and bytes; format 2 then
//            has a u32 of options (bit 0: undefined built-ins as the reference renderer reads them)
//   footer : u64 body size, u32 CRC-32 (IEEE) of the body, 8 bytes "ZISFPAY1"
// A reader checks the magic, the size against the file, the CRC, every length against what
// remains, and the name/ID rules, and never reads past its input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "isf/error.h"
#include "isf/reader.h"

namespace zelto::isf {

constexpr std::string_view kPayloadMagic = "ZISFPAY1";
constexpr std::size_t kPayloadFooterSize = 8 + 4 + 8;
constexpr std::uint64_t kPayloadMaxBodySize = 256ull << 20;

struct Payload {
    std::string pluginName;
    std::string pluginId;
    ShaderBundle bundle;
};

// The footer that closes a body (its size, CRC-32 and the magic).
std::string PayloadFooter(std::string_view body);

// The bytes to append to the module (body + footer).
std::string EncodePayload(const Payload& payload);

// Reads the payload at the end of `fileBytes` (a whole module, or any tail of it that holds the
// whole payload). error.file is left empty for the caller to name the module.
std::optional<Payload> DecodePayload(std::string_view fileBytes, Error& error);

// Reads only the payload's bytes from the end of a module file.
std::optional<Payload> ReadPayloadFromFile(const std::filesystem::path& modulePath, Error& error);

// Copies the module and appends the payload; writes to a temporary file beside `outputPath`
// and renames it, so a failure leaves nothing behind.
bool WritePluginWithPayload(const std::filesystem::path& hostModulePath, const Payload& payload,
                            const std::filesystem::path& outputPath, Error& error);

}  // namespace zelto::isf
