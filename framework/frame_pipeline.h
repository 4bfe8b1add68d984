// The frame pipeline: the pass families of one instance in one table in frame order, and the
// frame they run. Each frame begins with its values, controls and features (FrameState); then
// every family prepares (makes the targets this frame needs and says whether it runs), and the
// families run in frame order, each under its timing segment:
//   stab    input stabilisation and the reveal
//   fields  mask field, motion field, body physics; then the effect's AfterFields
//   hist    history frames      pre   the pre-pass      state  the state passes
//   main    the main program (a variant for the features in use), between the effect's hooks
//   blit    the scaled target upscaled, when the main pass drew at a reduced scale
//   debris  the pieces over the effect, when debris runs
// Every private pass draws into a target of its own; the host's framebuffer bindings and
// viewport are restored before the frame returns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "debris/debris_pass.h"
#include "diagnostics/pass_timing.h"
#include "diagnostics/perf_log.h"
#include "fields/body_physics.h"
#include "fields/input_stabilisation.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "pass_core/frame_step.h"
#include "pass_core/pass_family.h"
#include "framework/effect_hooks.h"
#include "framework/effect_inputs.h"
#include "framework/main_pass.h"
#include "framework/memory_passes.h"

namespace zelto {

// One step of the frame: a family and the timing segment it runs under.
struct FrameStep {
    PassSegment segment;
    PassFamily* family;
    bool runs = false;  // this frame's, from its Prepare
};

// The pass families of one instance.
struct FramePasses {
    FramePasses(EffectHooks& effect, const EffectInputs& inputs)
        : afterFields(effect), pre(effect, inputs), state(effect, inputs), main(effect, inputs) {}

    InputStabilisationPass stabilisation;  // with the reveal field
    MaskFieldPass mask;
    MotionFieldPass motion;
    BodyPhysicsPass physics;  // with the inertia low-pass
    EffectAfterFields afterFields;
    HistoryPass history;
    PrePass pre;
    StatePass state;
    MainPass main;
    BlitPass blit;
    DebrisPass debris;

    // The frame, in order: each family under its timing segment. Every step of the frame goes
    // through this one table: the effect programs' inputs, GL initialisation, the programs'
    // links, Prepare, Run, the release and the programs held.
    std::vector<FrameStep> Steps() {
        return {{kPassStab, &stabilisation}, {kPassFields, &mask},    {kPassFields, &motion},
                {kPassFields, &physics},     {kPassFields, &afterFields}, {kPassHist, &history},
                {kPassPre, &pre},            {kPassState, &state},    {kPassMain, &main},
                {kPassBlit, &blit},          {kPassDebris, &debris}};
    }
};

// What the host gave the frame besides its pictures.
struct HostFrame {
    int declaredWidth = 0;   // the viewport the host declared at instantiation, for the fields
    int declaredHeight = 0;
    double time = 0.0;                  // host time, in the host's unit
    double timeUnitSeconds = 1.0;       // seconds per host time unit
    float barPhase = 0.f;
};

class FramePipeline : private PassProgramBuilder, private EffectInputs {
public:
    FramePipeline(EffectHooks& effect, std::string_view pluginName);
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // At set-up: what it decided.
    void Setup(const FrameworkConfig& config) { config_ = config; }
    const FrameworkConfig& Config() const { return config_; }

    // Before GL initialisation: the frame's own inputs and every family's, into the layout the
    // effect programs share.
    void DeclareEffectInputs(ffglex::UniformLayout& layout);
    // GL initialisation: every family's Init in frame order; false at the first that fails
    // (ReleaseGL then gives back what was built), or when two families declared one unit.
    bool InitGL(const ffglex::ScreenQuad& quad);
    // One frame into the framebuffer the host bound.
    ffgl::Value RenderFrame(const ffgl::ProcessFrame& frameData, const HostFrame& host, const FrameControls& controls);
    void ReleaseGL();

    // For hooks, diagnostics and tests.
    const FramePasses& Passes() const { return passes_; }
    const FrameState& LastFrameState() const { return state_; }
    const MainVariants& MainProgramVariants() const { return passes_.main.Variants(); }
    // The frame's own inputs in the effect programs' layout.
    const FrameInputUniforms& FrameInputs() const { return frameInputs_; }
    // Programs every family holds, linked or linking.
    int ProgramsHeld() const;
    float BarCount() const { return barCount_; }

private:
    std::string_view PassFragmentText(std::string_view name) const override;
    void Bind(const FrameState& state, const EffectProgramDraw& draw) const override;

    void BeginFrame(const ffgl::TextureInfo& input, const HostFrame& host, const FrameControls& controls);
    // Every family prepares; false when one fails the frame.
    bool PrepareFamilies();
    void MarkSegment(int segment);

    EffectHooks* effect_;
    FrameworkConfig config_;
    FramePasses passes_;
    std::vector<FrameStep> steps_;

public:
    // The main program is specialised per set of features in use; off, the general program
    // always draws (for comparisons and diagnosis).
    bool& mainVariantsEnabled = passes_.main.variantsEnabled;

private:
    FrameInputUniforms frameInputs_;
    bool unitsDistinct_ = true;  // no two declared samplers share a texture unit
    FrameState state_;
    FrameStepClock frameStep_;
    int maxTextureSize_ = 0;
    bool programsStarted_ = false;  // the first frame started the late programs' links
    bool linksSettled_ = false;     // and none of them is linking any more
    float barCount_ = 0.f;
    float lastBarPhase_ = 0.f;
    PerfLog perfLog_;
    bool timingAttached_ = false;  // holds the pass-timing queries of its context
    int runningSegment_ = -1;
};

}  // namespace zelto
