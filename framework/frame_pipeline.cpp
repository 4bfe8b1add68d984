// Sections: set-up and GL life cycle, the frame, its beginning, the main program and route.
#include "framework/frame_pipeline.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/pass_timing.h"
#include "pass_core/field_size.h"
#include "pass_core/render_scale.h"
#include "sdk/gl_scopes.h"

namespace zelto {

// ---------------------------------------------------------------- set-up and GL life cycle
FramePipeline::FramePipeline(EffectHooks& effect, std::string_view pluginName)
    : effect_(&effect),
      passes_(effect),
      families_{&passes_.stabilisation, &passes_.mask,  &passes_.motion, &passes_.physics, &passes_.history,
                &passes_.pre,           &passes_.state, &passes_.main,   &passes_.blit,    &passes_.debris},
      perfLog_(pluginName) {}

void FramePipeline::Setup(const FrameworkConfig& config, const CompositionSwitches& switches,
                          const std::string& generalText, const std::vector<std::string>& featureSwitches) {
    config_ = config;
    mainVariants_.Setup(switches, generalText, featureSwitches);
}

std::string_view FramePipeline::PassFragmentText(std::string_view name) const {
    return effect_->PassFragmentText(name);
}

bool FramePipeline::InitGL(const ffglex::ScreenQuad& quad) {
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    maxTextureSize_ = maxTextureSize;
    const PassSetup setup{config_, *this, quad};
    for (PassFamily* family : families_)
        if (!family->Init(setup)) return false;
    PassTimingAttach();
    timingAttached_ = true;
    return true;
}

void FramePipeline::ReleaseGL() {
    for (PassFamily* family : families_) family->Release();
    mainVariants_.Release();
    programsStarted_ = false;
    linksSettled_ = false;
    fieldHeight_ = 0;
    perfLog_.ReleaseGLResources();
    if (timingAttached_) PassTimingDetach();
    timingAttached_ = false;
}

int FramePipeline::ProgramsHeld() const {
    int held = mainVariants_.VariantsHeld();
    for (const PassFamily* family : families_) held += family->ProgramsHeld();
    return held;
}

// ---------------------------------------------------------------- the frame
ffgl::Value FramePipeline::RenderFrame(const ffgl::ProcessFrame& frameData, const HostFrame& host,
                                       const FrameControls& controls, const ffglex::Shader& generalProgram) {
    const ffgl::TextureInfo* input =
        frameData.inputCount > 0 && frameData.inputs != nullptr ? frameData.inputs[0] : nullptr;
    if (input == nullptr) input = effect_->StandInInput();
    if (input == nullptr) return ffgl::kFailure;
    BeginFrame(*input, host, controls);
    if (!PrepareFields()) return ffgl::kFailure;
    FrameState& state = state_;
    // Both steps of the frame: the passes before the physics read the previous one.
    state.frame.previousFrameStepSeconds = frameStep_.StepSeconds();
    state.frame.frameStepSeconds = frameStep_.Update(state.frame.hostTime, host.timeUnitSeconds);

    // Programs of passes that are off at instantiation start linking in the background on the
    // first frame, so that a pass turned on later need not wait for its link.
    if (!programsStarted_) {
        for (PassFamily* family : families_) family->StartPrograms();
        programsStarted_ = true;
    }
    if (!linksSettled_) {
        bool settled = true;
        for (PassFamily* family : families_) settled = family->SettleLinks() && settled;
        linksSettled_ = settled;
    }

    perfLog_.PerfFrameStart();
    runningSegment_ = -1;
    FramePasses& passes = passes_;
    Step(kPassStab, passes.stabilisation);
    Step(kPassFields, passes.mask);
    Step(kPassFields, passes.motion);
    Step(kPassFields, passes.physics);
    effect_->AfterFields(state);
    Step(kPassHist, passes.history);
    Step(kPassPre, passes.pre);
    Step(kPassState, passes.state);
    MarkSegment(kPassMain);
    state.mainProgram = &MainProgramForFrame(generalProgram);
    ChooseRoute();
    Step(kPassMain, passes.main);
    Step(kPassBlit, passes.blit);
    Step(kPassDebris, passes.debris);

    glActiveTexture(GL_TEXTURE0);
    PassTimingReport();
    perfLog_.PerfFrameEnd(state.frame.viewportWidth, state.frame.viewportHeight, state.frame.renderScale);
    state.frame.hostInput = nullptr;  // the host's record is valid only during this call
    return ffgl::kSuccess;
}

void FramePipeline::Step(int segment, PassFamily& family) {
    MarkSegment(segment);
    if (family.Prepare(state_)) family.Run(state_);
}

void FramePipeline::MarkSegment(int segment) {
    // Marked once: a mark ends the running segment and starts its own anew.
    if (segment == runningSegment_) return;
    PassTimingMark(segment);
    runningSegment_ = segment;
}

// ---------------------------------------------------------------- its beginning
void FramePipeline::BeginFrame(const ffgl::TextureInfo& input, const HostFrame& host, const FrameControls& controls) {
    // What the passes made last frame is gone; the values and controls are this frame's.
    state_ = FrameState{};
    state_.controls = controls;
    state_.fieldsWanted = effect_->FieldsWanted(controls);
    FrameContext& frame = state_.frame;
    frame.hostInput = &input;
    // The analysis fields keep the aspect of the host-declared viewport.
    frame.fieldHeight = FieldHeightFor(host.declaredWidth, host.declaredHeight, maxTextureSize_);
    frame.inputTexture = input.handle;
    frame.maxU = input.hardwareWidth > 0 ? static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth) : 1.f;
    frame.maxV =
        input.hardwareHeight > 0 ? static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight) : 1.f;
    frame.fieldTexelX = 1.f / static_cast<float>(kFieldWidth);
    frame.fieldTexelY = 1.f / static_cast<float>(frame.fieldHeight);
    frame.hostTime = host.time;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    frame.viewportX = viewport[0];
    frame.viewportY = viewport[1];
    frame.viewportWidth = viewport[2];
    frame.viewportHeight = viewport[3];

    frame.renderScale =
        RenderScaleFactor(controls.hasRenderScale, controls.renderScale, frame.viewportWidth, frame.viewportHeight);
    frame.internalWidth = ScaledSize(frame.viewportWidth, frame.renderScale);
    frame.internalHeight = ScaledSize(frame.viewportHeight, frame.renderScale);
    frame.bigOutput = IsBigOutput(config_.genericInertia, frame.internalWidth, frame.internalHeight);

    // A drop of the bar phase by more than half a bar starts a new bar.
    if (host.barPhase < lastBarPhase_ - 0.5f) barCount_ += 1.f;
    lastBarPhase_ = host.barPhase;
    frame.beatClock = barCount_ + host.barPhase;
}

