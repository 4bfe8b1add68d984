// Sections: the programs, the decision and targets (Prepare), the stabilisation pass, the reveal.
#include "fields/input_stabilisation.h"

#include <algorithm>

#include "fields_glsl.h"
#include "fields/temporal_weights.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {

bool InputStabilisationPass::Init(const PassSetup& setup) {
    config_ = &setup.config;
    builder_ = &setup.builder;
    quad_ = &setup.quad;
    ffglex::UniformLayout layout({{"inputTexture", units::kPassInput0}, {"prevTex", units::kPassInput1}});
    uniforms_ = {layout.Add("amin"), layout.Add("warm")};
    // Off at instantiation unless "Scope" is "Person": linked in the background.
    return program_.Start([&](ffglex::Shader& program) {
        return builder_->BuildInBackground(program, kProgram, {glsl::kInputStabilise, glsl::kInputStabiliseSize},
                                           layout);
    });
}

bool InputStabilisationPass::StartReveal(bool background) {
    return revealProgram_.Start([&](ffglex::Shader& program) {
        ffglex::UniformLayout layout(
            {{"curTex", units::kPassInput0}, {"prevTex", units::kPassInput1}, {"histTex", units::kPassInput2}});
        revealUniforms_ = {layout.Add("texel"), layout.Add("thr"), layout.Add("decay"), layout.Add("warm")};
        const std::string_view text(glsl::kReveal, glsl::kRevealSize);
        return background ? builder_->BuildInBackground(program, kRevealProgram, text, layout)
                          : builder_->Build(program, kRevealProgram, text, layout);
    });
}

void InputStabilisationPass::StartPrograms() {
    if (config_->motionReveal) StartReveal(/*background=*/true);
}

bool InputStabilisationPass::SettleLinks() {
    program_.Poll();
    revealProgram_.Poll();
    return !program_.Linking() && !revealProgram_.Linking();
}

Prepared InputStabilisationPass::Prepare(FrameState& state) {
    const FrameContext& frame = state.frame;
    const FrameFeatures& features = state.features;
    runs_ = false;
    revealRuns_ = false;
    // ---- Decision. A restart after a pause begins cold: the pair's previous member is stale.
    const bool smoothing = features.personScope && features.edgeSmoothing;
    const bool revealWanted = features.motionReveal;
    // Until its program is linked (or when it failed to build) the frame goes unstabilised.
    if ((!smoothing && !revealWanted) || program_.Poll() != LateProgram::State::kReady) {
        active_ = false;
        revealActive_ = false;
        return Prepared::kRuns;
    }
    if (!active_) {
        warmUp_.Restart();
        revealWarmUp_.Restart();
    }
    if (revealWanted && !revealActive_) revealWarmUp_.Restart();
    active_ = true;
    revealActive_ = revealWanted;

    // ---- Targets. The pair has the input texture's layout, so maxUV applies to it unchanged;
    // below full render scale it need not be larger than the internal size.
    const ffgl::TextureInfo& input = *frame.hostInput;
    int width = std::max(1, static_cast<int>(input.hardwareWidth));
    int height = std::max(1, static_cast<int>(input.hardwareHeight));
    if (features.reducedScale) {
        width = std::min(width, frame.internalWidth);
        height = std::min(height, frame.internalHeight);
    }
    if (width != width_ || height != height_ || !pair_.Present()) {
        pair_.Release();
        revealPair_.Release();  // the reveal always has the stabilised frames' size
        width_ = 0;
        height_ = 0;
        warmUp_.Restart();
        revealWarmUp_.Restart();
        if (!pair_.Create(width, height, GL_RGBA8)) return Prepared::kRuns;  // host input this frame; retried next
        // A cold frame still reads the previous colour where the current alpha is tiny.
        pair_.Clear();
        width_ = width;
        height_ = height;
    }
    runs_ = true;
    revealRuns_ = revealWanted && PrepareReveal(width, height);
    return Prepared::kRuns;
}

