/*
 * Keeps the state behind each generated element type. Per instance, an ElementCore attached to the
 * GObject holds the property values and a changed flag for each one; SetProperty and GetProperty
 * read and write them under a mutex from any thread. On the GL thread, Configure and Render take
 * either every value or only the changed ones and hand them to the FfglSession. At class setup,
 * InstallElementClass registers the tempo property, one enum type per option parameter and one
 * property per parameter, with ids counted from kFirstParameterProperty in plan order.
 */
#include "gst/element_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdk/ffgl_abi.h"

namespace zelto::gst {
namespace {

GQuark CoreQuark() {
    // Registered on first use. The static makes it one quark for every object, so Of finds what
    // Attach stored.
    static const GQuark quark = g_quark_from_static_string("zelto-ffgl-element-core");
    return quark;
}

// Given to GLib as the data's destroy function, so the core is deleted with its object or when
// other data replaces it.
void DeleteCore(gpointer core) { delete static_cast<ElementCore*>(core); }

// The value an instance starts with. An option's default is the FFGL value of the option at
// plan.defaultOption, not that index, and a buffer starts as elementCount zeros.
ParameterValue DefaultValue(const host::ParameterDescription& parameter, const PropertyPlan& plan) {
    ParameterValue value;
    value.index = parameter.index;
    value.kind = plan.kind;
    switch (plan.kind) {
        case PropertyKind::kOption:
            value.number = parameter.options[static_cast<std::size_t>(plan.defaultOption)].value;
            break;
        case PropertyKind::kText: value.text = plan.defaultText; break;
        case PropertyKind::kFloatArray: value.elements.assign(plan.elementCount, 0.0f); break;
        default: value.number = plan.defaultValue; break;
    }
    return value;
}

// Words for the property's blurb. Any type not listed reads as standard.
const char* TypeName(std::uint32_t type) {
    switch (type) {
        case ffgl::kTypeBoolean: return "boolean";
        case ffgl::kTypeEvent: return "event, true while held";
        case ffgl::kTypeRed: return "red";
        case ffgl::kTypeGreen: return "green";
        case ffgl::kTypeBlue: return "blue";
        case ffgl::kTypeXPos: return "x position";
        case ffgl::kTypeYPos: return "y position";
        case ffgl::kTypeOption: return "option";
        case ffgl::kTypeBuffer: return "buffer";
        case ffgl::kTypeInteger: return "integer";
        case ffgl::kTypeFile: return "file";
        case ffgl::kTypeText: return "text";
        case ffgl::kTypeHue: return "hue";
        case ffgl::kTypeSaturation: return "saturation";
        case ffgl::kTypeBrightness: return "brightness";
        case ffgl::kTypeAlpha: return "alpha";
        default: return "standard";
    }
}

// An enum type of the option's labels; nicks are the labels' canonical names, made unique.
GType RegisterOptionType(const ElementClassData& data, const PropertyPlan& plan,
                         const host::ParameterDescription& parameter) {
    // Drops the first five characters, the length of ffgl-. Element ffgl-zelto-korvo with property
    // mode gives GstFfgl-zelto-korvo-mode.
    const std::string typeName = "GstFfgl-" + data.elementName.substr(std::strlen("ffgl-")) + "-" + plan.name;
    // A GType name can be registered only once per process, so a name already known is returned as
    // it is.
    if (const GType existing = g_type_from_name(typeName.c_str())) return existing;
    // One entry more than there are options, because the zeroed last entry ends the array for
    // g_enum_register_static.
    auto* values = g_new0(GEnumValue, parameter.options.size() + 1);  // kept: the type lives forever
    std::vector<std::string> nicks;
    for (std::size_t i = 0; i < parameter.options.size(); ++i) {
        std::string nick = CanonicalName(parameter.options[i].label);
        // An empty label becomes option-i. A nick already taken gets -i appended until it is new,
        // so a third option whose nick repeats the first's soft becomes soft-2.
        if (nick.empty()) nick = "option-" + std::to_string(i);
        while (std::find(nicks.begin(), nicks.end(), nick) != nicks.end()) nick += "-" + std::to_string(i);
        nicks.push_back(nick);
        // The enum value is the option's position, not its FFGL value. SetProperty and GetProperty
        // translate between the two.
        values[i].value = static_cast<gint>(i);
        // Copied with g_strdup, as the enum keeps pointers to these strings for the life of the
        // type.
        values[i].value_name = g_strdup(parameter.options[i].label.c_str());
        values[i].value_nick = g_strdup(nick.c_str());
    }
    return g_enum_register_static(typeName.c_str(), values);
}

GParamSpec* MakeSpec(const ElementClassData& data, std::size_t index) {
    const PropertyPlan& plan = data.properties[index];
    const host::ParameterDescription& parameter = data.plugin.parameters[index];
    // Every parameter can be set while playing and driven by a controller.
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_CONTROLLABLE |
                                                GST_PARAM_MUTABLE_PLAYING);
    // G_PARAM_STATIC_STRINGS makes GLib keep these pointers without copying. That holds because
    // data lasts for the process; the blurb is built as a temporary, so it is interned.
    const char* name = plan.name.c_str();
    const char* nick = parameter.name.c_str();
    // Kept for the life of the type, as the names are.
    const char* blurb = g_intern_string(("FFGL parameter " + std::to_string(parameter.index) + " \"" +
                                         parameter.name + "\" (" + TypeName(parameter.type) + ")" +
                                         (parameter.group.empty() ? "" : ", group \"" + parameter.group + "\""))
                                            .c_str());
    // The blurb reads, for example, FFGL parameter 3 "Speed" (integer), group "Motion".
    switch (plan.kind) {
        case PropertyKind::kFloat:
            return g_param_spec_float(name, nick, blurb, plan.min, plan.max, plan.defaultValue, flags);
        case PropertyKind::kInteger:
            // The casts cut the plan's float bounds and default toward zero, e.g. 9.7 becomes 9.
            return g_param_spec_int(name, nick, blurb, static_cast<gint>(plan.min), static_cast<gint>(plan.max),
                                    static_cast<gint>(plan.defaultValue), flags);
        case PropertyKind::kBoolean:
            // A default above 0.5 counts as on.
            return g_param_spec_boolean(name, nick, blurb, plan.defaultValue > 0.5f, flags);
        case PropertyKind::kOption:
            // The default is the option's position, which is also its enum value.
            return g_param_spec_enum(name, nick, blurb, data.optionTypes[index], plan.defaultOption, flags);
        case PropertyKind::kText:
            return g_param_spec_string(name, nick, blurb, plan.defaultText.c_str(), flags);
        case PropertyKind::kFloatArray:
            // An array whose items are floats over the whole float range. The element count lives
            // only in the stored value, not in the spec.
            return gst_param_spec_array(
                name, nick, blurb,
                g_param_spec_float("value", "Value", "One element of the buffer", -G_MAXFLOAT, G_MAXFLOAT, 0.0f,
                                   static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)),
                flags);
    }
    return nullptr;
}

}  // namespace

