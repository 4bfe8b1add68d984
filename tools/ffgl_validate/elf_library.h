// What a Linux shared library's dynamic section and symbols say about loading it, read from
// the file: the libraries it needs, where it asks them to be looked for, what it exports and
// what it leaves for others to define.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffgl_validate {

struct ElfLibrary {
    bool shared = false;                    // ET_DYN
    std::vector<std::string> needed;        // DT_NEEDED
    std::vector<std::string> searchPaths;   // DT_RUNPATH (or DT_RPATH) entries, $ORIGIN as written
    std::vector<std::string> exports;       // defined global or weak symbols of default or protected visibility
    std::vector<std::string> undefined;     // undefined symbols that are not weak
};

// Nullopt with `error` set when the bytes are not a 64-bit little-endian ELF file this reader
// understands.
std::optional<ElfLibrary> ReadElfLibrary(const std::vector<unsigned char>& bytes, std::string& error);

}  // namespace ffgl_validate
