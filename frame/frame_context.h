// What one frame's passes share: the values computed at the start of RenderFrame and the
// controls read once per frame. Every pass family receives these two, const, and nothing of
// FXBase; both are complete before the first pass runs.
#pragma once

#include "sdk/ffgl_abi.h"
#include "sdk/gl.h"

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
    // The frame step is updated once per frame, after the motion field and before the physics
    // passes: the passes before that point (stabilisation, reveal, mask-field stabilisation,
    // motion field) read the previous frame's step, the physics passes and later this one's.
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
    float inertia = 0.f;      // "Inertia" (debris counts a missing one as 1 itself)
    float scope = 0.f;        // "Scope": 1 is "Person"
    float maskSource = 0.f;   // "Mask_Source"
    float lumaKey = 0.f;      // "Luma_Key"
    bool hasRenderScale = false;
    float renderScale = 0.f;  // "Render_Scale", an option index
    bool hasDelay = false;    // an effect's own "Delay": seconds between history captures
    float delay = 0.f;
};

// This frame's input and analysis fields, as the passes after the fields stage read them.
struct FieldTextures {
    GLuint input = 0;    // the host's input, or its stabilised copy when that pass ran
    GLuint mask = 0;     // the stabilised mask field
    GLuint motion = 0;   // the motion field; 0 when the effect runs none
    GLuint physics = 0;  // the physics field
};

}  // namespace zelto
