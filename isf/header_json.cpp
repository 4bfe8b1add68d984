#include "isf/header_json.h"

#include <algorithm>

namespace zelto::isf {

int LineOfOffset(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::optional<HeaderJson> ParseHeaderJson(std::string_view fileText, Error& error) {
    std::size_t start = 0;
    if (fileText.substr(0, 3) == "\xEF\xBB\xBF") start = 3;  // UTF-8 byte order mark
    const std::size_t open = fileText.find("/*", start);
    const std::size_t firstNonSpace = fileText.find_first_not_of(" \t\r\n", start);
    if (open == std::string_view::npos || firstNonSpace != open) {
        error.line = 1;
        error.message = "no ISF header: the file must begin with a /*{ ... }*/ JSON comment";
        return std::nullopt;
    }
    const std::size_t close = fileText.find("*/", open + 2);
    if (close == std::string_view::npos) {
        error.line = LineOfOffset(fileText, open);
        error.message = "the header comment is never closed (no */)";
        return std::nullopt;
    }
    const std::string_view jsonText = fileText.substr(open + 2, close - open - 2);
    HeaderJson header;
    try {
        // The last two arguments keep exceptions on and let the JSON contain comments.
        header.json = nlohmann::json::parse(jsonText, nullptr, true, true);
    } catch (const nlohmann::json::parse_error& parseError) {
        // parse_error::byte is 1-based and counts from the start of the JSON text.
        const std::size_t byte = parseError.byte > 0 ? parseError.byte - 1 : 0;
        error.line = LineOfOffset(fileText, open + 2 + byte);
        std::string what = parseError.what();
        // Keeps only the library message from "syntax error" on, dropping the lead-in whose
        // position counts within the JSON text.
        const std::size_t detail = what.find("syntax error");
        error.message = "the JSON header does not parse: " +
                        (detail == std::string::npos ? what : what.substr(detail));
        return std::nullopt;
    }
    if (!header.json.is_object()) {
        error.line = LineOfOffset(fileText, open);
        error.message = "the JSON header is not an object";
        return std::nullopt;
    }
    header.glsl = std::string(fileText.substr(close + 2));
    header.glslFirstLine = LineOfOffset(fileText, close);
    return header;
}

namespace {

// Whether a pass of the header renders to a TARGET of this name.
bool IsPassTarget(const nlohmann::json& header, const std::string& name) {
    const auto passes = header.find("PASSES");
    if (passes == header.end() || !passes->is_array()) return false;
    for (const auto& pass : *passes) {
        const auto target = pass.is_object() ? pass.find("TARGET") : pass.end();
        if (target != pass.end() && target->is_string() && target->get<std::string>() == name) return true;
    }
    return false;
}

// An entry without a PATH named like a pass's TARGET: the author meant a buffer the pass keeps.
std::string MissingPath(const nlohmann::json& header, const std::string& name) {
    std::string message = "IMPORTED \"" + name + "\" has no PATH";
    if (IsPassTarget(header, name))
        message += "; a pass renders to a TARGET of that name: an image a pass keeps from frame to frame is not "
                   "IMPORTED, give its pass \"PERSISTENT\": true and remove \"" + name + "\" from IMPORTED";
    return message;
}

}  // namespace

bool ImportedEntries(const nlohmann::json& header,
                     std::vector<std::pair<std::string, std::string>>& entries, Error& error) {
    const auto found = header.find("IMPORTED");
    // An absent or null IMPORTED is no error and leaves `entries` as it was. On failure, pairs
    // already appended stay, and error.line is not set.
    if (found == header.end() || found->is_null()) return true;
    auto pathOf = [](const nlohmann::json& entry) -> std::string {
        const auto path = entry.find("PATH");
        return path != entry.end() && path->is_string() ? path->get<std::string>() : std::string();
    };
    if (found->is_object()) {
        // In the object form the key is the name. nlohmann::json's default object type orders
        // keys, so pairs come out sorted by name, not in header order.
        for (const auto& [name, entry] : found->items()) {
            if (!entry.is_object() || pathOf(entry).empty()) {
                error.message = MissingPath(header, name);
                return false;
            }
            entries.emplace_back(name, pathOf(entry));
        }
        return true;
    }
    if (found->is_array()) {
        for (const auto& entry : *found) {
            const auto name = entry.is_object() ? entry.find("NAME") : entry.end();
            if (!entry.is_object() || name == entry.end() || !name->is_string()) {
                error.message = "an IMPORTED entry lacks a NAME";
                return false;
            }
            if (pathOf(entry).empty()) {
                error.message = MissingPath(header, name->get<std::string>());
                return false;
            }
            entries.emplace_back(name->get<std::string>(), pathOf(entry));
        }
        return true;
    }
    error.message = "IMPORTED must be an object or an array";
    return false;
}

}  // namespace zelto::isf
