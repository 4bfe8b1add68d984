// What one frame's passes share: the values computed at the start of the frame, the controls
// read once per frame, and what each pass made for the passes after it (FrameState). Both the
// values and the controls are complete before the first pass runs; passes only add their
// products.
#pragma once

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

// This frame's input and analysis fields, as the passes after the fields stage read them.
struct FieldTextures {
    GLuint input = 0;    // the host's input, or its stabilised copy when that pass ran
    GLuint mask = 0;     // the stabilised mask field
    GLuint motion = 0;   // the motion field; 0 when the effect runs none
    GLuint physics = 0;  // the physics field
};

// Where the main program draws this frame: into the host's framebuffer, a scaled target the
// blit then upscales, or the debris colour target the debris pass composites from.
enum class MainRoute { kDirect, kScaled, kDebris };

// What the memory passes made for the main program (and the state pass): 0 where none exists.
struct MemoryTextures {
    static constexpr int kHistorySlots = 4;
    int historyCount = 0;                    // history frames the effect keeps; 0 when none exist
    GLuint history[kHistorySlots] = {};      // newest first; slots past the count repeat the oldest
    float historyAges[kHistorySlots] = {};   // seconds since each was captured
    GLuint pre = 0;
    float preTexelX = 0.f, preTexelY = 0.f;
    GLuint state = 0;
    float stateTexelX = 0.f, stateTexelY = 0.f;
    float stateStepSeconds = 0.f;
};

// One frame as its passes see it.
struct FrameState {
    FrameContext frame;
    FrameControls controls;
    bool fieldsWanted = true;  // the analysis fields run (an effect may need none this frame)
    FieldTextures fields;      // the input every pass after the stabilisation reads, and the fields
    GLuint inertiaField = 0;   // the displacement's average for big outputs
    GLuint revealField = 0;    // 0 when the reveal has not run
    MemoryTextures memory;
    MainRoute route = MainRoute::kDirect;
    // The offscreen target the main program draws into (kScaled, kDebris); null draws into the
    // host's framebuffer at its viewport.
    const ffglex::RenderTarget* mainTarget = nullptr;
    // The main program drawn this frame: the general one or a variant of it.
    const ffglex::Shader* mainProgram = nullptr;
};

}  // namespace zelto
