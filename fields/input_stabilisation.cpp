// Sections: the decision and targets (Resize), the stabilisation pass, the reveal.
#include "fields/input_stabilisation.h"

#include <algorithm>

#include "fields_glsl.h"
#include "fields/temporal_weights.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {
namespace {

enum StabiliseUniform { kStabiliseAmin, kStabiliseWarm };
enum RevealUniform { kRevealTexel, kRevealThr, kRevealDecay, kRevealWarm };

const ffglex::UniformLayout& RevealLayout() {
    static const ffglex::UniformLayout layout{
        {"texel", "thr", "decay", "warm"},
        {{"curTex", units::kPassInput0}, {"prevTex", units::kPassInput1}, {"histTex", units::kPassInput2}}};
    return layout;
}

}  // namespace

bool InputStabilisationPass::Init(const PassSetup& setup) {
    config_ = &setup.config;
    builder_ = &setup.builder;
    quad_ = &setup.quad;
    const ffglex::UniformLayout layout{{"amin", "warm"},
                                       {{"inputTexture", units::kPassInput0}, {"prevTex", units::kPassInput1}}};
    // Off at instantiation unless "Scope" is "Person": linked in the background.
    return builder_->BuildInBackground(program_, kProgram, {glsl::kInputStabilise, glsl::kInputStabiliseSize},
                                       layout);
}

void InputStabilisationPass::StartPrograms() {
    if (!config_->motionReveal || revealBuildFailed_ || revealProgram_.Holds()) return;
    if (!builder_->BuildInBackground(revealProgram_, kRevealProgram, {glsl::kReveal, glsl::kRevealSize},
                                     RevealLayout()))
        revealBuildFailed_ = true;
}

bool InputStabilisationPass::SettleLinks() {
    if (program_.IsPending()) StabiliserReady();
    if (revealProgram_.IsPending() && Readiness(revealProgram_) == ProgramReadiness::kFailed) revealBuildFailed_ = true;
    return !program_.IsPending() && !revealProgram_.IsPending();
}

bool InputStabilisationPass::StabiliserReady() {
    switch (Readiness(program_)) {
        case ProgramReadiness::kReady:
            return true;
        case ProgramReadiness::kFailed:
            stabiliserFailed_ = true;
            return false;
        default:
            return false;
    }
}

bool InputStabilisationPass::Prepare(const FrameState& state) {
    const FrameContext& frame = state.frame;
    const FrameControls& controls = state.controls;
    runs_ = false;
    revealRuns_ = false;
    // ---- Decision. A restart after a pause begins cold: the pair's previous member is stale.
    const bool person = controls.scope >= 0.5f;
    const bool smoothing = person && controls.edgeSmooth > 0.001f;
    const bool revealWanted = config_->motionReveal && controls.motionMode > 0.5f && controls.motion > 0.001f;
    // Until its program is linked (or when it failed to build) the frame goes unstabilised.
    if ((!smoothing && !revealWanted) || stabiliserFailed_ || !StabiliserReady()) {
        active_ = false;
        revealActive_ = false;
        return true;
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
    if (frame.renderScale < 0.999f) {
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
        if (!pair_.Create(width, height, GL_RGBA8)) return true;  // host input this frame; retried next
        // A cold frame still reads the previous colour where the current alpha is tiny.
        pair_.Clear();
        width_ = width;
        height_ = height;
    }
    runs_ = true;
    revealRuns_ = revealWanted && PrepareReveal(width, height);
    return true;
}

bool InputStabilisationPass::PrepareReveal(int width, int height) {
    // A failed build is remembered until the GL resources are released; while the program
    // links in the background there is no reveal. One not started yet is built now.
    if (revealBuildFailed_) return false;
    switch (Readiness(revealProgram_)) {
        case ProgramReadiness::kReady:
            break;
        case ProgramReadiness::kLinking:
            return false;
        case ProgramReadiness::kFailed:
            revealBuildFailed_ = true;
            return false;
        case ProgramReadiness::kNotStarted:
            if (!builder_->Build(revealProgram_, kRevealProgram, {glsl::kReveal, glsl::kRevealSize}, RevealLayout())) {
                revealBuildFailed_ = true;
                return false;
            }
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
    state.fields.input = runs_ ? pair_.Current().Texture() : frame.inputTexture;
    state.revealField = revealPair_.Present() ? RevealField().Texture() : 0;
}

void InputStabilisationPass::RunPasses(const FrameContext& frame, const FrameControls& controls) {
    {
        ffglex::ScopedFramebuffer target(pair_.Next().Framebuffer());
        ffglex::ScopedViewport viewport(0, 0, width_, height_);
        ffglex::ScopedProgram program(program_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, frame.inputTexture);
        units.Bind(units::kPassInput1, pair_.Current().Texture());
        // Unlike the mask field, "Edge_Smooth" applies whatever its value: at 0 the weight is 1.
        program_.SetFloat(kStabiliseAmin, SmoothingWeight(controls.edgeSmooth, frame.previousFrameStepSeconds));
        program_.SetFloat(kStabiliseWarm, warmUp_.Warm() ? 1.f : 0.f);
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
        ffglex::ScopedProgram program(revealProgram_.Program());
        ffglex::ScopedTextureUnits units;
        // After the flip the stabilised pair's other member is the previous frame.
        units.Bind(units::kPassInput0, pair_.Current().Texture());
        units.Bind(units::kPassInput1, pair_.Previous().Texture());
        units.Bind(units::kPassInput2, revealPair_.Current().Texture());
        revealProgram_.SetVec2(kRevealTexel, 1.f / static_cast<float>(width_), 1.f / static_cast<float>(height_));
        revealProgram_.SetFloat(kRevealThr, 0.14f - 0.11f * controls.motionSens);
        revealProgram_.SetFloat(kRevealDecay, FrameDecay(controls.motionDecay, frame.previousFrameStepSeconds));
        // Both frames compared must be valid stabilised frames: the stabilisation countdown
        // has already been stepped for this frame.
        const bool warm = revealWarmUp_.Warm() && warmUp_.Warm();
        revealProgram_.SetFloat(kRevealWarm, warm ? 1.f : 0.f);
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
    revealBuildFailed_ = false;
    stabiliserFailed_ = false;
}

}  // namespace zelto
