// The FFGL host inside one element, on GStreamer's GL thread: one plugin instance at the
// output's size, the alpha conversions around it, and the GL state an FFGL plugin expects handed
// to it with GStreamer's own put back after every call. Failures are posted on the element as
// GStreamer error and warning messages that name the plugin and the reason.
#pragma once

#include <gst/gl/gl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gst/alpha_passes.h"
#include "gst/property_plan.h"
#include "host/host_framebuffer.h"
#include "host/plugin_description.h"
#include "host/plugin_instance.h"

namespace zelto::gst {

class LoadedPlugin;

// A value for the plugin's parameter, as the element sends it.
struct ParameterValue {
    std::uint32_t index = 0;
    PropertyKind kind = PropertyKind::kFloat;
    float number = 0.0f;          // every kind but text and arrays (an option's element value)
    std::string text;             // kText
    std::vector<float> elements;  // kFloatArray
};

// One input picture: a GL texture of GStreamer's, straight alpha, first row at the top.
struct SessionInput {
    std::uint32_t texture = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class FfglSession {
public:
    FfglSession(const host::PluginDescription& plugin, GstElement* element);
    FfglSession(const FfglSession&) = delete;
    FfglSession& operator=(const FfglSession&) = delete;

    // Everything below on the GL thread, with the context current.

    // Checks the context (OpenGL 4.1 core), loads the plugin file and the conversions.
    bool Start(GstGLContext* context);
    // Makes the instance at this output size, or resizes it (code 23); the values are sent to a
    // new instance.
    bool Configure(std::uint32_t width, std::uint32_t height, const std::vector<ParameterValue>& allValues);
    // One frame: the changed values, host time and beat, the inputs premultiplied (null entries
    // for inputs without a picture), the plugin's frame, and its picture into the output texture
    // (straight alpha, of the configured size). A frame the plugin refuses posts a warning.
    bool Render(const std::vector<std::optional<SessionInput>>& inputs, std::uint32_t outputTexture,
                double hostSeconds, float bpm, const std::vector<ParameterValue>& changes);
    // Releases the instance and every GL object of the element.
    void Stop();

    bool HasInstance() const { return instance_.has_value(); }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

private:
    void PostError(const std::string& what, const std::string& reason) const;
    void SendValues(const std::vector<ParameterValue>& values);
    bool PrepareInputs(const std::vector<std::optional<SessionInput>>& inputs);

    const host::PluginDescription& plugin_;
    GstElement* element_;
    LoadedPlugin* loaded_ = nullptr;
    std::string renderer_;  // "renderer, OpenGL version", for messages
    AlphaPasses passes_;
    std::optional<host::PluginInstance> instance_;
    host::HostFramebuffer output_;                // what the plugin draws into
    std::vector<host::HostFramebuffer> inputs_;   // the premultiplied inputs
    std::vector<ffgl::TextureInfo> inputRecords_;
    std::vector<ffgl::TextureInfo*> inputPointers_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool frameFailing_ = false;  // warned about; the next good frame resets it
};

}  // namespace zelto::gst