// Fills values_ in plan order with each parameter's starting value. Properties and
// plugin.parameters are read at the same index i, so the plan needs one entry per parameter in the
// same order. No flag is set, because the first Configure sends every value anyway.
ElementCore::ElementCore(const ElementClassData& data, GstElement* element)
    : data_(data), session_(data.plugin, element) {
    for (std::size_t i = 0; i < data.properties.size(); ++i) {
        values_.push_back(DefaultValue(data.plugin.parameters[i], data.properties[i]));
    }
    changed_.assign(values_.size(), false);
}

// Null for an object with no core attached, which the property functions treat as nothing to do.
ElementCore* ElementCore::Of(gpointer object) {
    return static_cast<ElementCore*>(g_object_get_qdata(G_OBJECT(object), CoreQuark()));
}

void ElementCore::Attach(gpointer object, ElementCore* core) {
    g_object_set_qdata_full(G_OBJECT(object), CoreQuark(), core, &DeleteCore);
}

// May be called from any thread, so the value is only stored and flagged under the mutex. The GL
// thread sends it at the next frame.
void ElementCore::SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    ElementCore* core = Of(object);
    if (core == nullptr) return;
    std::lock_guard<std::mutex> lock(core->mutex_);
    if (id == kPropertyBpm) {
        core->bpm_ = g_value_get_float(value);
        return;
    }
    // The first test keeps the subtraction from wrapping below zero. Ids past the last parameter
    // are warned about and ignored.
    if (id < kFirstParameterProperty || id - kFirstParameterProperty >= core->values_.size()) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    const std::size_t index = id - kFirstParameterProperty;
    ParameterValue& target = core->values_[index];
    switch (target.kind) {
        case PropertyKind::kFloat: target.number = g_value_get_float(value); break;
        case PropertyKind::kInteger: target.number = static_cast<float>(g_value_get_int(value)); break;
        case PropertyKind::kBoolean: target.number = g_value_get_boolean(value) ? 1.0f : 0.0f; break;
        case PropertyKind::kOption: {
            const auto& options = core->data_.plugin.parameters[index].options;
            // Out-of-range enum numbers are pulled into range: with 5 options, 7 picks option 4
            // and -1 picks option 0. The stored number is that option's FFGL value.
            const auto option = static_cast<std::size_t>(std::clamp<gint>(g_value_get_enum(value), 0,
                                                                           static_cast<gint>(options.size()) - 1));
            target.number = options[option].value;
            break;
        }
        case PropertyKind::kText: {
            const char* text = g_value_get_string(value);
            target.text = text != nullptr ? text : "";
            break;
        }
        case PropertyKind::kFloatArray: {
            // Elements past what was given keep their value; extra ones are ignored.
            const guint given = gst_value_array_get_size(value);
            // With 4 elements, a 2-item array sets elements 0 and 1, and a 6-item one sets all
            // four. Items that are neither float nor double leave their element unchanged, and
            // doubles are narrowed to float.
            for (guint i = 0; i < given && i < target.elements.size(); ++i) {
                const GValue* element = gst_value_array_get_value(value, i);
                target.elements[i] = G_VALUE_HOLDS_FLOAT(element) ? g_value_get_float(element)
                                     : G_VALUE_HOLDS_DOUBLE(element)
                                         ? static_cast<float>(g_value_get_double(element))
                                         : target.elements[i];
            }
            break;
        }
    }
    // Flagged even when the value is unchanged, so the plugin receives it again.
    core->changed_[index] = true;
}

