// What tests and diagnostics read of a debris pass, in one value (DebrisPass::Inspect): its clock
// and current state set, what it prepared, and its textures.
#pragma once

#include <cstdint>

#include "sdk/gl.h"
#include "sdk/render_target.h"

namespace zelto {

struct DebrisInspection {
    std::uint32_t counter = 0;  // debris frames run so far
    float particleTime = 0.f;
    int currentSet = 0;         // the state set holding the current state
    int preparedWidth = 0;      // the internal size last prepared; 0 after the GL release
    int preparedHeight = 0;
    bool failed = false;        // a program failed to build; not tried again until the release
    int autoMaterial = 0;       // the material row "Auto" picks
    // The internal-size RGBA8 target the main pass draws the effect into; null when not prepared.
    const ffglex::RenderTarget* colourTarget = nullptr;
    GLuint stageTextures[2][4] = {};  // per set, the four 96 x 1 RGBA32F stages
    GLuint atlasTextures[2] = {};     // per set, the 384 x 256 RGBA8 atlas
    // The tile mask of the last frame drawn: one RGBA8 texel per tile, r 255 where a piece may draw.
    GLuint tileMaskTexture = 0;
    int accumulationWidth = 0;  // the host-viewport-size targets the pieces accumulate into
    int accumulationHeight = 0;
};

}  // namespace zelto
