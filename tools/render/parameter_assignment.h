// "Name=Value" assignments from the command line, applied by parameter name: a number for
// ranged and option parameters (an option's value is its element value), an option's label
// ("Copy_Input" or "Copy Input", any case) for option parameters, any text for text parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelto::host {
class PluginInstance;
class PluginLibrary;
}  // namespace zelto::host

namespace zelto::tools {

struct ParameterAssignment {
    std::string name;
    std::string value;
};

// Splits at the first '='; throws host::HostError for text without one or with an empty name.
ParameterAssignment ParseAssignment(const std::string& text);

// The whole text as a number ("0.5", "-2", "1e3"); nullopt for anything else.
std::optional<double> ParseNumber(const std::string& text);

// "640x360" -> {640, 360}; nullopt for anything else or a zero side.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseSize(const std::string& text);

// "Red, Green, Blue": the plugin's parameter names, for messages about an unknown one.
std::string ParameterNameList(host::PluginLibrary& library);

// Sets the parameter on the instance. Throws host::HostError naming the parameter and the
// accepted values when the name or value is not understood or the plugin refuses it.
void ApplyAssignment(host::PluginLibrary& library, host::PluginInstance& instance,
                     const ParameterAssignment& assignment);

}  // namespace zelto::tools
