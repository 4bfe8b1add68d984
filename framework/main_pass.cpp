/*
 * Draws the effect's main program each frame and, when the main pass runs at a reduced scale,
 * upscales its result into the host's viewport. MainPass picks its program in Prepare: the general
 * program, or the variant built for this frame's features. BlitPass, when the route is direct and
 * reduced scale is wanted, takes a scaled target from the shared pool and sets the route and
 * mainTarget, so MainPass draws into it. Its Run then draws that texture over the host's viewport.
 * PrepareFamilies prepares the last family first, so the blit's choice of target is set before
 * MainPass runs.
 */
#include "framework/main_pass.h"

#include "pass_core/texture_units.h"
#include "framework_glsl.h"
#include "sdk/gl_scopes.h"

namespace zelto {

bool MainPass::Init(const PassSetup& setup) {
    config_ = &setup.config;
    quad_ = &setup.quad;
    variants_.Setup(setup.config);
    return true;
}

Prepared MainPass::Prepare(FrameState& state) {
    // The general program is the fallback when variants are off or Select returns none for these
    // features.
    program_ = &effect_->GeneralMainProgram();
    if (variantsEnabled)
        if (const ffglex::Shader* variant = variants_.Select(state.features.mainFeatures, *effect_)) program_ = variant;
    return Prepared::kRuns;
}

void MainPass::Run(FrameState& state) {
    const FrameContext& frame = state.frame;
    const ffglex::Shader& program = *program_;
    const ffglex::RenderTarget* offscreen = state.mainTarget;
    // An offscreen main target is cleared and drawn at the internal size; the scoped bindings
    // hand the host's draw and read framebuffers and its viewport back after the draw.
    GLint framebuffer = 0;
    // The default is the host's viewport recorded at the start of the frame. An offscreen target
    // instead draws at origin 0 with the target's own size.
    GLint viewport[4] = {frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight};
    if (offscreen != nullptr) {
        offscreen->Clear();
        framebuffer = static_cast<GLint>(offscreen->Framebuffer());
        viewport[0] = viewport[1] = 0;
        viewport[2] = offscreen->Width();
        viewport[3] = offscreen->Height();
    } else {
        // With no offscreen target, the currently bound draw framebuffer (the host's) is read so
        // the scope rebinds that same one.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    }
    ffglex::ScopedFramebuffer target(static_cast<GLuint>(framebuffer));
    ffglex::ScopedViewport scopedViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    ffglex::ScopedProgram use(program.Program());
    // The SDK sent the standard and parameter uniforms to the general program only.
    if (&program != &effect_->GeneralMainProgram()) effect_->SendEffectUniforms(program);
    // Only an offscreen draw changes the resolution, to the target's size; a direct draw keeps the
    // SDK's values.
    if (offscreen != nullptr) SetResolution(program, offscreen->Width(), offscreen->Height());
    ffglex::ScopedTextureUnits units;
    BindFrame(program, units, state, EffectProgramKind::kMain);

    // Brand resources are bound around both hooks and the draw, and unbound only after
    // AfterMainDraw.
    const bool brand = config_->brand;
    if (brand) effect_->BindBrand(program.Program());
    effect_->BeforeMainDraw(program, state);
    quad_->Draw();
    effect_->AfterMainDraw(state);
    if (brand) effect_->UnbindBrand();
}

bool BlitPass::Init(const PassSetup& setup) {
    builder_ = &setup.builder;
    quad_ = &setup.quad;
    return true;
}

void BlitPass::StartPrograms() {
    program_.Start([this](ffglex::Shader& program) {
        return builder_->BuildInBackground(program, kProgram, {glsl::kCopy, glsl::kCopySize},
                                           ffglex::UniformLayout({{"src", units::kPassInput0}}));
    });
}

bool BlitPass::SettleLinks() {
    program_.Poll();
    return !program_.Linking();
}

// Wait returns the link's final state, so Prepare reports runs only when the program is ready.
bool BlitPass::ProgramReady() {
    // Its first use waits for a link still running: a frame at the wrong scale would show.
    StartPrograms();
    return program_.Wait() == LateProgram::State::kReady;
}

Prepared BlitPass::Prepare(FrameState& state) {
    const FrameContext& frame = state.frame;
    // Skipped unless the route is still direct and reduced scale is wanted. If the program or
    // target is not ready, the sizes reset to 0 and the route stays direct, so the main pass draws
    // at full size.
    if (state.route != MainRoute::kDirect || !state.features.reducedScale) return Prepared::kSkips;
    if (ProgramReady() && SharedTargetPool::Acquire(scaledTarget_, frame.internalWidth, frame.internalHeight)) {
        scaledWidth_ = frame.internalWidth;
        scaledHeight_ = frame.internalHeight;
        state.route = MainRoute::kScaled;
        state.mainTarget = ScaledTarget();
        return Prepared::kRuns;
    }
    scaledWidth_ = 0;
    scaledHeight_ = 0;
    return Prepared::kSkips;
}

void BlitPass::Run(FrameState& state) {
    const FrameContext& frame = state.frame;
    // Draws into whichever framebuffer is bound, over the host's viewport, sampling the scaled
    // texture on kPassInput0.
    ffglex::ScopedViewport viewport(frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight);
    ffglex::ScopedProgram program(program_.Shader().Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(units::kPassInput0, ScaledTarget()->Texture());
    quad_->Draw();
}

// Returns the scaled target to the shared pool and zeroes the recorded size along with the
// program.
void BlitPass::Release() {
    program_.Release();
    SharedTargetPool::Release(scaledTarget_);
    scaledWidth_ = 0;
    scaledHeight_ = 0;
}

}  // namespace zelto