bool FramePipeline::PrepareFields() {
    FramePasses& passes = passes_;
    FieldPass* const fields[] = {&passes.mask, &passes.motion, &passes.physics};
    const int fieldHeight = state_.frame.fieldHeight;
    bool ready = fieldHeight_ == fieldHeight;
    for (const FieldPass* field : fields) ready = ready && field->ReadyAt(fieldHeight);
    if (ready) return true;
    // All or nothing: the size is recorded only once every field target exists, so a failure
    // is tried again next frame.
    fieldHeight_ = 0;
    bool made = true;
    for (FieldPass* field : fields) made = made && field->ResizeTargets(fieldHeight);
    if (!made) {
        for (FieldPass* field : fields) field->ReleaseTargets();
        return false;
    }
    fieldHeight_ = fieldHeight;
    frameStep_.Reset();
    return true;
}

// ---------------------------------------------------------------- the main program and route
const ffglex::Shader& FramePipeline::MainProgramForFrame(const ffglex::Shader& generalProgram) {
    if (!mainVariantsEnabled) return generalProgram;
    const FrameControls& controls = state_.controls;
    MainFeatureControls features;
    features.inertia = controls.inertia;
    features.studio3D = controls.studio3D;
    features.motionMode = controls.motionMode;
    features.motion = controls.motion;
    features.effectSwitches = controls.featureSwitches;
    features.effectSwitchCount = controls.featureSwitchCount;
    ffglex::Shader* variant = mainVariants_.Select(mainVariants_.Wanted(features), *effect_);
    if (variant == nullptr) return generalProgram;
    // The SDK sent the standard and parameter uniforms to the general program only.
    ffglex::ScopedProgram use(variant->Program());
    effect_->SendEffectUniforms(*variant);
    return *variant;
}

void FramePipeline::ChooseRoute() {
    FrameState& state = state_;
    FramePasses& passes = passes_;
    const FrameContext& frame = state.frame;
    // Debris: a material, an amount above 0.001 and its resources, tested in that order.
    if (DebrisPass::Wanted(DebrisControlsOf(state.controls)) &&
        passes.debris.Prepare(frame.internalWidth, frame.internalHeight)) {
        state.route = MainRoute::kDebris;
        state.mainTarget = passes.debris.ColourTarget();
        return;
    }
    if (frame.renderScale < 0.999f && passes.blit.PrepareTarget(state)) return;
    state.route = MainRoute::kDirect;
    state.mainTarget = nullptr;
}

}  // namespace zelto
