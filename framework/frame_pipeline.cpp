// RenderFrame: the per-frame pipeline of FXBase, in its fixed order: input stabilisation and
// reveal, the analysis fields, the memory passes, the main pass into its chosen target, the
// blit of a scaled target, debris. Every private pass draws into a target of its own; the
// host's framebuffer bindings and viewport are restored before the call returns.
#include <cmath>

#include "diagnostics/pass_timing.h"
#include "frame/field_size.h"
#include "frame/render_scale.h"
#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"

namespace zelto {

ffgl::Value FXBase::RenderFrame(const ffgl::ProcessFrame& frameData) {
    const ffgl::TextureInfo* hostInput =
        frameData.inputCount > 0 && frameData.inputs != nullptr ? frameData.inputs[0] : nullptr;
    if (hostInput == nullptr) hostInput = StandInInput();
    if (hostInput == nullptr) return ffgl::kFailure;
    const ffgl::TextureInfo& input = *hostInput;

    // The analysis fields keep the aspect of the host-declared viewport.
    const int fieldHeight = FieldHeightFor(static_cast<int>(HostViewport().width),
                                           static_cast<int>(HostViewport().height), maxTextureSize_);
    if (!EnsureFieldTargets(fieldHeight)) return ffgl::kFailure;

    ReadControls(controls_);
    BeginFrame(input, fieldHeight, frame_);
    const FrameContext& frame = frame_;  // complete: every pass reads it, none changes it
    const MemorySettings& memory = config_.memory;
    FramePasses& passes = passes_;

    // Programs of passes that are off at instantiation start linking in the background on the
    // first frame, so that a pass turned on later need not wait for its link.
    if (!optionalProgramsBegun_) {
        passes.stabilisation.BeginReveal();
        passes.debris.BeginPrograms();
        optionalProgramsBegun_ = true;
    }
    if (!backgroundLinksSettled_) {
        const bool stabilisationSettled = passes.stabilisation.SettleLinks();
        const bool debrisSettled = passes.debris.SettleLinks();
        backgroundLinksSettled_ = stabilisationSettled && debrisSettled;
    }

    perfLog_.PerfFrameStart();
    PassTimingMark(kPassStab);
    passes.stabilisation.Resize(frame, controls_);
    passes.stabilisation.Run(frame, controls_);
    const GLuint stabilisedInput = passes.stabilisation.Output(frame);

    PassTimingMark(kPassFields);
    RunFields(frame, stabilisedInput);
    AfterFields();
    fields_ = CurrentFields(stabilisedInput);
    const FieldTextures& fields = fields_;

    passes.memory.Resize(frame);
    PassTimingMark(kPassHist);
    if (memory.historyCount > 0) passes.memory.RunHistory(frame, controls_, stabilisedInput);
    PassTimingMark(kPassPre);
    if (memory.preEnabled) passes.memory.RunPrePass(frame, fields);
    PassTimingMark(kPassState);
    if (memory.stateEnabled) passes.memory.RunStatePasses(frame, fields);

    PassTimingMark(kPassMain);
    const MainRoute route = RunMainPass(frame, fields);
    PassTimingMark(kPassBlit);
    if (route == MainRoute::kScaled) passes.main.Blit(frame);
    PassTimingMark(kPassDebris);
    if (route == MainRoute::kDebris) RenderDebris(frame);

    glActiveTexture(GL_TEXTURE0);
    PassTimingReport();
    perfLog_.PerfFrameEnd(frame.viewportWidth, frame.viewportHeight, frame.renderScale);
    frame_.hostInput = nullptr;  // the host's record is valid only during this call
    return ffgl::kSuccess;
}

bool FXBase::EnsureFieldTargets(int fieldHeight) {
    FramePasses& passes = passes_;
    const bool ready = fieldHeight_ == fieldHeight && passes.mask.ReadyAt(fieldHeight) &&
                       passes.motion.ReadyAt(fieldHeight) && passes.physics.ReadyAt(fieldHeight);
    if (ready) return true;
    // All or nothing: the size is recorded only once every field target exists, so a failure
    // is tried again next frame.
    fieldHeight_ = 0;
    const bool made = passes.mask.Resize(fieldHeight) && passes.motion.Resize(fieldHeight) &&
                      passes.physics.Resize(fieldHeight);
    if (!made) {
        passes.mask.ReleaseTargets();
        passes.motion.ReleaseTargets();
        passes.physics.ReleaseTargets();
        return false;
    }
    fieldHeight_ = fieldHeight;
    frameStep_.Reset();
    return true;
}

void FXBase::BeginFrame(const ffgl::TextureInfo& input, int fieldHeight, FrameContext& frame) {
    frame.hostInput = &input;
    frame.fieldHeight = fieldHeight;
    frame.inputTexture = input.handle;
    frame.maxU = input.hardwareWidth > 0 ? static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth) : 1.f;
    frame.maxV =
        input.hardwareHeight > 0 ? static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight) : 1.f;
    frame.fieldTexelX = 1.f / static_cast<float>(kFieldWidth);
    frame.fieldTexelY = 1.f / static_cast<float>(frame.fieldHeight);
    frame.hostTime = HostTime();
    // Both steps of the frame: the passes before the physics read the previous one.
    frame.previousFrameStepSeconds = frameStep_.StepSeconds();
    frame.frameStepSeconds = frameStep_.Update(frame.hostTime, HostTimeUnitSeconds());

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    frame.viewportX = viewport[0];
    frame.viewportY = viewport[1];
    frame.viewportWidth = viewport[2];
    frame.viewportHeight = viewport[3];

    frame.renderScale = RenderScaleFactor(controls_.hasRenderScale, controls_.renderScale, frame.viewportWidth,
                                          frame.viewportHeight);
    frame.internalWidth = ScaledSize(frame.viewportWidth, frame.renderScale);
    frame.internalHeight = ScaledSize(frame.viewportHeight, frame.renderScale);
    frame.bigOutput = IsBigOutput(config_.genericInertia, frame.internalWidth, frame.internalHeight);

    // A drop of the bar phase by more than half a bar starts a new bar.
    const float barPhase = HostBarPhase();
    if (barPhase < lastBarPhase_ - 0.5f) barCount_ += 1.f;
    lastBarPhase_ = barPhase;
    frame.beatClock = barCount_ + barPhase;
}

