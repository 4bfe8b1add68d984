// FXBase: the framework's effect base class. An effect's constructor adds its own parameters
// and calls SetupFramework with its options; FXBase adds the framework's parameters, composes
// the programs, and hands the frames to its FramePipeline, which owns the pass families and runs
// them. FXBase keeps the parameters and the set-up, and answers the pipeline's questions about
// the effect's programs; an effect overrides the hooks of EffectHooks it needs.
//
// Sections: construction, set-up and GL resources (fx_base.cpp), framework parameters and the
// per-frame controls (framework_parameters.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pass_core/frame_context.h"
#include "pass_core/framework_config.h"
#include "framework/effect_hooks.h"
#include "framework/frame_pipeline.h"
#include "sdk/effect.h"

namespace zelto {

class FXBase : public ffglqs::Effect, public EffectHooks {
public:
    FXBase();
    ~FXBase() override;

    ffgl::Value InitGLResources() override;
    ffgl::Value RenderFrame(const ffgl::ProcessFrame& frame) override;
    void ReleaseGLResources() override;

    // What the set-up decided: complete once SetupFramework has run, never changed after.
    const FrameworkConfig& Config() const { return pipeline_.Config(); }
    // The pipeline that runs the frames, for hooks, diagnostics and tests.
    const FramePipeline& Pipeline() const { return pipeline_; }
    FramePipeline& Pipeline() { return pipeline_; }

    // EffectHooks: the programs built like the main program.
    bool BuildEffectProgram(ffglex::Shader& program, const std::string& composedText, EffectProgram kind) final;
    const ffglex::Shader& GeneralMainProgram() const final { return shader_; }
    void SendEffectUniforms(const ffglex::Shader& program) final;
    const ffglqs::StandardUniforms& Standard() const final { return ffglqs::Plugin::Standard(); }

protected:
    // Called once, at the end of the effect's constructor, after its own parameters: adds the
    // framework's controls and composes the programs from the options.
    void SetupFramework(const FrameworkOptions& options);

    // The framework's uniforms and samplers in every effect program.
    void AddEffectUniforms(ffglex::UniformLayout& layout) override;

private:
    // Parameter indices of the framework's controls, resolved once the parameters exist.
    struct ControlIndices {
        int motionMode = -1, motion = -1, motionSens = -1, motionDecay = -1, debris = -1, collide = -1,
            ground = -1, material = -1, edgeSmooth = -1, inertia = -1, scope = -1, maskSource = -1,
            lumaKey = -1, renderScale = -1, delay = -1, studio3D = -1;
        int featureSwitches[FrameControls::kMaxFeatureSwitches] = {};
        int featureSwitchCount = 0;
    };

    // Adds the framework's parameters and derives the switches that depend on them into `config`.
    void AddFrameworkParameters(std::string_view source, FrameworkConfig& config);
    // The effect's feature switches that name one of its parameters, at most the limit.
    std::vector<std::string> ResolveFeatureSwitches(const std::vector<std::string>& names);
    void ResolveControlIndices();
    void ReadControls(FrameControls& controls) const;
    float ValueAt(int index, float fallback) const;

    ControlIndices indices_;
    FrameControls controls_;
    FramePipeline pipeline_;
};

}  // namespace zelto
