#include "framework/main_pass.h"

#include "pass_core/texture_units.h"
#include "framework/effect_uniforms.h"
#include "framework/memory_passes.h"
#include "framework_glsl.h"
#include "sdk/gl_scopes.h"

namespace zelto {

bool MainPass::Init(const PassSetup& setup) {
    config_ = &setup.config;
    quad_ = &setup.quad;
    return true;
}

void MainPass::Run(FrameState& state) {
    const FrameContext& frame = state.frame;
    const ffglex::Shader& program = *state.mainProgram;
    const ffglex::RenderTarget* offscreen = state.mainTarget;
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
    const FieldTextures& fields = state.fields;
    units.Bind(units::kInput, fields.input);
    program.SetVec2(u::kMaxUV, frame.maxU, frame.maxV);
    program.SetVec2(u::kFieldTexel, frame.fieldTexelX, frame.fieldTexelY);
    if (offscreen != nullptr)
        program.SetVec2(ffglqs::uniforms::kResolution, static_cast<float>(offscreen->Width()),
                        static_cast<float>(offscreen->Height()));
    units.Bind(units::kMaskField, fields.mask);
    program.SetFloat(u::kBeatClock, frame.beatClock);
    if (config.motionAnalysis) units.Bind(units::kMotionField, fields.motion);
    units.Bind(units::kPhysField, fields.physics);
    if (config.genericInertia) {
        if (frame.bigOutput) units.Bind(units::kInertiaField, state.inertiaField);
        program.SetFloat(u::kInertiaPre, frame.bigOutput ? 1.f : 0.f);
    }
    if (config.motionReveal && state.revealField != 0) units.Bind(units::kRevealField, state.revealField);
    BindMemoryTextures(program, units, state.memory);

    if (config.brandEnabled) effect_->BindBrand(program.Program());
    effect_->BeforeMainDraw(program, state);
    quad_->Draw();
    effect_->AfterMainDraw(state);
    if (config.brandEnabled) effect_->UnbindBrand();
}

bool BlitPass::Init(const PassSetup& setup) {
    builder_ = &setup.builder;
    quad_ = &setup.quad;
    return true;
}

void BlitPass::StartPrograms() {
    if (failed_ || program_.Holds()) return;
    if (!builder_->BuildInBackground(program_, kProgram, {glsl::kCopy, glsl::kCopySize},
                                     ffglex::UniformLayout{{}, {{"src", units::kPassInput0}}}))
        failed_ = true;
}

bool BlitPass::SettleLinks() {
    if (program_.IsPending() && Readiness(program_) == ProgramReadiness::kFailed) failed_ = true;
    return !program_.IsPending();
}

bool BlitPass::ProgramReady() {
    // Its first use waits for a link still running: a frame at the wrong scale would show.
    if (!program_.Holds()) StartPrograms();
    if (!failed_ && program_.IsPending() && program_.Wait() == ffglex::ProgramStatus::kFailed) failed_ = true;
    return !failed_ && program_.IsReady();
}

bool BlitPass::PrepareTarget(FrameState& state) {
    const FrameContext& frame = state.frame;
    if (ProgramReady() && SharedTargetPool::Acquire(scaledTarget_, frame.internalWidth, frame.internalHeight)) {
        scaledWidth_ = frame.internalWidth;
        scaledHeight_ = frame.internalHeight;
        state.route = MainRoute::kScaled;
        state.mainTarget = ScaledTarget();
        return true;
    }
    scaledWidth_ = 0;
    scaledHeight_ = 0;
    return false;
}

void BlitPass::Run(FrameState& state) {
    const FrameContext& frame = state.frame;
    ffglex::ScopedViewport viewport(frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight);
    ffglex::ScopedProgram program(program_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(units::kPassInput0, ScaledTarget()->Texture());
    quad_->Draw();
}

void BlitPass::Release() {
    program_.Release();
    SharedTargetPool::Release(scaledTarget_);
    scaledWidth_ = 0;
    scaledHeight_ = 0;
    failed_ = false;
}

}  // namespace zelto
