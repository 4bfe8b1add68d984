// What one debris frame works with: the controls made safe for debris, and the values the
// simulation and the drawing send their programs.
#pragma once

#include "debris/debris_materials.h"
#include "pass_core/frame_context.h"

namespace zelto {

struct DebrisControls {
    float amount = 0.f;          // "Debris"
    int materialOption = 0;      // "Material", rounded half away from zero (0 None, 1 Auto, 2..11)
    float collide = 1.f;         // "Collide"
    float ground = 1.f;          // "Ground"
    float inertia = 1.f;         // "Inertia"
};

// The frame's controls as debris reads them.
DebrisControls DebrisControlsOf(const FrameControls& controls);

// The uniforms of one frame, from the controls made safe.
struct DebrisFrameValues {
    const DebrisMaterial* material = nullptr;
    float amount = 0.f;
    float collide = 1.f;
    float ground = 1.f;
    float inertia = 1.f;
    float dt = 1.f / 60.f;
    float seed = 1.f;
    float aspect = 1.7778f;
    float particleTime = 0.f;
};

}  // namespace zelto
