// The life cycle every pass family shares. A family is one object that owns its programs,
// targets and warm-ups (the stabilisation, each analysis field, the memory passes, the main
// pass, the blit, debris); the frame pipeline holds them in one list in frame order and drives
// each through the same steps:
//   Init           at GL initialisation: builds (or starts linking) the programs it needs at once
//   StartPrograms  on the first frame: starts linking, in the background, the programs of passes
//                  that are off at instantiation, so that turning one on later need not wait
//   SettleLinks    every frame until it answers true: polls those links, so a finished one is
//                  settled (its shader objects freed) at once
//   Prepare        each frame before Run: makes the targets this frame needs (the only place
//                  they are made); false when the family cannot run this frame
//   Run            this frame's work: reads what the families before it made and adds its own
//   Release        at GL release: every program and target; Init may follow again
//   ProgramsHeld   the programs it holds, linked or linking, for diagnostics and tests
#pragma once

#include "pass_core/frame_context.h"
#include "pass_core/framework_config.h"
#include "pass_core/pass_program.h"
#include "sdk/screen_quad.h"

namespace zelto {

// What every family gets at GL initialisation.
struct PassSetup {
    const FrameworkConfig& config;
    const PassProgramBuilder& builder;
    const ffglex::ScreenQuad& quad;
};

class PassFamily {
public:
    virtual ~PassFamily() = default;

    virtual bool Init(const PassSetup& setup) = 0;
    virtual void StartPrograms() {}
    virtual bool SettleLinks() { return true; }
    virtual bool Prepare(const FrameState& state) = 0;
    virtual void Run(FrameState& state) = 0;
    virtual void Release() = 0;
    virtual int ProgramsHeld() const = 0;
};

}  // namespace zelto
