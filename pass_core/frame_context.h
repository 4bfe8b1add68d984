// What one frame's passes share: the values computed at the start of the frame, the controls
// read once per frame and the features decided from them, and what the families publish for
// the families after them (FrameState). The values, controls and features are complete before
// the first family prepares; the families only add what they make.
#pragma once

#include "pass_core/frame_features.h"
#include "sdk/ffgl_abi.h"
#include "sdk/gl.h"
#include "sdk/render_target.h"
#include "sdk/shader.h"

namespace zelto {

struct FrameContext {
    const ffgl::TextureInfo* hostInput = nullptr;  // the host's input 0, during the frame only
    GLuint inputTexture = 0;  // the host's texture (the stabilised one is the stabilisation's output)
    float maxU = 1.f;         // picture width / hardware width
    float maxV = 1.f;
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;  // GL viewport on entry
    float renderScale = 1.f;
    int internalWidth = 16;
    int internalHeight = 16;
    bool bigOutput = false;
    int fieldHeight = 16;
    float fieldTexelX = 1.f / 480.f;
    float fieldTexelY = 1.f / 16.f;
    double hostTime = 0.0;            // seconds, whatever unit the host counts in
    // The frame step is updated once per frame, once every family has prepared and before any
    // runs. The passes of the analysis stage before the physics (stabilisation, reveal,
    // mask-field stabilisation, motion field) read the previous frame's step, as though it were
    // updated after the motion field; the physics passes and later read this one's.
    float previousFrameStepSeconds = 1.f / 60.f;
    float frameStepSeconds = 1.f / 60.f;
    float beatClock = 0.f;
};

// The host controls the framework's passes read, once per frame, from parameter indices
// resolved when the effect was set up. A control the effect does not have keeps the value
// given here, which is what the passes take for a missing parameter.
struct FrameControls {
    float motionMode = 0.f;   // "Motion_Mode": 1 is "Motion"
    float motion = 0.f;       // "Motion"
    float motionSens = 0.f;   // "Motion_Sens"
    float motionDecay = 0.f;  // "Motion_Decay"
    float debris = 0.f;       // "Debris"
    float collide = 1.f;      // "Collide"
    float ground = 1.f;       // "Ground"
    float material = 0.f;     // "Material", an option index
    float edgeSmooth = 0.f;   // "Edge_Smooth"
    bool hasInertia = false;
    float inertia = 0.f;      // "Inertia" (debris counts a missing one as 1)
    float scope = 0.f;        // "Scope": 1 is "Person"
    float maskSource = 0.f;   // "Mask_Source"
    float lumaKey = 0.f;      // "Luma_Key"
    bool hasRenderScale = false;
    float renderScale = 0.f;  // "Render_Scale", an option index
    bool hasDelay = false;    // an effect's own "Delay": seconds between history captures
    float delay = 0.f;
    float studio3D = 0.f;     // "Studio_3D"
    // The effect's feature switch parameters (FrameworkOptions::featureSwitches), in order.
    static constexpr int kMaxFeatureSwitches = 8;
    float featureSwitches[kMaxFeatureSwitches] = {};
    int featureSwitchCount = 0;
};

// A texture a family made, with its size: what the families after it read.
struct TextureView {
    GLuint texture = 0;
    int width = 0;
    int height = 0;

    bool Present() const { return texture != 0; }
    static TextureView Of(const ffglex::RenderTarget& target) {
        return {target.Texture(), target.Width(), target.Height()};
    }
};

// What the families publish for the families after them, each under its name; an empty view
// where nothing was made. What only the effect's programs read, a family binds itself (its
// effect inputs, pass_family.h).
struct FrameOutputs {
    TextureView input;         // the stabilisation: its stabilised frame, or the host's input as it is
    TextureView maskField;     // the mask field: the stabilised field (r coverage, g small blur, b wide blur, a luma)
    TextureView motionField;   // the motion field; empty when the effect runs no motion analysis
    TextureView physicsField;  // body physics: rg body velocity, ba spring displacement
};

// Where the main program draws this frame: into the host's framebuffer, a scaled target the
// blit then upscales, or the debris colour target the debris pass composites from.
enum class MainRoute { kDirect, kScaled, kDebris };

// One frame as its passes see it.
struct FrameState {
    FrameContext frame;
    FrameControls controls;
    FrameFeatures features;
    bool fieldsWanted = true;  // the analysis fields run (an effect may need none this frame)
    FrameOutputs outputs;
    // Set while the families prepare: a family that draws after the main pass may take its
    // target (the debris colour target, the blit's scaled target); null draws into the host's
    // framebuffer at its viewport.
    MainRoute route = MainRoute::kDirect;
    const ffglex::RenderTarget* mainTarget = nullptr;
    // A field family made its targets anew: the frame step restarts, as the physics does.
    bool fieldsRestarted = false;
};

}  // namespace zelto
