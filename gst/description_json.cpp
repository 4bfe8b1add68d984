/*
 * Gives the option, parameter and plugin description structs JSON conversions through nlohmann's
 * macros, one key per listed member under its own name. ToJson and DescriptionFromJson wrap them
 * so that the describing helper and the scan read and write one format.
 */
#include "gst/description_json.h"

namespace zelto::host {

// nlohmann's conventions: found by argument-dependent lookup in the types' own namespace.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(OptionElement, label, value)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ParameterDescription, index, name, type, usage, defaultValue, defaultText, min,
                                   max, options, elementCount, group)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PluginDescription, file, uniqueId, name, pluginType, apiMajor, apiMinor,
                                   versionMajor, versionMinor, description, about, minimumInputs, maximumInputs,
                                   takesHostTime, parameters)

}  // namespace zelto::host

namespace zelto::gst {

// Converts through the to_json the macro generated.
nlohmann::json ToJson(const host::PluginDescription& plugin) { return plugin; }

host::PluginDescription DescriptionFromJson(const nlohmann::json& json) {
    return json.get<host::PluginDescription>();
}

}  // namespace zelto::gst