void FXBase::RunFields(const FrameContext& frame, GLuint input) {
    if (!FieldsWanted()) return;
    FramePasses& passes = passes_;
    ffglex::ScopedViewport viewport(0, 0, kFieldWidth, frame.fieldHeight);
    passes.mask.Run(frame, controls_, input);
    if (config_.motionAnalysis) passes.motion.Run(frame, controls_, input);
    passes.physics.Run(frame, controls_, passes.mask.Field());
}

FieldTextures FXBase::CurrentFields(GLuint input) const {
    FieldTextures fields;
    fields.input = input;
    fields.mask = passes_.mask.Field().Texture();
    fields.motion = config_.motionAnalysis ? passes_.motion.Field().Texture() : 0;
    fields.physics = passes_.physics.Field().Texture();
    return fields;
}

MainRoute FXBase::RunMainPass(const FrameContext& frame, const FieldTextures& fields) {
    FramePasses& passes = passes_;
    MainPassInputs inputs;
    inputs.fields = fields;
    inputs.inertiaField = passes.physics.InertiaField().Texture();
    inputs.memory = &passes.memory;
    inputs.revealField = passes.stabilisation.RevealPair().Present() ? passes.stabilisation.RevealField().Texture() : 0;

    ffglex::Shader& program = MainProgramForFrame();

    // Debris: a material, an amount above 0.001 and its resources, tested in that order.
    if (DebrisPass::Wanted(DebrisControlsOf(controls_)) && PrepareDebris(frame.internalWidth, frame.internalHeight)) {
        passes.main.Draw(frame, program, inputs, passes.debris.ColourTarget(), *this);
        return MainRoute::kDebris;
    }
    if (frame.renderScale < 0.999f && passes.main.PrepareScaled(frame)) {
        passes.main.Draw(frame, program, inputs, passes.main.ScaledTarget(), *this);
        return MainRoute::kScaled;
    }
    passes.main.Draw(frame, program, inputs, nullptr, *this);
    return MainRoute::kDirect;
}

ffglex::Shader& FXBase::MainProgramForFrame() {
    mainDrawn_ = &shader_;
    if (!mainVariantsEnabled) return shader_;
    MainFeatureControls features;
    features.inertia = controls_.inertia;
    features.studio3D = ValueAt(studio3DIndex_, 0.f);
    features.motionMode = controls_.motionMode;
    features.motion = controls_.motion;
    float switches[kMaxEffectSwitches] = {};
    const int switchCount = static_cast<int>(featureSwitches_.size());
    for (int i = 0; i < switchCount; ++i) switches[i] = ValueAt(featureSwitchIndices_[i], 0.f);
    features.effectSwitches = switches;
    features.effectSwitchCount = switchCount;
    ffglex::Shader* variant = mainVariants_.Select(mainVariants_.Wanted(features), *this);
    if (variant == nullptr) return shader_;
    // The SDK sent the standard and parameter uniforms to the general program only.
    ffglex::ScopedProgram use(variant->Program());
    SendEffectUniforms(*variant);
    mainDrawn_ = variant;
    return *variant;
}

void FXBase::BeforeDraw(const ffglex::Shader& program) {
    if (config_.brandEnabled) BindBrand(program.Program());
    BeforeMainDraw();
}

void FXBase::AfterDraw() {
    AfterMainDraw();
    if (config_.brandEnabled) UnbindBrand();
}

DebrisControls FXBase::DebrisControlsOf(const FrameControls& controls) const {
    DebrisControls debris;
    debris.amount = controls.debris;
    debris.materialOption = static_cast<int>(std::lround(controls.material));
    debris.collide = controls.collide;
    debris.ground = controls.ground;
    debris.inertia = indices_.inertia >= 0 ? controls.inertia : 1.f;  // a missing "Inertia" counts as 1
    return debris;
}

bool FXBase::PrepareDebris(int internalWidth, int internalHeight) {
    return passes_.debris.Prepare(internalWidth, internalHeight);
}

void FXBase::RenderDebris(const FrameContext& frame) {
    const FieldTextures fields = CurrentFields(0);
    DebrisInputs inputs;
    inputs.physicsField = fields.physics;
    inputs.maskField = fields.mask;
    inputs.motionField = fields.motion;
    inputs.frameStepSeconds = frame.frameStepSeconds;
    inputs.viewportX = frame.viewportX;
    inputs.viewportY = frame.viewportY;
    inputs.viewportWidth = frame.viewportWidth;
    inputs.viewportHeight = frame.viewportHeight;
    passes_.debris.Run(DebrisControlsOf(controls_), inputs);
}

}  // namespace zelto