void ElementCore::GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    ElementCore* core = Of(object);
    if (core == nullptr) return;
    std::lock_guard<std::mutex> lock(core->mutex_);
    if (id == kPropertyBpm) {
        g_value_set_float(value, core->bpm_);
        return;
    }
    if (id < kFirstParameterProperty || id - kFirstParameterProperty >= core->values_.size()) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        return;
    }
    const std::size_t index = id - kFirstParameterProperty;
    const ParameterValue& source = core->values_[index];
    switch (source.kind) {
        case PropertyKind::kFloat: g_value_set_float(value, source.number); break;
        // Integers are stored as floats and rounded to nearest on the way out, so 2.6 reads as 3.
        case PropertyKind::kInteger: g_value_set_int(value, static_cast<gint>(std::lround(source.number))); break;
        case PropertyKind::kBoolean: g_value_set_boolean(value, source.number > 0.5f); break;
        case PropertyKind::kOption: {
            const auto& options = core->data_.plugin.parameters[index].options;
            // Maps the stored FFGL value back to the first option with exactly that value. When
            // none matches, the enum reads 0.
            const auto found = std::find_if(options.begin(), options.end(),
                                            [&](const host::OptionElement& option) { return option.value == source.number; });
            g_value_set_enum(value, found != options.end() ? static_cast<gint>(found - options.begin()) : 0);
            break;
        }
        case PropertyKind::kText: g_value_set_string(value, source.text.c_str()); break;
        case PropertyKind::kFloatArray:
            // Appends one float GValue per element to value, handing each item's contents over to
            // the array.
            for (const float element : source.elements) {
                GValue item = G_VALUE_INIT;
                g_value_init(&item, G_TYPE_FLOAT);
                g_value_set_float(&item, element);
                gst_value_array_append_and_take_value(value, &item);
            }
            break;
    }
}

// Copies every value, or only the flagged ones, into pending_. Every flag is cleared in both
// cases, so values sent with all are not sent again next frame. The returned reference stays valid
// until the next call.
const std::vector<ParameterValue>& ElementCore::TakeValues(bool all) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (all || changed_[i]) pending_.push_back(values_[i]);
        changed_[i] = false;
    }
    return pending_;
}

