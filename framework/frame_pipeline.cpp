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

    FrameContext& frame = frame_;
    ReadControls(controls_);
    frame.fieldHeight = fieldHeight;
    BeginFrame(input, frame);

    perfLog_.PerfFrameStart();
    PassTimingMark(kPassStab);
    passes_.stabilisation.Resize(frame, controls_);
    passes_.stabilisation.Run(frame, controls_);

    PassTimingMark(kPassFields);
    RunFields(frame);
    AfterFields();

    FramePasses& passes = passes_;
    passes.memory.Resize(frame);
    PassTimingMark(kPassHist);
    if (historyCount > 0) passes.memory.RunHistory(frame, controls_);
    PassTimingMark(kPassPre);
    if (preEnabled) passes.memory.RunPrePass(frame, CurrentFields());
    PassTimingMark(kPassState);
    if (stateEnabled) passes.memory.RunStatePasses(frame, CurrentFields());

    PassTimingMark(kPassMain);
    const MainRoute route = RunMainPass(frame);
    PassTimingMark(kPassBlit);
    if (route == MainRoute::kScaled) passes.main.Blit(frame);
    PassTimingMark(kPassDebris);
    if (route == MainRoute::kDebris) RenderDebris(frame);

    glActiveTexture(GL_TEXTURE0);
    PassTimingReport();
    perfLog_.PerfFrameEnd(frame.viewportWidth, frame.viewportHeight, frame.renderScale);
    frame.hostInput = nullptr;  // the host's record is valid only during this call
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

void FXBase::BeginFrame(const ffgl::TextureInfo& input, FrameContext& frame) {
    frame.hostInput = &input;
    frame.inputTexture = input.handle;
    frame.maxU = input.hardwareWidth > 0 ? static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth) : 1.f;
    frame.maxV =
        input.hardwareHeight > 0 ? static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight) : 1.f;
    frame.fieldTexelX = 1.f / static_cast<float>(kFieldWidth);
    frame.fieldTexelY = 1.f / static_cast<float>(frame.fieldHeight);
    frame.hostTime = HostTime();
    frame.frameStepSeconds = frameStep_.StepSeconds();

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
    frame.bigOutput = IsBigOutput(genericInertia, frame.internalWidth, frame.internalHeight);

    // A drop of the bar phase by more than half a bar starts a new bar.
    const float barPhase = HostBarPhase();
    if (barPhase < lastBarPhase_ - 0.5f) barCount_ += 1.f;
    lastBarPhase_ = barPhase;
    frame.beatClock = barCount_ + barPhase;
}

void FXBase::RunFields(FrameContext& frame) {
    FramePasses& passes = passes_;
    const bool wanted = FieldsWanted();
    ffglex::ScopedViewport viewport(0, 0, kFieldWidth, frame.fieldHeight);
    if (wanted) passes.mask.Run(frame, controls_);
    if (wanted && motionAnalysis) passes.motion.Run(frame, controls_);
    // The passes before this update use the previous frame's step; physics and later this one.
    frame.frameStepSeconds = frameStep_.Update(frame.hostTime, HostTimeUnitSeconds());
    if (wanted) passes.physics.Run(frame, controls_, passes.mask.Field());
}

FieldTextures FXBase::CurrentFields() const {
    FieldTextures fields;
    fields.mask = passes_.mask.Field().Texture();
    fields.motion = motionAnalysis ? passes_.motion.Field().Texture() : 0;
    fields.physics = passes_.physics.Field().Texture();
    return fields;
}

MainRoute FXBase::RunMainPass(const FrameContext& frame) {
    FramePasses& passes = passes_;
    MainPassInputs inputs;
    inputs.fields = CurrentFields();
    inputs.motionAnalysis = motionAnalysis;
    inputs.genericInertia = genericInertia;
    inputs.inertiaField = passes.physics.InertiaField().Texture();
    inputs.motionReveal = motionReveal;
    inputs.revealField = passes.stabilisation.RevealPair().Present() ? passes.stabilisation.RevealField().Texture() : 0;

    // Debris: a material, an amount above 0.001 and its resources, tested in that order.
    if (DebrisPass::Wanted(DebrisControlsOf(controls_)) && PrepareDebris(frame.internalWidth, frame.internalHeight)) {
        passes.main.Draw(frame, shader_, inputs, passes.debris.ColourTarget(), *this);
        return MainRoute::kDebris;
    }
    if (frame.renderScale < 0.999f && passes.main.PrepareScaled(frame)) {
        passes.main.Draw(frame, shader_, inputs, passes.main.ScaledTarget(), *this);
        return MainRoute::kScaled;
    }
    passes.main.Draw(frame, shader_, inputs, nullptr, *this);
    return MainRoute::kDirect;
}

void FXBase::BindMemoryTextures(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units, const FrameContext& frame) {
    passes_.memory.BindForMainPass(program, units, frame);
}

void FXBase::BeforeDraw(const ffglex::Shader& program) {
    if (brandEnabled) BindBrand(program.Program());
    BeforeMainDraw();
}

void FXBase::AfterDraw() {
    AfterMainDraw();
    if (brandEnabled) UnbindBrand();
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
    const FieldTextures fields = CurrentFields();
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