bool InputStabilisationPass::PrepareReveal(int width, int height) {
    // A failed build is remembered until the GL resources are released; while the program
    // links in the background there is no reveal. One not started yet is built now.
    switch (revealProgram_.Poll()) {
        case LateProgram::State::kReady:
            break;
        case LateProgram::State::kLinking:
        case LateProgram::State::kFailed:
            return false;
        case LateProgram::State::kNotStarted:
            if (!StartReveal(/*background=*/false)) return false;
            break;
    }
    if (!revealPair_.Present()) {
        // Half floats, not 8 bits: an 8-bit trail multiplied by a decay near 1 rounds back to
        // itself (k x 0.99 rounds to k below 50/255) and would never fade, leaving part of the
        // effect on still parts of the picture for good.
        if (!revealPair_.Create(width, height, GL_RGBA16F)) return false;  // released; retried next frame
        // The trail reads the current member even on cold frames.
        revealPair_.Clear();
        revealWarmUp_.Restart();
    }
    return revealPair_.Present();
}

void InputStabilisationPass::Run(FrameState& state) {
    const FrameContext& frame = state.frame;
    if (runs_) RunPasses(frame, state.controls);
    const ffgl::TextureInfo& host = *frame.hostInput;
    state.outputs.input = runs_ ? TextureView::Of(pair_.Current())
                                : TextureView{frame.inputTexture, static_cast<int>(host.hardwareWidth),
                                              static_cast<int>(host.hardwareHeight)};
}

void InputStabilisationPass::DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) {
    // The reveal sampler always names its unit: left at its default it would read the input
    // on unit 0 as motion. Without a reveal field the unit is empty and reads no motion.
    if (config.motionReveal) layout.AddSampler("revealField", kRevealFieldUnit);
}

void InputStabilisationPass::BindEffectInputs(const FrameState&, const EffectProgramDraw& draw) const {
    if (draw.kind == EffectProgramKind::kMain && config_->motionReveal && revealPair_.Present())
        draw.units.Bind(kRevealFieldUnit, RevealField().Texture());
}

void InputStabilisationPass::RunPasses(const FrameContext& frame, const FrameControls& controls) {
    {
        ffglex::ScopedFramebuffer target(pair_.Next().Framebuffer());
        ffglex::ScopedViewport viewport(0, 0, width_, height_);
        ffglex::ScopedProgram program(program_.Shader().Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, frame.inputTexture);
        units.Bind(units::kPassInput1, pair_.Current().Texture());
        // Unlike the mask field, "Edge_Smooth" applies whatever its value: at 0 the weight is 1.
        program_.Shader().SetFloat(uniforms_.amin, SmoothingWeight(controls.edgeSmooth, frame.previousFrameStepSeconds));
        program_.Shader().SetFloat(uniforms_.warm, warmUp_.Warm() ? 1.f : 0.f);
        quad_->Draw();
    }
    pair_.Flip();
    warmUp_.Step();

    if (revealRuns_) RunReveal(frame, controls);
}

void InputStabilisationPass::RunReveal(const FrameContext& frame, const FrameControls& controls) {
    {
        ffglex::ScopedFramebuffer target(revealPair_.Next().Framebuffer());
        ffglex::ScopedViewport viewport(0, 0, width_, height_);
        const ffglex::Shader& reveal = revealProgram_.Shader();
        ffglex::ScopedProgram program(reveal.Program());
        ffglex::ScopedTextureUnits units;
        // After the flip the stabilised pair's other member is the previous frame.
        units.Bind(units::kPassInput0, pair_.Current().Texture());
        units.Bind(units::kPassInput1, pair_.Previous().Texture());
        units.Bind(units::kPassInput2, revealPair_.Current().Texture());
        reveal.SetVec2(revealUniforms_.texel, 1.f / static_cast<float>(width_), 1.f / static_cast<float>(height_));
        reveal.SetFloat(revealUniforms_.thr, 0.14f - 0.11f * controls.motionSens);
        reveal.SetFloat(revealUniforms_.decay, FrameDecay(controls.motionDecay, frame.previousFrameStepSeconds));
        // Both frames compared must be valid stabilised frames: the stabilisation countdown
        // has already been stepped for this frame.
        const bool warm = revealWarmUp_.Warm() && warmUp_.Warm();
        reveal.SetFloat(revealUniforms_.warm, warm ? 1.f : 0.f);
        quad_->Draw();
    }
    revealPair_.Flip();
    revealWarmUp_.Step();
}

void InputStabilisationPass::Release() {
    program_.Release();
    revealProgram_.Release();
    pair_.Release();
    revealPair_.Release();
    width_ = 0;
    height_ = 0;
    active_ = false;
    runs_ = false;
    revealActive_ = false;
    revealRuns_ = false;
}

}  // namespace zelto
