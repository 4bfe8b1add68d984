// Sections: set-up and GL life cycle, the effect programs' inputs, the frame, its beginning.
#include "framework/frame_pipeline.h"

#include <algorithm>
#include <cmath>

#include "pass_core/field_size.h"
#include "pass_core/render_scale.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {

// ---------------------------------------------------------------- set-up and GL life cycle
FramePipeline::FramePipeline(EffectHooks& effect, std::string_view pluginName)
    : effect_(&effect), passes_(effect, *this), steps_(passes_.Steps()), perfLog_(pluginName) {}

std::string_view FramePipeline::PassFragmentText(std::string_view name) const {
    return effect_->PassFragmentText(name);
}

bool FramePipeline::InitGL(const ffglex::ScreenQuad& quad) {
    if (!unitsDistinct_) return false;
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    maxTextureSize_ = maxTextureSize;
    const PassSetup setup{config_, *this, quad};
    for (const FrameStep& step : steps_)
        if (!step.family->Init(setup)) return false;
    PassTimingAttach();
    timingAttached_ = true;
    return true;
}

void FramePipeline::ReleaseGL() {
    for (const FrameStep& step : steps_) step.family->Release();
    programsStarted_ = false;
    linksSettled_ = false;
    perfLog_.ReleaseGLResources();
    if (timingAttached_) PassTimingDetach();
    timingAttached_ = false;
}

int FramePipeline::ProgramsHeld() const {
    int held = 0;
    for (const FrameStep& step : steps_) held += step.family->ProgramsHeld();
    return held;
}

// ---------------------------------------------------------------- the effect programs' inputs
void FrameInputUniforms::Declare(ffglex::UniformLayout& layout) {
    layout.AddSampler("inputTexture", units::kInput);
    maxUV = layout.Add("maxUV");
    beatClock = layout.Add("beatClock");
}

void FrameInputUniforms::Bind(const FrameState& state, const EffectProgramDraw& draw) const {
    draw.units.Bind(units::kInput, state.outputs.input.texture);
    draw.program.SetVec2(maxUV, state.frame.maxU, state.frame.maxV);
    draw.program.SetFloat(beatClock, state.frame.beatClock);
}

void FramePipeline::DeclareEffectInputs(ffglex::UniformLayout& layout) {
    const std::size_t first = layout.Samplers().size();
    frameInputs_.Declare(layout);
    for (const FrameStep& step : steps_) step.family->DeclareEffectInputs(config_, layout);
    // Two samplers on one unit would read one texture: a family's declaration is wrong.
    const auto& samplers = layout.Samplers();
    unitsDistinct_ = true;
    for (std::size_t i = first; i < samplers.size(); ++i)
        for (std::size_t j = i + 1; j < samplers.size(); ++j)
            if (samplers[i].unit == samplers[j].unit) unitsDistinct_ = false;
}

void FramePipeline::Bind(const FrameState& state, const EffectProgramDraw& draw) const {
    frameInputs_.Bind(state, draw);
    for (const FrameStep& step : steps_) step.family->BindEffectInputs(state, draw);
}

// ---------------------------------------------------------------- the frame
ffgl::Value FramePipeline::RenderFrame(const ffgl::ProcessFrame& frameData, const HostFrame& host,
                                       const FrameControls& controls) {
    const ffgl::TextureInfo* input =
        frameData.inputCount > 0 && frameData.inputs != nullptr ? frameData.inputs[0] : nullptr;
    if (input == nullptr) input = effect_->StandInInput();
    if (input == nullptr) return ffgl::kFailure;
    BeginFrame(*input, host, controls);
    FrameState& state = state_;

    // Programs of passes that are off at instantiation start linking in the background on the
    // first frame, so that a pass turned on later need not wait for its link.
    if (!programsStarted_) {
        for (const FrameStep& step : steps_) step.family->StartPrograms();
        programsStarted_ = true;
    }
    if (!linksSettled_) {
        bool settled = true;
        for (const FrameStep& step : steps_) settled = step.family->SettleLinks() && settled;
        linksSettled_ = settled;
    }
    if (!PrepareFamilies()) return ffgl::kFailure;
    // Both steps of the frame: the passes before the physics read the previous one. New
    // analysis fields start the frame step again.
    if (state.fieldsRestarted) frameStep_.Reset();
    state.frame.previousFrameStepSeconds = frameStep_.StepSeconds();
    state.frame.frameStepSeconds = frameStep_.Update(state.frame.hostTime, host.timeUnitSeconds);

    perfLog_.PerfFrameStart();
    runningSegment_ = -1;
    for (const FrameStep& step : steps_) {
        MarkSegment(step.segment);
        if (step.runs) step.family->Run(state);
    }

    glActiveTexture(GL_TEXTURE0);
    PassTimingReport();
    perfLog_.PerfFrameEnd(state.frame.viewportWidth, state.frame.viewportHeight, state.frame.renderScale);
    state.frame.hostInput = nullptr;  // the host's record is valid only during this call
    return ffgl::kSuccess;
}

bool FramePipeline::PrepareFamilies() {
    // The last family first: one that draws after the main pass may take its target (debris
    // before the blit), and the main pass then knows where it draws. Nothing else a family
    // prepares depends on another's.
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
        const Prepared prepared = step->family->Prepare(state_);
        if (prepared == Prepared::kFailsFrame) return false;
        step->runs = prepared == Prepared::kRuns;
    }
    return true;
}

void FramePipeline::MarkSegment(int segment) {
    // Marked once: a mark ends the running segment and starts its own anew.
    if (segment == runningSegment_) return;
    PassTimingMark(segment);
    runningSegment_ = segment;
}

// ---------------------------------------------------------------- its beginning
void FramePipeline::BeginFrame(const ffgl::TextureInfo& input, const HostFrame& host, const FrameControls& controls) {
    // What the families published last frame is gone; the values, controls and features are
    // this frame's.
    state_ = FrameState{};
    state_.controls = controls;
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
    state_.features = FrameFeaturesOf(controls, config_, frame.renderScale, frame.bigOutput);
    state_.fieldsWanted = effect_->FieldsWanted(state_.features);

    // A drop of the bar phase by more than half a bar starts a new bar.
    if (host.barPhase < lastBarPhase_ - 0.5f) barCount_ += 1.f;
    lastBarPhase_ = host.barPhase;
    frame.beatClock = barCount_ + host.barPhase;
}

}  // namespace zelto
