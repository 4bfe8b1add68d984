// The life cycle every pass family shares. A family is one object that owns its programs,
// targets and warm-ups (the stabilisation, each analysis field, the memory passes, the main
// pass, the blit, debris); the frame pipeline holds them in one table in frame order and drives
// each through the same steps:
//   DeclareEffectInputs  before GL initialisation: the samplers and uniforms by which the effect's
//                  programs read what the family makes (below)
//   Init           at GL initialisation: builds (or starts linking) the programs it needs at once
//   StartPrograms  on the first frame: starts linking, in the background, the programs of passes
//                  that are off at instantiation, so that turning one on later need not wait
//   SettleLinks    every frame until it answers true: polls those links, so a finished one is
//                  settled (its shader objects freed) at once
//   Prepare        each frame, every family before any runs: makes the targets this frame needs
//                  (the only place they are made) and says whether the family runs
//   Run            this frame's work: reads what the families before it published and adds its own
//   Release        at GL release: every program and target; Init may follow again
//   ProgramsHeld   the programs it holds, linked or linking, for diagnostics and tests
#pragma once

#include "pass_core/frame_context.h"
#include "pass_core/framework_config.h"
#include "pass_core/pass_program.h"
#include "sdk/gl_scopes.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

// What every family gets at GL initialisation.
struct PassSetup {
    const FrameworkConfig& config;
    const PassProgramBuilder& builder;
    const ffglex::ScreenQuad& quad;
};

// Where a family stands for this frame once it has prepared.
enum class Prepared {
    kRuns,        // its Run follows
    kSkips,       // it has nothing to do this frame
    kFailsFrame,  // the frame cannot be drawn: its targets could not be made (tried again next frame)
};

// The programs built like the effect's main program: the pre-pass, the state passes and the
// main program itself. They read the families' products through the samplers and uniforms the
// families declare in their one shared layout.
enum class EffectProgramKind { kPrePass, kState, kMain };

// One draw of such a program: the program, in use, the texture units it binds, and which it is.
struct EffectProgramDraw {
    const ffglex::Shader& program;
    ffglex::ScopedTextureUnits& units;
    EffectProgramKind kind;
};

class PassFamily {
public:
    virtual ~PassFamily() = default;

    virtual bool Init(const PassSetup& setup) = 0;
    virtual void StartPrograms() {}
    virtual bool SettleLinks() { return true; }
    // May publish in `state` what decides the other families' preparation (the main target).
    virtual Prepared Prepare(FrameState& state) = 0;
    virtual void Run(FrameState& state) = 0;
    virtual void Release() = 0;
    virtual int ProgramsHeld() const = 0;

    // The effect programs' inputs this family makes: each sampler under its name and texture
    // unit (no two families share a unit), and the uniforms that go with it, added to `layout`
    // once per GL initialisation; then, for each draw of such a program, bound as the program's
    // kind reads them (what this frame did not make is not bound).
    virtual void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) {}
    virtual void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const {}
};

}  // namespace zelto
