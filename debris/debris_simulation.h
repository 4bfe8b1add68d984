// The debris simulation: two sets of state, each four 96 x 1 RGBA32F stage textures and a
// 384 x 256 RGBA8 atlas of the pieces' pictures. Each frame the simulation program reads the
// current set and writes the other's four stages at once (through the set's multi-target
// framebuffer), the atlas capture takes the pictures of the pieces born in it, and the sets
// swap. The clock and the current set outlive the GL release.
#pragma once

#include "debris/debris_clock.h"
#include "debris/debris_constants.h"
#include "debris/debris_inspection.h"
#include "debris/debris_programs.h"
#include "sdk/multi_target_framebuffer.h"
#include "sdk/screen_quad.h"

namespace zelto {

// The current set's textures, as the drawing reads them.
struct DebrisState {
    GLuint stages[4] = {};
    GLuint atlas = 0;
};

class DebrisSimulation {
public:
    static constexpr int kStageCount = 4;
    static constexpr int kAtlasWidth = debris_constants::kAtlasColumns * debris_constants::kAtlasTileTexels;
    static constexpr int kAtlasHeight = debris_constants::kAtlasRows * debris_constants::kAtlasTileTexels;

    // The two sets, made when they do not exist, all dead pieces; a new internal size keeps
    // them (the state is in uv units, so the pieces fly on). False when they cannot be made.
    bool Prepare();
    // Advances the clock by the frame's step; then the frame's values take its seed and time.
    void Advance(float frameStepSeconds) { clock_.Advance(frameStepSeconds); }
    const DebrisClock& Clock() const { return clock_; }
    // One frame from `fields` and the effect's picture (`effect`, internal size): the simulation,
    // the atlas capture, and the swap.
    void Run(const DebrisPrograms& programs, const DebrisFrameValues& values, const FrameOutputs& fields,
             GLuint effect, const ffglex::ScreenQuad& quad);
    DebrisState Current() const;
    void Release();
    void Inspect(DebrisInspection& inspection) const;

private:
    bool Present() const;
    void Simulate(const DebrisPrograms& programs, const DebrisFrameValues& values, const FrameOutputs& fields,
                  GLuint effect, const ffglex::ScreenQuad& quad, int cur, int nxt);
    void CaptureAtlas(const DebrisPrograms& programs, const DebrisFrameValues& values, GLuint effect,
                      const ffglex::ScreenQuad& quad, int cur, int nxt);

    DebrisClock clock_;
    int set_ = 0;  // the set holding the current state
    ffglex::RenderTarget stages_[2][kStageCount];
    ffglex::RenderTarget atlases_[2];
    ffglex::MultiTargetFramebuffer stageFramebuffers_[2];
};

}  // namespace zelto
