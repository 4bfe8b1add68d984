// Debris: 96 pieces of the effect's picture that break off the performer, fly, bounce and fade
// with one of ten materials. A pass family: when the frame's features want debris and its
// programs, state and targets are there, its Prepare takes the main pass's target (the debris
// colour target, at the internal size), so the main pass draws the effect into it; its Run
// then simulates (debris_simulation.h), captures the new pieces' pictures and draws the
// finished frame, the pieces over the effect, into the host's framebuffer (debris_drawing.h).
#pragma once

#include <string_view>

#include "debris/debris_drawing.h"
#include "debris/debris_frame.h"
#include "debris/debris_inspection.h"
#include "debris/debris_programs.h"
#include "debris/debris_simulation.h"
#include "pass_core/pass_family.h"
#include "pass_core/shared_target_pool.h"

namespace zelto {

class DebrisPass : public PassFamily {
public:
    static constexpr int kPieceCount = debris_constants::kPieceCount;
    static constexpr int kStageCount = DebrisSimulation::kStageCount;
    static constexpr int kAtlasWidth = DebrisSimulation::kAtlasWidth;
    static constexpr int kAtlasHeight = DebrisSimulation::kAtlasHeight;

    DebrisPass() = default;
    DebrisPass(const DebrisPass&) = delete;
    DebrisPass& operator=(const DebrisPass&) = delete;

    // The effect's default material for "Auto" (0..9, clamped), how to build the programs (on
    // first use) and the screen quad every full-screen step draws. No GL call.
    bool Init(const PassSetup& setup) override;
    // Starts linking the programs in the background, ahead of their first use (debris is off
    // at instantiation); Prepare then waits for them without debris.
    void StartPrograms() override { programs_.StartAll(); }
    bool SettleLinks() override { return programs_.SettleLinks(); }
    // With debris wanted: programs, state, geometry, the colour target at the internal size and
    // the accumulation targets at the host viewport's; when all are there, the main pass draws
    // into the colour target. A failed build is remembered until Release; a target or texture
    // that could not be made is tried again on the next frame.
    Prepared Prepare(FrameState& state) override;
    // Simulation, atlas, then the finished frame (effect and pieces) into the framebuffer bound
    // on entry, at the host viewport.
    void Run(FrameState& state) override;
    // Programs, state, geometry, accumulation targets, tile mask and the hold on the colour
    // target. The clock and the current set persist.
    void Release() override;
    int ProgramsHeld() const override { return programs_.Held(); }

    DebrisInspection Inspect() const;

private:
    DebrisFrameValues MakeFrameValues(const DebrisControls& controls, float frameStepSeconds) const;
    const ffglex::RenderTarget* ColourTarget() const { return SharedTargetPool::Target(colourTarget_); }

    int autoMaterial_ = 0;
    const ffglex::ScreenQuad* quad_ = nullptr;
    DebrisPrograms programs_;
    DebrisSimulation simulation_;
    DebrisDrawing drawing_;
    int width_ = 0;  // internal size last prepared
    int height_ = 0;
    bool withPieces_ = false;  // this frame's accumulation targets exist
    SharedTargetPool::Handle colourTarget_ = nullptr;
};

}  // namespace zelto