bool ElementCore::Configure(std::uint32_t width, std::uint32_t height) {
    // There are three cases. With an instance at the same size, nothing is done. With an instance
    // at a new size, the plugin is resized and keeps its values, so none are sent. With no
    // instance yet, one is made and given every value, including those set before the stream
    // started.
    if (session_.HasInstance() && session_.Width() == width && session_.Height() == height) return true;
    if (session_.HasInstance()) return session_.Configure(width, height, {});
    return session_.Configure(width, height, TakeValues(true));
}

bool ElementCore::Render(const std::vector<std::optional<SessionInput>>& inputs, std::uint32_t outputTexture,
                         std::uint32_t width, std::uint32_t height, double hostSeconds) {
    if (!Configure(width, height)) return false;
    float bpm = kDefaultBpm;
    {
        // Only the tempo is read under the lock, and it is released before the plugin runs, so
        // setters on other threads do not wait through the plugin's frame.
        std::lock_guard<std::mutex> lock(mutex_);
        bpm = bpm_;
    }
    // Only the values changed since the last TakeValues go with this frame.
    return session_.Render(inputs, outputTexture, hostSeconds, bpm, TakeValues(false));
}

GType RegisterElementType(GType parent, ElementClassData& data, std::size_t classSize, std::size_t instanceSize,
                          GClassInitFunc classInit, GInstanceInitFunc instanceInit) {
    GTypeInfo info{};
    // The sizes are narrowed to 16 bits, the width GTypeInfo stores.
    info.class_size = static_cast<guint16>(classSize);
    info.class_init = classInit;
    // class_init receives this pointer, so data must outlive the type.
    info.class_data = &data;
    info.instance_size = static_cast<guint16>(instanceSize);
    info.instance_init = instanceInit;
    const std::string typeName = "GstFfgl-" + data.elementName.substr(std::strlen("ffgl-"));
    return g_type_register_static(parent, typeName.c_str(), &info, static_cast<GTypeFlags>(0));
}

void InstallElementClass(GObjectClass* objectClass, ElementClassData& data, const char* klass) {
    objectClass->set_property = &ElementCore::SetProperty;
    objectClass->get_property = &ElementCore::GetProperty;
    // Tempo is property 1, from 1 to 999 beats per minute, default 120.
    g_object_class_install_property(
        objectClass, kPropertyBpm,
        g_param_spec_float("bpm", "Tempo", "The tempo sent to the plugin, in beats per minute (four beats to a bar)",
                           1.0f, 999.0f, kDefaultBpm,
                           static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                    GST_PARAM_CONTROLLABLE | GST_PARAM_MUTABLE_PLAYING)));
    // Sized before the loop because MakeSpec reads optionTypes at the property's index. Property
    // i's option type is registered just before its spec is made.
    data.optionTypes.assign(data.properties.size(), 0);
    for (std::size_t i = 0; i < data.properties.size(); ++i) {
        if (data.properties[i].kind == PropertyKind::kOption) {
            data.optionTypes[i] = RegisterOptionType(data, data.properties[i], data.plugin.parameters[i]);
        }
        // Parameter i gets id kFirstParameterProperty + i, so the third parameter gets 4.
        // SetProperty and GetProperty map the id back by subtraction.
        g_object_class_install_property(objectClass, static_cast<guint>(kFirstParameterProperty + i), MakeSpec(data, i));
    }

    const host::PluginDescription& plugin = data.plugin;
    // Reads, for example, Blur (FFGL 2.1 plugin "ABCD", version 1.0). An empty description becomes
    // FFGL plugin.
    const std::string description =
        (plugin.description.empty() ? std::string("FFGL plugin") : plugin.description) + " (FFGL " +
        std::to_string(plugin.apiMajor) + "." + std::to_string(plugin.apiMinor) + " plugin \"" + plugin.uniqueId +
        "\", version " + std::to_string(plugin.versionMajor) + "." + std::to_string(plugin.versionMinor) + ")";
    auto* elementClass = GST_ELEMENT_CLASS(objectClass);
    // The about text stands as the author, or unknown when it is empty.
    gst_element_class_set_metadata(elementClass, plugin.name.c_str(), klass, description.c_str(),
                                   plugin.about.empty() ? "unknown" : plugin.about.c_str());
    // Extra metadata keys record the plugin's id and file on the class.
    gst_element_class_add_metadata(elementClass, "ffgl-id", plugin.uniqueId.c_str());
    gst_element_class_add_metadata(elementClass, "ffgl-file", plugin.file.c_str());
}

}  // namespace zelto::gst
