#include "framework/main_pass.h"

#include "frame/texture_units.h"
#include "framework_glsl.h"

namespace zelto {

void MainPass::Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad) {
    config_ = &config;
    builder_ = &builder;
    quad_ = &quad;
}

bool MainPass::PrepareScaled(const FrameContext& frame) {
    if (!blitProgram_.IsReady() && !blitFailed_ &&
        !builder_->Build(blitProgram_, PassShader::kBlitCopy, {glsl::kCopy, glsl::kCopySize},
                         ffglex::UniformLayout{{}, {{"src", units::kPassInput0}}}))
        blitFailed_ = true;
    if (blitProgram_.IsReady() && SharedTargetPool::Acquire(scaledTarget_, frame.internalWidth, frame.internalHeight)) {
        scaledWidth_ = frame.internalWidth;
        scaledHeight_ = frame.internalHeight;
        return true;
    }
    scaledWidth_ = 0;
    scaledHeight_ = 0;
    return false;
}

void MainPass::Draw(const FrameContext& frame, const ffglex::Shader& program, const MainPassInputs& inputs,
                    const ffglex::RenderTarget* offscreen, MainDrawHooks& hooks) const {
    // An offscreen main target is cleared and drawn at the internal size; the scoped bindings
    // hand the host's draw and read framebuffers and its viewport back after the draw.
    GLint framebuffer = 0;
    GLint viewport[4] = {frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight};
    if (offscreen != nullptr) {
        offscreen->Clear();
        framebuffer = static_cast<GLint>(offscreen->Framebuffer());
        viewport[0] = viewport[1] = 0;
        viewport[2] = offscreen->Width();
        viewport[3] = offscreen->Height();
    } else {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    }
    ffglex::ScopedFramebuffer target(static_cast<GLuint>(framebuffer));
    ffglex::ScopedViewport scopedViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    namespace u = effect_uniforms;
    ffglex::ScopedProgram use(program.Program());
    ffglex::ScopedTextureUnits units;
    const FrameworkConfig& config = *config_;
    units.Bind(units::kInput, inputs.fields.input);
    program.SetVec2(u::kMaxUV, frame.maxU, frame.maxV);
    program.SetVec2(u::kFieldTexel, frame.fieldTexelX, frame.fieldTexelY);
    if (offscreen != nullptr)
        program.SetVec2(ffglqs::uniforms::kResolution, static_cast<float>(offscreen->Width()),
                        static_cast<float>(offscreen->Height()));
    units.Bind(units::kMaskField, inputs.fields.mask);
    program.SetFloat(u::kBeatClock, frame.beatClock);
    if (config.motionAnalysis) units.Bind(units::kMotionField, inputs.fields.motion);
    units.Bind(units::kPhysField, inputs.fields.physics);
    if (config.genericInertia) {
        if (frame.bigOutput) units.Bind(units::kInertiaField, inputs.inertiaField);
        program.SetFloat(u::kInertiaPre, frame.bigOutput ? 1.f : 0.f);
    }
    if (config.motionReveal && inputs.revealField != 0) units.Bind(units::kRevealField, inputs.revealField);
    if (inputs.memory != nullptr) inputs.memory->BindForMainPass(program, units, frame);

    hooks.BeforeDraw(program);
    quad_->Draw();
    hooks.AfterDraw();
}

void MainPass::Blit(const FrameContext& frame) {
    ffglex::ScopedViewport viewport(frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight);
    ffglex::ScopedProgram program(blitProgram_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(units::kPassInput0, SharedTargetPool::Target(scaledTarget_)->Texture());
    quad_->Draw();
}

void MainPass::Release() {
    blitProgram_.Release();
    SharedTargetPool::Release(scaledTarget_);
    scaledWidth_ = 0;
    scaledHeight_ = 0;
    blitFailed_ = false;
}

}  // namespace zelto
