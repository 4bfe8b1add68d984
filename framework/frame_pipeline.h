// The frame pipeline: the pass families of one instance, the main program's variants, and the
// frame they run. Each frame begins with its values and controls (FrameState), makes the
// analysis fields' targets when their size changed, chooses where the main pass draws, then
// runs the families in frame order, each under its timing segment, with the effect's hooks at
// their points:
//   stab    input stabilisation and the reveal
//   fields  mask field, motion field, body physics; then the effect's AfterFields
//   hist    history frames      pre   the pre-pass      state  the state passes
//   main    the main program (a variant for the features in use), between the effect's hooks
//   blit    the scaled target upscaled, when the main pass drew at a reduced scale
//   debris  the pieces over the effect, when debris runs
// Every private pass draws into a target of its own; the host's framebuffer bindings and
// viewport are restored before the frame returns.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "debris/debris_pass.h"
#include "diagnostics/perf_log.h"
#include "fields/body_physics.h"
#include "fields/input_stabilisation.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "pass_core/frame_step.h"
#include "pass_core/pass_family.h"
#include "framework/effect_hooks.h"
#include "framework/main_pass.h"
#include "framework/main_variants.h"
#include "framework/memory_passes.h"

namespace zelto {

// The pass families of one instance.
struct FramePasses {
    explicit FramePasses(EffectHooks& effect) : pre(effect), state(effect), main(effect) {}

    InputStabilisationPass stabilisation;  // with the reveal field
    MaskFieldPass mask;
    MotionFieldPass motion;
    BodyPhysicsPass physics;  // with the inertia low-pass
    HistoryPass history;
    PrePass pre;
    StatePass state;
    MainPass main;
    BlitPass blit;
    DebrisPass debris;
};

// What the host gave the frame besides its pictures.
struct HostFrame {
    int declaredWidth = 0;   // the viewport the host declared at instantiation, for the fields
    int declaredHeight = 0;
    double time = 0.0;                  // host time, in the host's unit
    double timeUnitSeconds = 1.0;       // seconds per host time unit
    float barPhase = 0.f;
};

class FramePipeline : private PassProgramBuilder {
public:
    FramePipeline(EffectHooks& effect, std::string_view pluginName);
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // At set-up: what it decided, and the general main program's switches and composed text
    // with the effect's feature switches, from which the variants are made.
    void Setup(const FrameworkConfig& config, const CompositionSwitches& switches, const std::string& generalText,
               const std::vector<std::string>& featureSwitches);
    const FrameworkConfig& Config() const { return config_; }

    // GL initialisation: every family's Init in frame order; false at the first that fails
    // (ReleaseGL then gives back what was built).
    bool InitGL(const ffglex::ScreenQuad& quad);
    // One frame into the framebuffer the host bound; `generalProgram` is the main program the
    // SDK built and sent the standard and parameter uniforms to.
    ffgl::Value RenderFrame(const ffgl::ProcessFrame& frameData, const HostFrame& host, const FrameControls& controls,
                            const ffglex::Shader& generalProgram);
    void ReleaseGL();

    // The main program is specialised per set of features in use; off, the general program
    // always draws (for comparisons and diagnosis).
    bool mainVariantsEnabled = true;

    // For hooks, diagnostics and tests.
    const FramePasses& Passes() const { return passes_; }
    const FrameState& LastFrameState() const { return state_; }
    const MainVariants& MainProgramVariants() const { return mainVariants_; }
    // Programs every family and the variants hold, linked or linking.
    int ProgramsHeld() const;
    float BarCount() const { return barCount_; }

private:
    std::string_view PassFragmentText(std::string_view name) const override;

    void BeginFrame(const ffgl::TextureInfo& input, const HostFrame& host, const FrameControls& controls);
    bool PrepareFields();
    // The main program for this frame's features: a linked variant, or the general program.
    const ffglex::Shader& MainProgramForFrame(const ffglex::Shader& generalProgram);
    // Where the main pass draws: the debris colour target, the blit's scaled target, or the
    // host's framebuffer.
    void ChooseRoute();
    void Step(int segment, PassFamily& family);
    void MarkSegment(int segment);

    EffectHooks* effect_;
    FrameworkConfig config_;
    FramePasses passes_;
    // Every family, in frame order: what each life-cycle step goes through.
    std::array<PassFamily*, 10> families_;
    MainVariants mainVariants_;
    FrameState state_;
    FrameStepClock frameStep_;
    int fieldHeight_ = 0;  // of the analysis-field targets last made; 0 for none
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
