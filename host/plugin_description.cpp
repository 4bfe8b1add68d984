/*
 * Builds a PluginDescription by querying a loaded plugin library in a fixed order: the information
 * record, initialisation, the extended record, the input and time capabilities, then each
 * parameter's name, type, usage, default, range, elements and group. A missing information record,
 * a refused initialisation, a missing parameter count, or a parameter without name or type throws
 * HostError. Other missing answers fall back to defaults. Counts taken from the plugin are capped,
 * and a parameter count above its bound is refused.
 */
#include "host/plugin_description.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/host_error.h"
#include "host/plugin_library.h"
#include "sdk/ffgl_abi.h"

namespace zelto::host {
namespace {

// Bounds on what a plugin's answers can make a host read; far past any real plugin.
constexpr std::uint32_t kMaximumParameters = 4096;
constexpr std::uint32_t kMaximumOptions = 4096;
constexpr std::uint32_t kMaximumBufferElements = 65536;
constexpr std::uint32_t kMaximumInputs = 64;

// A failure answer counts as zero and any other answer is capped at the maximum, e.g. a buffer
// element count of 100000 becomes 65536.
std::uint32_t CountAnswer(ffgl::Value answer, std::uint32_t maximum) {
    if (answer == ffgl::kFailure) return 0;
    return static_cast<std::uint32_t>(std::min<ffgl::Value>(answer, maximum));
}

bool IsText(std::uint32_t type) { return type == ffgl::kTypeText || type == ffgl::kTypeFile; }

ParameterDescription DescribeParameter(PluginLibrary& library, std::uint32_t index) {
    ParameterDescription parameter;
    parameter.index = index;
    const std::optional<std::string> name = library.ParameterName(index);
    if (!name) throw HostError("the plugin has no name for parameter " + std::to_string(index) + " (code 5)");
    parameter.name = *name;
    const ffgl::Value type = library.ParameterType(index);
    if (type == ffgl::kFailure) {
        throw HostError("the plugin has no type for parameter '" + parameter.name + "' (code 15)");
    }
    parameter.type = static_cast<std::uint32_t>(type);
    const ffgl::Value usage = library.ParameterUsage(index);
    // A plugin that does not answer usage is treated as standard usage.
    parameter.usage = usage == ffgl::kFailure ? ffgl::kUsageStandard : static_cast<std::uint32_t>(usage);

    if (IsText(parameter.type)) {
        parameter.defaultText = library.ParameterDefaultText(index).value_or("");
    } else {
        const float value = library.ParameterDefaultFloat(index);
        // A non-finite default becomes 0, so the description always holds a finite number.
        parameter.defaultValue = std::isfinite(value) ? value : 0.0f;
    }
    // A range is kept only when both ends are finite and differ. Reversed ends are swapped, e.g.
    // (1, -1) gives min -1 and max 1. Otherwise min and max stay as initialised.
    if (const std::optional<ParameterRange> range = library.Range(index);
        range && std::isfinite(range->min) && std::isfinite(range->max) && range->min != range->max) {
        parameter.min = std::min(range->min, range->max);
        parameter.max = std::max(range->min, range->max);
    }
    if (parameter.type == ffgl::kTypeOption) {
        const std::uint32_t count = CountAnswer(library.ElementCount(index), kMaximumOptions);
        for (std::uint32_t element = 0; element < count; ++element) {
            const float value = library.ElementValue(index, element);
            // An option without a name is called "Option n", and one with a non-finite value takes
            // its index instead, e.g. element 2 gets the value 2.0.
            parameter.options.push_back(OptionElement{
                library.ElementName(index, element).value_or("Option " + std::to_string(element)),
                std::isfinite(value) ? value : static_cast<float>(element)});
        }
    } else if (parameter.type == ffgl::kTypeBuffer) {
        parameter.elementCount = CountAnswer(library.ElementCount(index), kMaximumBufferElements);
    }
    parameter.group = library.ParameterGroup(index).value_or("");
    return parameter;
}

}  // namespace

PluginDescription DescribePlugin(PluginLibrary& library) {
    PluginDescription plugin;
    plugin.file = library.Path();
    const std::optional<PluginIdentity> identity = library.Info();
    if (!identity) throw HostError("the plugin answers no information record (code 0)");
    plugin.uniqueId = identity->uniqueId;
    plugin.name = identity->name;
    plugin.pluginType = identity->pluginType;
    plugin.apiMajor = identity->apiMajor;
    plugin.apiMinor = identity->apiMinor;
    // Initialise comes after the information record and before every other query, so the extended
    // record, capabilities and parameters are all asked of an initialised plugin.
    if (library.Initialise() != ffgl::kSuccess) throw HostError("the plugin refuses to initialise (code 34)");
    if (const std::optional<PluginExtendedIdentity> extended = library.ExtendedInfo()) {
        plugin.versionMajor = extended->versionMajor;
        plugin.versionMinor = extended->versionMinor;
        plugin.description = extended->description;
        plugin.about = extended->about;
    }
    // A plugin that does not answer the input capabilities gets what its type implies.
    const std::uint32_t typicalInputs = plugin.pluginType == ffgl::kSource ? 0 : plugin.pluginType == ffgl::kMixer ? 2 : 1;
    // For example, a mixer that answers neither capability gets 2 minimum and 2 maximum inputs;
    // answered values above 64 are capped.
    const ffgl::Value minimum = library.Capability(ffgl::kCapMinimumInputFrames);
    const ffgl::Value maximum = library.Capability(ffgl::kCapMaximumInputFrames);
    plugin.minimumInputs = minimum == ffgl::kFailure ? typicalInputs : CountAnswer(minimum, kMaximumInputs);
    plugin.maximumInputs = maximum == ffgl::kFailure ? typicalInputs : CountAnswer(maximum, kMaximumInputs);
    // Raising the maximum to the minimum keeps the range from inverting, e.g. answers 3 and 1 give
    // 3 and 3.
    plugin.maximumInputs = std::max(plugin.maximumInputs, plugin.minimumInputs);
    // Only an answer of exactly 1 counts as taking host time; a failure or any other value does
    // not.
    plugin.takesHostTime = library.Capability(ffgl::kCapSetTime) == 1;

    const ffgl::Value count = library.ParameterCount();
    if (count == ffgl::kFailure) throw HostError("the plugin answers no parameter count (code 4)");
    // Unlike option and element counts, an oversized parameter count is refused outright rather
    // than capped.
    if (count > kMaximumParameters) {
        throw HostError("the plugin claims " + std::to_string(count) + " parameters (code 4)");
    }
    // Parameters are described in index order, so each one's position in the vector equals its
    // index.
    for (std::uint32_t index = 0; index < count; ++index) {
        plugin.parameters.push_back(DescribeParameter(library, index));
    }
    return plugin;
}

}  // namespace zelto::host
