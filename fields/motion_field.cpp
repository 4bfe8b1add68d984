/*
 * Builds and draws the motion field: each frame one program reads the frame's input and the
 * previous field, and writes the next field into a ping-pong pair of RGBA16F targets at field
 * resolution. The pair then flips, so Field() returns the field just drawn. Without motion
 * analysis in the configuration, Init builds nothing, Draw returns at once and the effect programs
 * get no motionField sampler.
 */
#include "fields/motion_field.h"

#include "fields_glsl.h"
#include "fields/temporal_weights.h"
#include "pass_core/field_size.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {

bool MotionFieldPass::Init(const PassSetup& setup) {
    quad_ = &setup.quad;
    runs_ = setup.config.motionAnalysis;
    if (!runs_) return true;
    ffglex::UniformLayout layout({{"inputTexture", units::kPassInput0}, {"prevTex", units::kPassInput1}});
    uniforms_ = {layout.Add("maxUV"), layout.Add("fieldTexel"), layout.Add("sens"), layout.Add("decay"),
                 layout.Add("warm")};
    return setup.builder.Build(program_, kProgram, {glsl::kMotionField, glsl::kMotionFieldSize}, layout);
}

bool MotionFieldPass::TargetsAt(int fieldHeight) const {
    return pair_.Present() && pair_.Current().Height() == fieldHeight;
}

bool MotionFieldPass::MakeTargets(int fieldHeight) {
    if (!pair_.Create(kFieldWidth, fieldHeight, GL_RGBA16F)) return false;
    // Cleared so that on the first frame prevTex reads a cleared history rather than undefined
    // texture contents.
    pair_.Clear();
    return true;
}

void MotionFieldPass::Draw(const FrameState& state) {
    if (!runs_) return;
    const FrameContext& frame = state.frame;
    const FrameControls& controls = state.controls;
    {
        ffglex::ScopedViewport viewport(0, 0, kFieldWidth, frame.fieldHeight);
        ffglex::ScopedFramebuffer target(pair_.Next().Framebuffer());
        ffglex::ScopedProgram program(program_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, state.outputs.input.texture);
        // Current holds last frame's field and Next is the one being written, so the pass never
        // samples the texture it renders into.
        units.Bind(units::kPassInput1, pair_.Current().Texture());
        program_.SetVec2(uniforms_.maxUV, frame.maxU, frame.maxV);
        program_.SetVec2(uniforms_.fieldTexel, frame.fieldTexelX, frame.fieldTexelY);
        program_.SetFloat(uniforms_.sens, controls.motionSens);
        // The previous frame's step: the analysis stage reads it up to this pass.
        program_.SetFloat(uniforms_.decay, FrameDecay(controls.motionDecay, frame.previousFrameStepSeconds));
        program_.SetFloat(uniforms_.warm, warmUp_.Warm() ? 1.f : 0.f);
        quad_->Draw();
    }
    // Flipped after the scopes have restored the GL state, so Current names the field just drawn
    // for Publish and for the effect programs.
    pair_.Flip();
    warmUp_.Step();
}

void MotionFieldPass::DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) {
    if (config.motionAnalysis) layout.AddSampler("motionField", kEffectUnit);
}

void MotionFieldPass::BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const {
    if (state.outputs.motionField.Present()) draw.units.Bind(kEffectUnit, state.outputs.motionField.texture);
}

}  // namespace zelto
