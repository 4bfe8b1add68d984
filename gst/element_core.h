// What the three kinds of element (filter, source, mixer) share: the plugin's description and
// property plan per element type, the property values as GStreamer sets them (from any thread,
// the controller's included), and the FFGL session that sends the changed ones to the plugin
// at the next frame.
#pragma once

#include <gst/gl/gl.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gst/ffgl_session.h"
#include "gst/property_plan.h"
#include "host/plugin_description.h"

namespace zelto::gst {

// Per element type, made at registration and kept for the life of the process.
struct ElementClassData {
    host::PluginDescription plugin;
    std::string elementName;
    std::vector<PropertyPlan> properties;
    std::vector<GType> optionTypes;  // per property; 0 where it is not an option
};

// Property ids: the tempo first, then one per parameter in the plan's order.
enum : guint { kPropertyBpm = 1, kFirstParameterProperty = 2 };
inline constexpr float kDefaultBpm = 120.0f;

class ElementCore {
public:
    ElementCore(const ElementClassData& data, GstElement* element);

    // The core of an element made from one of our types (kept as the object's data).
    static ElementCore* Of(gpointer object);
    static void Attach(gpointer object, ElementCore* core);  // owned by the object from then on

    const ElementClassData& Data() const { return data_; }
    FfglSession& Session() { return session_; }

    // GObject's property functions, shared by the three kinds.
    static void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec);
    static void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec);

    // GL thread: the inputs of the next frame, in a list kept between frames.
    std::vector<std::optional<SessionInput>>& Inputs(std::size_t count) {
        inputs_.resize(count);
        return inputs_;
    }

    // GL thread: the instance at this output size, then one frame at this host time (the
    // stream's running time), with the values changed since the last frame.
    bool Configure(std::uint32_t width, std::uint32_t height);
    bool Render(const std::vector<std::optional<SessionInput>>& inputs, std::uint32_t outputTexture,
                std::uint32_t width, std::uint32_t height, double hostSeconds);

private:
    const std::vector<ParameterValue>& TakeValues(bool all);  // into pending_

    const ElementClassData& data_;
    FfglSession session_;
    std::mutex mutex_;  // guards what follows
    std::vector<ParameterValue> values_;
    std::vector<bool> changed_;
    float bpm_ = kDefaultBpm;
    std::vector<ParameterValue> pending_;  // GL thread only: reused every frame
    std::vector<std::optional<SessionInput>> inputs_;
};

// Installs the tempo and the parameters' properties on an element class, and its metadata
// (klass as GStreamer's element classification, e.g. "Filter/Effect/Video").
void InstallElementClass(GObjectClass* objectClass, ElementClassData& data, const char* klass);

// The element type of one plugin, derived from `parent`: its class_init gets `data` as its class
// data. Named after the element ("ffgl-zelto-korvo" is "GstFfgl-zelto-korvo").
GType RegisterElementType(GType parent, ElementClassData& data, std::size_t classSize, std::size_t instanceSize,
                          GClassInitFunc classInit, GInstanceInitFunc instanceInit);

}  // namespace zelto::gst
