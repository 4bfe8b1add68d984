// How an FFGL plugin shows itself to GStreamer: its element name and one property per
// parameter, with GStreamer's naming convention (lower case, words joined by '-') and the
// plugin's ranges, defaults and option labels. No GStreamer type here: the element classes
// (element_class.cpp) turn a plan into GParamSpecs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin_description.h"

namespace zelto::gst {

enum class PropertyKind {
    kFloat,       // standard, colour, position and any other ranged value
    kInteger,     // integer parameters, in their range
    kBoolean,     // booleans, and events (true while the event is held)
    kOption,      // option parameters: an enum of the plugin's labels
    kText,        // text and file parameters
    kFloatArray,  // buffer parameters (FFT bins): one value per element
};

struct PropertyPlan {
    std::string name;  // the GStreamer property name
    std::uint32_t parameterIndex = 0;
    PropertyKind kind = PropertyKind::kFloat;
    float min = 0.0f;  // kFloat, kInteger (whole numbers then)
    float max = 1.0f;
    float defaultValue = 0.0f;  // kFloat, kInteger, kBoolean (0 or 1)
    int defaultOption = 0;      // kOption: index into the parameter's options
    std::string defaultText;    // kText
    std::uint32_t elementCount = 0;  // kFloatArray
};

// Is this name already used (a property of the base classes, an element already registered)?
using NameTaken = std::function<bool(const std::string& name)>;

// "Motion_Sens" -> "motion-sens", "Volume 3D" -> "volume-3d": lower case, every run of other
// characters one '-', none at either end. Empty when nothing is left.
std::string CanonicalName(std::string_view text);

// "ffgl-" and the plugin's canonical name; when that is taken, the unique ID is added, then a
// number. A plugin without a usable name is named by its ID.
std::string ElementNameFor(const host::PluginDescription& plugin, const NameTaken& taken);

// One property per parameter, in the plugin's order. A name that a base class already uses, or
// that does not start with a letter, gets the prefix "param-"; a name that two parameters share
// gets the parameter's number as a suffix on the later one.
std::vector<PropertyPlan> PlanProperties(const host::PluginDescription& plugin, const NameTaken& reserved);

PropertyKind KindOf(std::uint32_t parameterType, bool hasOptions);

}  // namespace zelto::gst
