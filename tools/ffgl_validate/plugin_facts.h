// What the validator reads from a plugin's boundary once and the tests build on: identity,
// inputs, host time, and the parameter table. Texts are read as hosts read them: a parameter
// name at most 16 bytes, and a failure value in place of a text pointer is no text.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/plugin_library.h"

namespace ffgl_validate {

// A parameter name read from the fixed 16-byte field older plugins answer with.
struct NameField {
    std::string text;         // at most 16 characters
    bool terminated = true;   // false: 16 characters and no terminator right after them
};

constexpr std::size_t kNameFieldBytes = 16;
constexpr std::uint32_t kMaxParameters = 4096;  // more is taken as a broken count
constexpr std::uint32_t kMaxElements = 4096;

// Code 5 as a host reads it; nullopt for a null pointer or the failure value.
std::optional<NameField> ReadParameterName(zelto::host::PluginLibrary& library, std::uint32_t index);

struct ParameterFacts {
    std::uint32_t index = 0;
    std::string name;
    bool nameTerminated = true;
    std::uint32_t type = 0;
    bool text = false;  // text and file parameters take a char*
    float defaultValue = 0.0f;
    float min = 0.0f;   // an option's: its smallest and largest element value
    float max = 1.0f;
    std::vector<float> elementValues;  // option parameters
    std::uint32_t usage = 0;           // code 32: 0 standard, 1 FFT
    ffgl::Value bins = 0;              // buffer parameters: their element count (code 31), raw
};

struct PluginFacts {
    zelto::host::PluginIdentity identity;
    std::uint32_t minimumInputs = 1;
    std::uint32_t maximumInputs = 1;
    bool takesHostTime = true;  // capability 5
    std::vector<ParameterFacts> parameters;  // empty when the table is inconsistent

    // Parameter events (code 46) came with API 2.2: older plugins may answer them with failure.
    bool HasParameterEvents() const;
};

PluginFacts ReadFacts(zelto::host::PluginLibrary& library);

// A value a host may set: an element value of an option, 0 or 1 for a boolean or event, a
// whole number for an integer, any value in the range otherwise.
float RandomValue(const ParameterFacts& parameter, std::mt19937& rng);

// Values no host should send, but a careless one or a corrupt project may. Below strictness 6
// each parameter gets NaN, one infinity and one value outside its range, the sign alternating
// from parameter to parameter; from 6 on both signs; from 8 on option values between the
// indices and far past the list too.
std::vector<float> HostileValues(const ParameterFacts& parameter, int strictness);

}  // namespace ffgl_validate
