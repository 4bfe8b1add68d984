/*
 * Turns command-line "Name=Value" text into plugin parameter settings. ParseAssignment splits the
 * text, then ApplyAssignment looks the name up on the library and chooses how to set it from the
 * parameter's type: text and file parameters take the value as text, option parameters take a
 * number or a label resolved by OptionValue, and all others need a number. Every failure ends as a
 * host::HostError whose message lists what would have been accepted.
 */
#include "tools/render/parameter_assignment.h"

#include <cctype>
#include <cstdlib>

#include "host/host_error.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"

namespace zelto::tools {
namespace {

// Narrows ParseNumber's double, so it keeps the whole-text rule: "0.5" gives 0.5f, "0.5s" gives
// nullopt.
std::optional<float> ParseFloat(const std::string& text) {
    const std::optional<double> number = ParseNumber(text);
    if (!number) return std::nullopt;
    return static_cast<float>(*number);
}

// Labels match ignoring case and treating '_' and ' ' alike.
std::string LabelKey(const std::string& label) {
    std::string key;
    // For example "Copy_Input" and "copy input" both give the key "copy input".
    for (char c : label) key += c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

float OptionValue(host::PluginLibrary& library, host::PluginInstance& instance, std::uint32_t index,
                  const ParameterAssignment& assignment) {
    // A number is used as the element value as given, without checking that any element has that
    // value.
    if (const std::optional<float> number = ParseFloat(assignment.value)) return *number;
    const ffgl::Value count = library.ElementCount(index, instance.Handle());
    std::string labels;
    // When the element count fails there are no labels to try, and the error below lists none.
    if (count != ffgl::kFailure) {
        for (std::uint32_t element = 0; element < count; ++element) {
            const std::string label = library.ElementName(index, element, instance.Handle()).value_or("");
            if (LabelKey(label) == LabelKey(assignment.value)) {
                return library.ElementValue(index, element, instance.Handle());
            }
            // Labels are collected only for the error message, since a match returns before this
            // line.
            labels += (labels.empty() ? "" : ", ") + label;
        }
    }
    throw host::HostError("parameter '" + assignment.name + "': '" + assignment.value +
                          "' is neither a number nor one of its options (" + labels + ")");
}

}  // namespace

std::optional<double> ParseNumber(const std::string& text) {
    // Without this check strtod would stop at once on "", leaving end at the string's end, and
    // yield 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "1e3" passes, while "12px" stops at 'p' and is refused.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

ParameterAssignment ParseAssignment(const std::string& text) {
    const std::size_t equals = text.find('=');
    // A name is required ("=5" is refused), but the value may be empty and later '=' signs stay in
    // it: "a=b=c" gives the name "a" and the value "b=c".
    if (equals == std::string::npos || equals == 0) {
        throw host::HostError("parameter assignment '" + text + "' is not of the form Name=Value");
    }
    return ParameterAssignment{text.substr(0, equals), text.substr(equals + 1)};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseSize(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    const std::optional<float> width = ParseFloat(text.substr(0, x));
    const std::optional<float> height = ParseFloat(text.substr(x + 1));
    // Sides must be whole numbers from 1 to 16384: "640.5x360" fails because 640.5 differs from
    // 640 after truncation, and "0x360" fails the lower bound.
    if (!width || !height || *width < 1.0f || *height < 1.0f || *width > 16384.0f || *height > 16384.0f ||
        *width != static_cast<float>(static_cast<std::uint32_t>(*width)) ||
        *height != static_cast<float>(static_cast<std::uint32_t>(*height))) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height));
}

std::string ParameterNameList(host::PluginLibrary& library) {
    std::string names;
    for (const std::string& name : library.ParameterNames()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

void ApplyAssignment(host::PluginLibrary& library, host::PluginInstance& instance,
                     const ParameterAssignment& assignment) {
    const std::optional<std::uint32_t> index = library.FindParameter(assignment.name);
    if (!index) {
        throw host::HostError("the plugin has no parameter '" + assignment.name + "'; it has: " +
                              ParameterNameList(library));
    }
    const ffgl::Value type = library.ParameterType(*index);
    ffgl::Value result = ffgl::kFailure;
    if (type == ffgl::kTypeText || type == ffgl::kTypeFile) {
        result = instance.SetParameterText(*index, assignment.value);
    } else if (type == ffgl::kTypeOption) {
        result = instance.SetParameter(*index, OptionValue(library, instance, *index, assignment));
    } else {
        const std::optional<float> number = ParseFloat(assignment.value);
        if (!number) {
            throw host::HostError("parameter '" + assignment.name + "' needs a number, not '" + assignment.value + "'");
        }
        result = instance.SetParameter(*index, *number);
    }
    // Any answer other than kSuccess, including for an option value the plugin rejects, becomes an
    // error naming the assignment.
    if (result != ffgl::kSuccess) {
        throw host::HostError("the plugin refused " + assignment.name + "=" + assignment.value);
    }
}

}  // namespace zelto::tools
