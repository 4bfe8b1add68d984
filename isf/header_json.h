// Finding and parsing the JSON header comment of an ISF fragment file (internal to isf/).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "isf/error.h"

namespace zelto::isf {

struct HeaderJson {
    nlohmann::json json;
    std::string glsl;   // everything after the header comment
    int glslFirstLine;  // the file line on which `glsl` begins
};

// Fills error.line and error.message (not error.file) on failure.
std::optional<HeaderJson> ParseHeaderJson(std::string_view fileText, Error& error);

// The IMPORTED entries as (name, path) pairs, from either the object or the array form.
// False (with the reason) when the key has another shape.
bool ImportedEntries(const nlohmann::json& header,
                     std::vector<std::pair<std::string, std::string>>& entries, Error& error);

// 1-based line of byte `offset` in `text`.
int LineOfOffset(std::string_view text, std::size_t offset);

}  // namespace zelto::isf
