#include "fields/motion_field.h"

#include "fields_glsl.h"
#include "fields/temporal_weights.h"
#include "pass_core/field_size.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {
namespace {
enum MotionUniform { kMaxUV, kFieldTexel, kSens, kDecay, kWarm };
}  // namespace

bool MotionFieldPass::Init(const PassSetup& setup) {
    quad_ = &setup.quad;
    runs_ = setup.config.motionAnalysis;
    if (!runs_) return true;
    const ffglex::UniformLayout layout{{"maxUV", "fieldTexel", "sens", "decay", "warm"},
                                       {{"inputTexture", units::kPassInput0}, {"prevTex", units::kPassInput1}}};
    return setup.builder.Build(program_, kProgram, {glsl::kMotionField, glsl::kMotionFieldSize}, layout);
}

bool MotionFieldPass::ReadyAt(int fieldHeight) const {
    return pair_.Present() && pair_.Current().Height() == fieldHeight;
}

bool MotionFieldPass::ResizeTargets(int fieldHeight) {
    ReleaseTargets();
    if (!pair_.Create(kFieldWidth, fieldHeight, GL_RGBA16F)) return false;
    pair_.Clear();
    warmUp_.Restart();
    return true;
}

void MotionFieldPass::Run(FrameState& state) {
    if (!runs_) {
        state.fields.motion = 0;
        return;
    }
    if (state.fieldsWanted) {
        const FrameContext& frame = state.frame;
        const FrameControls& controls = state.controls;
        ffglex::ScopedViewport viewport(0, 0, kFieldWidth, frame.fieldHeight);
        ffglex::ScopedFramebuffer target(pair_.Next().Framebuffer());
        ffglex::ScopedProgram program(program_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, state.fields.input);
        units.Bind(units::kPassInput1, pair_.Current().Texture());
        program_.SetVec2(kMaxUV, frame.maxU, frame.maxV);
        program_.SetVec2(kFieldTexel, frame.fieldTexelX, frame.fieldTexelY);
        program_.SetFloat(kSens, controls.motionSens);
        // The previous frame's step: the update comes after this pass.
        program_.SetFloat(kDecay, FrameDecay(controls.motionDecay, frame.previousFrameStepSeconds));
        program_.SetFloat(kWarm, warmUp_.Warm() ? 1.f : 0.f);
        quad_->Draw();
        pair_.Flip();
        warmUp_.Step();
    }
    state.fields.motion = Field().Texture();
}

void MotionFieldPass::ReleaseTargets() { pair_.Release(); }

void MotionFieldPass::Release() {
    program_.Release();
    ReleaseTargets();
}

}  // namespace zelto
