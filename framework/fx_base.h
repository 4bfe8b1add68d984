// FXBase: the framework's effect base class. An effect's constructor adds its own parameters
// and calls SetupFramework with its GLSL source; FXBase adds the framework parameters,
// composes the programs, builds the pass families at GL initialisation, runs them in the frame
// pipeline's fixed order and releases them at GL release.
//
// Each pass family is an object of its own (fields/, debris/, framework/main_pass.h,
// framework/memory_passes.h) that owns its programs, targets and warm-up; FXBase keeps the
// effect-facing settings, the order of the passes and the per-frame controls.
//
// Sections: construction, set-up and GL resources (fx_base.cpp), framework parameters and the
// per-frame controls (framework_parameters.cpp), the frame pipeline (frame_pipeline.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "debris/debris_pass.h"
#include "diagnostics/perf_log.h"
#include "fields/body_physics.h"
#include "fields/input_stabilisation.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "framework/composition.h"
#include "framework/framework_options.h"
#include "frame/field_size.h"
#include "frame/frame_context.h"
#include "frame/frame_step.h"
#include "frame/framework_config.h"
#include "frame/pass_program.h"
#include "frame/shared_target_pool.h"
#include "framework/main_pass.h"
#include "framework/main_variants.h"
#include "framework/memory_passes.h"
#include "sdk/effect.h"

namespace zelto {

// The pass families of one instance, in frame order.
struct FramePasses {
    InputStabilisationPass stabilisation;  // with the reveal field
    MaskFieldPass mask;
    MotionFieldPass motion;
    BodyPhysicsPass physics;  // with the inertia low-pass
    MemoryPasses memory;
    MainPass main;
    DebrisPass debris;
};

class FXBase : public ffglqs::Effect,
               private PassProgramBuilder,
               private EffectPrograms,
               private MainDrawHooks,
               private MainVariantBuilder {
public:
    FXBase();
    ~FXBase() override;

    ffgl::Value InitGLResources() override;
    ffgl::Value RenderFrame(const ffgl::ProcessFrame& frame) override;
    void ReleaseGLResources() override;

    virtual void BeforeMainDraw() {}
    virtual void AfterMainDraw() {}
    virtual void AfterFields() {}
    virtual void BindBrand(GLuint program) {}
    virtual void UnbindBrand() {}
    // The picture the framework analyses when the host gives no input (a source's frames);
    // without one such a frame fails.
    virtual const ffgl::TextureInfo* StandInInput() const { return nullptr; }
    // Whether the analysis fields (mask, motion, physics) run this frame. Always, unless an
    // effect whose own source reads none of them knows that its controls need none now.
    virtual bool FieldsWanted() const { return true; }

    // What the set-up decided: complete once SetupFramework has run, never changed after.
    const FrameworkConfig& Config() const { return config_; }
    // The main program is specialised per set of features in use; off, the general program
    // always draws (for comparisons and diagnosis).
    bool mainVariantsEnabled = true;

    // The pass families, for hooks and diagnostics that read what a pass made.
    const FramePasses& Passes() const { return passes_; }
    // The values and controls of the last frame RenderFrame ran.
    const FrameContext& LastFrame() const { return frame_; }
    const FrameControls& LastControls() const { return controls_; }
    // The input (stabilised or the host's) and fields the passes after the fields stage read.
    const FieldTextures& LastFields() const { return fields_; }
    float BarCount() const { return barCount_; }
    int ProgramsHeld() const;
    const MainVariants& MainProgramVariants() const { return mainVariants_; }

protected:
    // Called once, at the end of the effect's constructor, after its own parameters: adds the
    // framework's controls and composes the programs from the options.
    void SetupFramework(const FrameworkOptions& options);

    // The main program the frame's main pass draws with (the general program or a specialised
    // variant of it), for hooks around the main draw that set uniforms of their own.
    const ffglex::Shader& MainProgramDrawn() const { return *mainDrawn_; }

    // A replacement for the fragment text of one of the framework's passes; empty keeps the
    // pass's own. Tests replace one to force a build failure.
    std::string_view PassFragmentText(PassShader which) const override;
    // The framework's uniforms and samplers in every effect program.
    void AddEffectUniforms(ffglex::UniformLayout& layout) const override;

    // Debris: whether it can run this frame (acquiring its colour target), and its passes,
    // which end with the finished frame in the host's framebuffer.
    bool PrepareDebris(int internalWidth, int internalHeight);
    void RenderDebris(const FrameContext& frame);
    DebrisControls DebrisControlsOf(const FrameControls& controls) const;

private:
    // Parameter indices of the framework's controls, resolved once the parameters exist.
    struct ControlIndices {
        int motionMode = -1, motion = -1, motionSens = -1, motionDecay = -1, debris = -1, collide = -1,
            ground = -1, material = -1, edgeSmooth = -1, inertia = -1, scope = -1, maskSource = -1,
            lumaKey = -1, renderScale = -1, delay = -1;
    };

    // Adds the framework's parameters and derives the switches that depend on them into `config`.
    void AddFrameworkParameters(std::string_view source, InertiaHandling inertia, FrameworkConfig& config);
    void ResolveFeatureSwitches();
    void ResolveControlIndices();
    void ReadControls(FrameControls& controls) const;
    float ValueAt(int index, float fallback) const;

    // EffectPrograms: the pre-pass and state programs, built like the main program.
    bool BuildEffectProgram(ffglex::Shader& program, const std::string& composedSource) override;
    void SendEffectUniforms(const ffglex::Shader& program) override;
    // MainDrawHooks.
    void BeforeDraw(const ffglex::Shader& program) override;
    void AfterDraw() override;
    // MainVariantBuilder.
    bool BeginMainVariant(ffglex::Shader& program, const std::string& composedText) override;
    // The main program to draw this frame: a linked variant for the features in use, or the
    // general one.
    ffglex::Shader& MainProgramForFrame();

    // Frame pipeline (frame_pipeline.cpp).
    bool EnsureFieldTargets(int fieldHeight);
    void BeginFrame(const ffgl::TextureInfo& input, int fieldHeight, FrameContext& frame);
    void RunFields(const FrameContext& frame, GLuint input);
    MainRoute RunMainPass(const FrameContext& frame, const FieldTextures& fields);
    FieldTextures CurrentFields(GLuint input) const;

    FrameworkConfig config_;
    bool optionalProgramsBegun_ = false;   // the reveal's and debris' programs were started
    bool backgroundLinksSettled_ = false;  // and none of the passes' programs is linking any more
    FramePasses passes_;
    MainVariants mainVariants_;
    const ffglex::Shader* mainDrawn_ = &shader_;
    std::vector<std::string> featureSwitches_;   // declared by the effect, in order
    int studio3DIndex_ = -1;
    int featureSwitchIndices_[kMaxEffectSwitches] = {};
    ControlIndices indices_;
    FrameContext frame_;
    FrameControls controls_;
    FieldTextures fields_;
    FrameStepClock frameStep_;
    int fieldHeight_ = 0;  // of the analysis-field targets last made; 0 for none
    int maxTextureSize_ = kMaxFieldHeight;  // the context's, read at GL initialisation
    float barCount_ = 0.f;
    float lastBarPhase_ = 0.f;

    PerfLog perfLog_;
    bool timingAttached_ = false;  // holds the pass-timing queries of its context
};

}  // namespace zelto
