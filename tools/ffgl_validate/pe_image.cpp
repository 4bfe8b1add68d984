/*
 * Reads a PE image's machine, DLL flag, exported names and imported DLL names straight from a byte
 * buffer, with every read bounds-checked. ReadPeImage walks the fixed headers, finds the data
 * directory table from the optional-header magic, and collects the section headers into a
 * PeReader. PeReader turns relative virtual addresses into file offsets, so ExportNames and
 * DllNames can follow the pointers stored inside the tables. A header that cannot be read gives
 * nullopt and a one-line error, and so does a table that points outside the file.
 */
#include "tools/ffgl_validate/pe_image.h"

#include "tools/ffgl_validate/byte_view.h"

namespace ffgl_validate {
namespace {

// The DOS-header field that holds the file offset of the "PE\0\0" signature.
constexpr std::uint64_t kPeOffsetField = 0x3C;
// The DLL bit in the COFF characteristics field.
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
// Indices into the data directory table.
constexpr std::uint32_t kExportDirectory = 0;
constexpr std::uint32_t kImportDirectory = 1;
constexpr std::uint32_t kDelayImportDirectory = 13;
// Byte sizes of one section header, one import descriptor and one delay-load descriptor;
// descriptors are walked by these strides.
constexpr std::uint32_t kSectionHeaderBytes = 40;
constexpr std::uint32_t kImportDescriptorBytes = 20;
constexpr std::uint32_t kDelayDescriptorBytes = 32;
// More than any real DLL has: a made-up count stops here.
constexpr std::uint32_t kMostNames = 65536;
// A cap on import descriptors, with the same purpose as kMostNames.
constexpr std::uint32_t kMostDlls = 4096;

// Where one section lies in memory and in the file; Offset maps addresses through it.
struct Section {
    std::uint32_t address = 0;  // relative virtual address
    std::uint32_t span = 0;     // in memory
    std::uint32_t offset = 0;   // in the file
    std::uint32_t size = 0;     // in the file
};

class PeReader {
public:
    PeReader(const ByteView& bytes, std::vector<Section> sections) : bytes_(bytes), sections_(std::move(sections)) {}

