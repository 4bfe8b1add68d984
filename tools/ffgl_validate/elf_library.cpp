/*
 * Reads a 64-bit little-endian ELF image from memory and extracts what matters for loading it as a
 * shared library. ReadElfLibrary checks the identification bytes and reads every section header
 * into a SectionHeader. It then walks the headers once. Dynamic sections give the needed libraries
 * and search paths, and dynamic symbol tables give the exports and undefined names. Both name
 * their strings by an offset into the section that their link field points at, which the local
 * text lambda resolves.
 */
#include "tools/ffgl_validate/elf_library.h"

#include <sstream>

#include "tools/ffgl_validate/byte_view.h"

namespace ffgl_validate {
namespace {

constexpr std::uint16_t kSharedObject = 3;  // ET_DYN
constexpr std::uint32_t kDynamicSection = 6;  // SHT_DYNAMIC
constexpr std::uint32_t kDynamicSymbols = 11;  // SHT_DYNSYM
constexpr std::uint64_t kSectionHeaderBytes = 64;
constexpr std::uint64_t kDynamicEntryBytes = 16;
constexpr std::uint64_t kSymbolBytes = 24;
constexpr std::uint64_t kNeeded = 1, kRpath = 15, kRunpath = 29;
constexpr unsigned kGlobal = 1, kWeak = 2;
constexpr unsigned kHidden = 2, kInternal = 1;
// Caps each dynamic or symbol table walk at 2^20 (1,048,576) entries, whatever size the section
// header claims.
constexpr std::uint64_t kMostEntries = 1u << 20;

struct SectionHeader {
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

// Splits a colon-separated search list and drops empty parts: "a::b:" gives {"a", "b"}.
std::vector<std::string> SplitPath(const std::string& list) {
    std::vector<std::string> parts;
    std::stringstream stream(list);
    for (std::string part; std::getline(stream, part, ':');) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

}  // namespace

std::optional<ElfLibrary> ReadElfLibrary(const std::vector<unsigned char>& data, std::string& error) {
    const ByteView bytes(data);
    // Requiring 64 bytes, the size of an ELF64 file header, keeps the unchecked reads at offsets
    // 16, 40 and 60 below in range. Byte 4 is the class (2 means 64-bit) and byte 5 the data
    // encoding (1 means little-endian).
    if (data.size() < 64 || std::memcmp(data.data(), "\x7f" "ELF", 4) != 0 || data[4] != 2 || data[5] != 1) {
        error = "not a 64-bit little-endian ELF file";
        return std::nullopt;
    }
    ElfLibrary library;
    library.shared = *bytes.Read<std::uint16_t>(16) == kSharedObject;
    // In the ELF64 header, offsets 16, 40 and 60 hold the file type, the file offset of the
    // section table and the number of section headers.
    const std::uint64_t tableAt = *bytes.Read<std::uint64_t>(40);
    const std::uint16_t count = *bytes.Read<std::uint16_t>(60);
    std::vector<SectionHeader> sections;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = tableAt + i * kSectionHeaderBytes;
        if (!bytes.Has(at, kSectionHeaderBytes)) {
            error = "a truncated ELF section table";
            return std::nullopt;
        }
        // Within each 64-byte header, the type is at +4, the file offset at +24, the size at +32
        // and the link at +40.
        sections.push_back({*bytes.Read<std::uint32_t>(at + 4), *bytes.Read<std::uint64_t>(at + 24),
                            *bytes.Read<std::uint64_t>(at + 32), *bytes.Read<std::uint32_t>(at + 40)});
    }
    if (sections.empty()) {
        error = "no ELF section table";
        return std::nullopt;
    }
    // Texts of a section at the offsets its linked string table gives.
    const auto text = [&](const SectionHeader& section, std::uint64_t at) -> std::optional<std::string> {
        // The offset must lie inside the size of the linked string table. An out-of-range link or
        // offset yields no name, and the caller skips that entry.
        if (section.link >= sections.size() || at >= sections[section.link].size) return std::nullopt;
        return bytes.Text(sections[section.link].offset + at);
    };
    for (const SectionHeader& section : sections) {
        if (section.type == kDynamicSection) {
            for (std::uint64_t i = 0; i < section.size / kDynamicEntryBytes && i < kMostEntries; ++i) {
                const auto tag = bytes.Read<std::uint64_t>(section.offset + i * kDynamicEntryBytes);
                const auto value = bytes.Read<std::uint64_t>(section.offset + i * kDynamicEntryBytes + 8);
                // Entries are 16-byte tag/value pairs. A zero tag (DT_NULL), or a pair that runs
                // past the data, ends the walk of this section.
                if (!tag || !value || *tag == 0) break;
                if (*tag != kNeeded && *tag != kRunpath && *tag != kRpath) continue;
                const auto name = text(section, *value);
                if (!name) continue;
                if (*tag == kNeeded) library.needed.push_back(*name);
                // RUNPATH wins over RPATH where both are given, as the loader has it.
                if (*tag == kRunpath || (*tag == kRpath && library.searchPaths.empty())) library.searchPaths = SplitPath(*name);
            }
        } else if (section.type == kDynamicSymbols) {
            // Starts at 1 because symbol 0 of an ELF symbol table is the reserved null entry.
            for (std::uint64_t i = 1; i < section.size / kSymbolBytes && i < kMostEntries; ++i) {
                const std::uint64_t at = section.offset + i * kSymbolBytes;
                const auto nameAt = bytes.Read<std::uint32_t>(at);
                const auto info = bytes.Read<std::uint8_t>(at + 4);
                const auto other = bytes.Read<std::uint8_t>(at + 5);
                const auto index = bytes.Read<std::uint16_t>(at + 6);
                if (!nameAt || !info || !other || !index) break;
                const auto name = text(section, *nameAt);
                if (!name || name->empty()) continue;
                // Binding is the high nibble of st_info and visibility the low two bits of
                // st_other. A weak undefined symbol goes into neither list.
                const unsigned binding = *info >> 4, visibility = *other & 3u;
                if (*index == 0) {  // SHN_UNDEF
                    if (binding == kGlobal) library.undefined.push_back(*name);
                } else if ((binding == kGlobal || binding == kWeak) && visibility != kHidden && visibility != kInternal) {
                    library.exports.push_back(*name);
                }
            }
        }
    }
    return library;
}

}  // namespace ffgl_validate
