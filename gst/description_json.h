// A plugin description as JSON: how the describing helper hands what it read to the scan.
#pragma once

#include <nlohmann/json.hpp>

#include "host/plugin_description.h"

namespace zelto::gst {

nlohmann::json ToJson(const host::PluginDescription& plugin);

// Throws nlohmann::json::exception when a field is missing or of the wrong type.
host::PluginDescription DescriptionFromJson(const nlohmann::json& json);

}  // namespace zelto::gst