    // A relative virtual address as a file offset, where a section holds it.
    std::optional<std::uint64_t> Offset(std::uint32_t address) const {
        for (const Section& section : sections_) {
            // Computed in 64 bits and used only after address >= section.address holds, so the
            // wrapped value for an address below the section is never used.
            const std::uint64_t into = std::uint64_t{address} - section.address;
            // The address must fall inside both the in-memory span and the file-backed size. Bytes
            // past the file size exist only in memory and have no offset. Example: address 0x1000,
            // span 0x2000, offset 0x400, size 0x1800 maps 0x1800 to 0xC00, while 0x2900 is past
            // the size and goes on to the next section. The first section that matches wins.
            if (address >= section.address && into < section.span && into < section.size) return section.offset + into;
        }
        return std::nullopt;
    }
    template <typename T>
    std::optional<T> ReadAt(std::uint32_t address) const {
        const auto offset = Offset(address);
        // Nullopt when no section holds the address or when ByteView cannot read a T at the mapped
        // offset.
        return offset ? bytes_.Read<T>(*offset) : std::nullopt;
    }
    std::optional<std::string> TextAt(std::uint32_t address) const {
        const auto offset = Offset(address);
        return offset ? bytes_.Text(*offset) : std::nullopt;
    }

private:
    // Held by reference, so the ByteView must outlive the reader; in ReadPeImage both are locals
    // of the same call.
    const ByteView& bytes_;
    std::vector<Section> sections_;
};

// One data directory entry; address 0 means the image has no such table.
struct Directory {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

// The names the export directory lists; false when it lies (partly) outside the file.
bool ExportNames(const PeReader& pe, Directory directory, std::vector<std::string>& names) {
    // A missing export directory is not an error, and `names` stays empty.
    if (directory.address == 0) return true;
    // Offsets 24 and 32 of the export directory hold the number of names and the address of the
    // name-pointer table.
    const auto count = pe.ReadAt<std::uint32_t>(directory.address + 24);
    const auto table = pe.ReadAt<std::uint32_t>(directory.address + 32);
    if (!count || !table) return false;
    // A count above kMostNames is read only up to the cap, with no error.
    for (std::uint32_t i = 0; i < *count && i < kMostNames; ++i) {
        // Each entry is a 4-byte address of a NUL-terminated name.
        const auto name = pe.ReadAt<std::uint32_t>(*table + 4 * i);
        const auto text = name ? pe.TextAt(*name) : std::nullopt;
        if (!text) return false;
        names.push_back(*text);
    }
    return true;
}

// The DLL names of import descriptors: `nameField` is where a descriptor holds its DLL name; a
// zero name ends the table. False when the table lies (partly) outside the file.
bool DllNames(const PeReader& pe, Directory directory, std::uint32_t descriptorBytes, std::uint32_t nameField,
              std::vector<std::string>& names) {
    // The loop ends at once for an absent directory, at a zero name, or after kMostDlls
    // descriptors. Callers pass the stride and the offset of the name field: 20 and 12 for
    // imports, 32 and 4 for delay imports.
    for (std::uint32_t i = 0; directory.address != 0 && i < kMostDlls; ++i) {
        const auto name = pe.ReadAt<std::uint32_t>(directory.address + i * descriptorBytes + nameField);
        if (!name) return false;
        if (*name == 0) break;
        const auto text = pe.TextAt(*name);
        if (!text) return false;
        names.push_back(*text);
    }
    return true;
}

}  // namespace

std::optional<PeImage> ReadPeImage(const std::vector<unsigned char>& data, std::string& error) {
    const ByteView bytes(data);
    const auto pe = bytes.Read<std::uint32_t>(kPeOffsetField);
    // Checking 24 bytes covers the signature and the 20-byte COFF header, which is why the
    // unchecked dereferences of the reads below stay in bounds.
    if (!pe || !bytes.Has(*pe, 24) || std::memcmp(data.data() + *pe, "PE\0\0", 4) != 0) {
        error = "no PE header";
        return std::nullopt;
    }
    PeImage image;
    // COFF fields: machine at +4, section count at +6, optional-header size at +20,
    // characteristics at +22.
    image.machine = *bytes.Read<std::uint16_t>(*pe + 4);
    const std::uint16_t sectionCount = *bytes.Read<std::uint16_t>(*pe + 6);
    const std::uint16_t optionalBytes = *bytes.Read<std::uint16_t>(*pe + 20);
    image.dll = (*bytes.Read<std::uint16_t>(*pe + 22) & kFileDll) != 0;
    // The optional header starts right after the 4-byte signature and the 20-byte COFF header.
    const std::uint64_t optional = std::uint64_t{*pe} + 24;
    const auto magic = bytes.Read<std::uint16_t>(optional);
    if (!magic || (*magic != kMagicPe32 && *magic != kMagicPe32Plus)) {
        error = "no PE optional header";
        return std::nullopt;
    }
    // PE32+ (64-bit) moves the directory table 16 bytes on.
    const std::uint64_t directoryCountAt = optional + (*magic == kMagicPe32Plus ? 108 : 92);
    const auto directoryCount = bytes.Read<std::uint32_t>(directoryCountAt);
    if (!directoryCount) {
        error = "a truncated PE optional header";
        return std::nullopt;
    }
    // Entries are 8 bytes (address, size) right after the count. An index at or past the count, or
    // an entry that cannot be read, yields a zero Directory, which the readers treat as absent.
    // Example: in PE32+, index 13 is read at directoryCountAt + 4 + 104.
    const auto directory = [&](std::uint32_t index) {
        Directory found;
        if (index >= *directoryCount) return found;
        const std::uint64_t at = directoryCountAt + 4 + 8 * std::uint64_t{index};
        found.address = bytes.Read<std::uint32_t>(at).value_or(0);
        found.size = bytes.Read<std::uint32_t>(at + 4).value_or(0);
        return found;
    };
    std::vector<Section> sections;
    // The section table follows the optional header at the size the COFF header declares, not at
    // the end of the directory table.
    const std::uint64_t table = optional + optionalBytes;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        // 64-bit arithmetic, so up to 65535 sections cannot wrap the offset.
        const std::uint64_t at = table + std::uint64_t{i} * kSectionHeaderBytes;
        if (!bytes.Has(at, kSectionHeaderBytes)) {
            error = "a truncated PE section table";
            return std::nullopt;
        }
        // Section header fields: in-memory size at 8, address at 12, file size at 16, file offset
        // at 20. They are reordered here to match Section's field order.
        sections.push_back({*bytes.Read<std::uint32_t>(at + 12), *bytes.Read<std::uint32_t>(at + 8),
                            *bytes.Read<std::uint32_t>(at + 20), *bytes.Read<std::uint32_t>(at + 16)});
        // Some linkers leave the in-memory size 0: the file's size is the span then.
        if (sections.back().span == 0) sections.back().span = sections.back().size;
    }
    const PeReader reader(bytes, std::move(sections));
    // All three tables must read completely; any failure becomes the single error below.
    if (!ExportNames(reader, directory(kExportDirectory), image.exports) ||
        !DllNames(reader, directory(kImportDirectory), kImportDescriptorBytes, 12, image.imports) ||
        !DllNames(reader, directory(kDelayImportDirectory), kDelayDescriptorBytes, 4, image.delayImports)) {
        error = "its export or import tables lie past the end of the file (cut short, or damaged)";
        return std::nullopt;
    }
    return image;
}

}  // namespace ffgl_validate
