/*
 * PlanProperties walks the parameters in order. PlanFor sets each one's range and default by the
 * kind KindOf picks, and the name comes from CanonicalName with clashes settled against the
 * caller's reserved names and the names already given. ElementNameFor puts the plugin's name into
 * the same form and falls back to the unique ID, then a number. Which names are taken outside this
 * code is left to the NameTaken predicates the caller passes.
 */
#include "gst/property_plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "sdk/ffgl_abi.h"

namespace zelto::gst {
namespace {

// The option whose value is closest to the default; a tie keeps the earlier one. Options 0, 0.5, 1
// with default 0.4 give index 1.
int NearestOption(const host::ParameterDescription& parameter) {
    int nearest = 0;
    for (std::size_t i = 1; i < parameter.options.size(); ++i) {
        if (std::fabs(parameter.options[i].value - parameter.defaultValue) <
            std::fabs(parameter.options[static_cast<std::size_t>(nearest)].value - parameter.defaultValue)) {
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

PropertyPlan PlanFor(const host::ParameterDescription& parameter) {
    PropertyPlan plan;
    plan.parameterIndex = parameter.index;
    plan.kind = KindOf(parameter.type, !parameter.options.empty());
    switch (plan.kind) {
        case PropertyKind::kFloat:
            // A default outside the plugin's own range widens the range: GStreamer requires the
            // default inside it, and the plugin starts at its default whatever it claims.
            plan.min = std::min(parameter.min, parameter.defaultValue);
            plan.max = std::max(parameter.max, parameter.defaultValue);
            plan.defaultValue = parameter.defaultValue;
            break;
        case PropertyKind::kInteger: {
            // Example: min 0.5, max 9.7, default 3.6 give min 1, max 9 and default 4; a rounded
            // default outside that range widens it.
            const float rounded = std::round(parameter.defaultValue);
            plan.min = std::min(std::ceil(parameter.min), rounded);
            plan.max = std::max(std::floor(parameter.max), rounded);
            plan.defaultValue = rounded;
            break;
        }
        // Strictly above one half is true, so a default of 0.5 is false.
        case PropertyKind::kBoolean: plan.defaultValue = parameter.defaultValue > 0.5f ? 1.0f : 0.0f; break;
        case PropertyKind::kOption: plan.defaultOption = NearestOption(parameter); break;
        case PropertyKind::kText: plan.defaultText = parameter.defaultText; break;
        // The range is kept as the plugin gives it, and no default is set.
        case PropertyKind::kFloatArray:
            plan.elementCount = parameter.elementCount;
            plan.min = parameter.min;
            plan.max = parameter.max;
            break;
    }
    return plan;
}

}  // namespace

PropertyKind KindOf(std::uint32_t parameterType, bool hasOptions) {
    switch (parameterType) {
        case ffgl::kTypeBoolean:
        case ffgl::kTypeEvent: return PropertyKind::kBoolean;
        // An option parameter without labels becomes a float, since an enum needs labels.
        case ffgl::kTypeOption: return hasOptions ? PropertyKind::kOption : PropertyKind::kFloat;
        case ffgl::kTypeInteger: return PropertyKind::kInteger;
        case ffgl::kTypeText:
        case ffgl::kTypeFile: return PropertyKind::kText;
        case ffgl::kTypeBuffer: return PropertyKind::kFloatArray;
        default: return PropertyKind::kFloat;
    }
}

// Bytes at or above 0x80, such as UTF-8 letters, count as separators. A dash is added only before
// the next letter or digit, and only after one, so "__Mix  Amount__" gives "mix-amount".
std::string CanonicalName(std::string_view text) {
    std::string name;
    bool pendingDash = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && std::isalnum(byte)) {
            if (pendingDash && !name.empty()) name += '-';
            pendingDash = false;
            name += static_cast<char>(std::tolower(byte));
        } else {
            pendingDash = true;
        }
    }
    return name;
}

std::string ElementNameFor(const host::PluginDescription& plugin, const NameTaken& taken) {
    const std::string id = CanonicalName(plugin.uniqueId);
    std::string stem = CanonicalName(plugin.name);
    if (stem.empty()) stem = id.empty() ? "plugin" : id;
    std::string name = "ffgl-" + stem;
    if (!taken(name)) return name;
    // Example: "ffgl-blur" taken and ID "ABCD" gives "ffgl-blur-abcd"; if that is taken too,
    // "ffgl-blur-2", then -3 and so on.
    if (!id.empty() && !taken(name + "-" + id)) return name + "-" + id;
    for (int number = 2;; ++number) {
        const std::string numbered = name + "-" + std::to_string(number);
        if (!taken(numbered)) return numbered;
    }
}

std::vector<PropertyPlan> PlanProperties(const host::PluginDescription& plugin, const NameTaken& reserved) {
    std::vector<PropertyPlan> plans;
    std::set<std::string> used;
    for (const host::ParameterDescription& parameter : plugin.parameters) {
        PropertyPlan plan = PlanFor(parameter);
        std::string name = CanonicalName(parameter.name);
        // An unnamed parameter 3 becomes "param-3", which starts with a letter and so is not
        // prefixed again unless reserved.
        if (name.empty()) name = "param-" + std::to_string(parameter.index);
        // "3D Amount" becomes "3d-amount" and then "param-3d-amount".
        if (!std::isalpha(static_cast<unsigned char>(name.front())) || reserved(name)) name = "param-" + name;
        while (used.count(name) != 0 || reserved(name)) name += "-" + std::to_string(parameter.index);
        used.insert(name);
        plan.name = std::move(name);
        plans.push_back(std::move(plan));
    }
    return plans;
}

}  // namespace zelto::gst
