#include "fields/motion_field.h"

#include "fields_glsl.h"
#include "fields/temporal_weights.h"
#include "frame/field_size.h"
#include "frame/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {
namespace {
enum MotionUniform { kMaxUV, kFieldTexel, kSens, kDecay, kWarm };
}  // namespace

bool MotionFieldPass::Init(const FrameworkConfig& config, const PassProgramBuilder& builder,
                           const ffglex::ScreenQuad& quad) {
    quad_ = &quad;
    if (!config.motionAnalysis) return true;
    const ffglex::UniformLayout layout{{"maxUV", "fieldTexel", "sens", "decay", "warm"},
                                       {{"inputTexture", units::kPassInput0}, {"prevTex", units::kPassInput1}}};
    return builder.Build(program_, PassShader::kMotionField, {glsl::kMotionField, glsl::kMotionFieldSize}, layout);
}

bool MotionFieldPass::ReadyAt(int fieldHeight) const {
    return pair_.Present() && pair_.Current().Height() == fieldHeight;
}

bool MotionFieldPass::Resize(int fieldHeight) {
    ReleaseTargets();
    if (!pair_.Create(kFieldWidth, fieldHeight, GL_RGBA16F)) return false;
    pair_.Clear();
    warmUp_.Restart();
    return true;
}

void MotionFieldPass::Run(const FrameContext& frame, const FrameControls& controls, GLuint input) {
    {
        ffglex::ScopedFramebuffer target(pair_.Next().Framebuffer());
        ffglex::ScopedProgram program(program_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, input);
        units.Bind(units::kPassInput1, pair_.Current().Texture());
        program_.SetVec2(kMaxUV, frame.maxU, frame.maxV);
        program_.SetVec2(kFieldTexel, frame.fieldTexelX, frame.fieldTexelY);
        program_.SetFloat(kSens, controls.motionSens);
        // The previous frame's step: the update comes after this pass.
        program_.SetFloat(kDecay, FrameDecay(controls.motionDecay, frame.previousFrameStepSeconds));
        program_.SetFloat(kWarm, warmUp_.Warm() ? 1.f : 0.f);
        quad_->Draw();
    }
    pair_.Flip();
    warmUp_.Step();
}

void MotionFieldPass::ReleaseTargets() { pair_.Release(); }

void MotionFieldPass::Release() {
    program_.Release();
    ReleaseTargets();
}

}  // namespace zelto
