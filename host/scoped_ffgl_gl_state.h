// For a host that keeps GL state of its own around the plugin's calls (a GStreamer element on
// GStreamer's GL thread): remembers everything FFGL defines a default for, sets those defaults
// for the plugin, and puts the host's own state back when the scope ends.
//
//   {
//       ScopedFfglGlState pluginState;  // GStreamer's state kept, FFGL's defaults set
//       ... bind the target framebuffer and viewport, call the plugin ...
//   }                                   // GStreamer's state back, framebuffers and viewport too
//
// Texture bindings are kept for the 2D and rectangle targets of the first kCapturedTextureUnits
// units, which is where a host's own drawing binds; further units are left as they are.
#pragma once

#include <cstdint>

namespace zelto::host {

class ScopedFfglGlState {
public:
    static constexpr int kCapturedTextureUnits = 16;

    ScopedFfglGlState();  // a GL context must be current
    ~ScopedFfglGlState();
    ScopedFfglGlState(const ScopedFfglGlState&) = delete;
    ScopedFfglGlState& operator=(const ScopedFfglGlState&) = delete;

private:
    struct Captured {
        std::int32_t program = 0;
        std::int32_t activeTexture = 0;
        std::int32_t textures2d[kCapturedTextureUnits] = {};
        std::int32_t texturesRectangle[kCapturedTextureUnits] = {};
        std::int32_t vertexArray = 0;
        std::int32_t arrayBuffer = 0;
        std::int32_t uniformBuffer = 0;
        std::int32_t pixelPackBuffer = 0;
        std::int32_t pixelUnpackBuffer = 0;
        std::int32_t drawFramebuffer = 0;
        std::int32_t readFramebuffer = 0;
        std::int32_t viewport[4] = {};
        std::int32_t polygonMode = 0;
        std::int32_t frontFace = 0;
        std::int32_t blendEquations[2] = {};  // rgb, alpha
        std::int32_t blendFactors[4] = {};    // source rgb, destination rgb, source alpha, destination alpha
        std::int32_t depthFunction = 0;
        bool cullFace = false;
        bool blend = false;
        bool depthTest = false;
        bool scissorTest = false;
        unsigned char depthMask = 1;
        unsigned char colorMask[4] = {1, 1, 1, 1};
    };

    Captured captured_;
};

}  // namespace zelto::host
