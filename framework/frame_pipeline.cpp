// RenderFrame: the per-frame pipeline of FXBase, in its fixed order: input stabilisation and
// reveal, the analysis fields, the memory passes, the main pass into its chosen target, the
// blit of a scaled target, debris. Every private pass draws into a target of its own; the
// host's framebuffer bindings and viewport are restored before the call returns.
#include <cmath>

#include "diagnostics/pass_timing.h"
#include "framework/fx_base.h"
#include "framework/render_scale.h"
#include "sdk/gl_scopes.h"

namespace zelto {

ffgl::Value FXBase::RenderFrame(const ffgl::ProcessFrame& frameData) {
    if (frameData.inputCount == 0 || frameData.inputs == nullptr || frameData.inputs[0] == nullptr)
        return ffgl::kFailure;
    const ffgl::TextureInfo& input = *frameData.inputs[0];

    // The analysis fields keep the aspect of the host-declared viewport.
    const int fieldHeight = FieldHeightFor(static_cast<int>(HostViewport().width),
                                           static_cast<int>(HostViewport().height),
                                           maxTextureSize_);
    if (!fields_.ReadyAt(fieldHeight, genericInertia)) {
        if (!fields_.Allocate(fieldHeight, genericInertia)) return ffgl::kFailure;
        physicsClock_ = -1.0;
    }

    FrameContext& frame = frame_;
    frame.fieldHeight = fieldHeight;
    BeginFrame(input, frame);

    perfLog_.PerfFrameStart();
    PassTimingMark(kPassStab);
    RunInputStabilisation(frame);

    PassTimingMark(kPassFields);
    RunMaskField(frame);
    if (motionAnalysis) RunMotionField(frame);
    UpdateFrameStep(frame.hostTime);
    RunPhysics(frame);
    glViewport(frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight);
    AfterFields();

    PassTimingMark(kPassHist);
    if (historyCount > 0) RunHistory(frame);
    PassTimingMark(kPassPre);
    if (preEnabled) RunPrePass(frame);
    PassTimingMark(kPassState);
    if (stateEnabled) RunStatePasses(frame);

    PassTimingMark(kPassMain);
    const MainRoute route = RunMainPass(frame);
    PassTimingMark(kPassBlit);
    if (route == MainRoute::kScaled) Blit(frame);
    PassTimingMark(kPassDebris);
    if (route == MainRoute::kDebris) RenderDebris(frame);

    glActiveTexture(GL_TEXTURE0);
    PassTimingReport();
    perfLog_.PerfFrameEnd(frame.viewportWidth, frame.viewportHeight, frame.renderScale);
    frame.hostInput = nullptr;  // the host's record is valid only during this call
    return ffgl::kSuccess;
}

void FXBase::BeginFrame(const ffgl::TextureInfo& input, FrameContext& frame) {
    frame.hostInput = &input;
    frame.inputTexture = input.handle;
    frame.maxU = input.hardwareWidth > 0
                     ? static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth)
                     : 1.f;
    frame.maxV = input.hardwareHeight > 0
                     ? static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight)
                     : 1.f;
    frame.fieldTexelX = 1.f / static_cast<float>(kFieldWidth);
    frame.fieldTexelY = 1.f / static_cast<float>(frame.fieldHeight);
    frame.hostTime = HostTime();

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    frame.viewportX = viewport[0];
    frame.viewportY = viewport[1];
    frame.viewportWidth = viewport[2];
    frame.viewportHeight = viewport[3];

    const ffglqs::Param* renderScale = FindParam("Render_Scale");
    frame.renderScale = RenderScaleFactor(renderScale != nullptr,
                                          renderScale != nullptr ? renderScale->GetValue() : 0.f,
                                          frame.viewportWidth, frame.viewportHeight);
    frame.internalWidth = ScaledSize(frame.viewportWidth, frame.renderScale);
    frame.internalHeight = ScaledSize(frame.viewportHeight, frame.renderScale);
    frame.bigOutput = IsBigOutput(genericInertia, frame.internalWidth, frame.internalHeight);

    // A drop of the bar phase by more than half a bar starts a new bar.
    const float barPhase = HostBarPhase();
    if (barPhase < lastBarPhase_ - 0.5f) barCount_ += 1.f;
    lastBarPhase_ = barPhase;
    frame.beatClock = barCount_ + barPhase;
}

void FXBase::UpdateFrameStep(double hostTime) {
    const double last = physicsClock_;
    if (last >= 0.0 && last < hostTime) {
        const double d = hostTime - last;
        if (d < 1.0 / 240.0)
            frameStep_ = static_cast<float>(1.0 / 240.0);
        else if (d > 1.0 / 15.0)
            frameStep_ = static_cast<float>(1.0 / 15.0);
        else
            frameStep_ = static_cast<float>(d);
    } else {
        // No previous update, or host time standing still or running backwards.
        frameStep_ = static_cast<float>(1.0 / 60.0);
    }
    physicsClock_ = hostTime;
}

FXBase::MainRoute FXBase::RunMainPass(FrameContext& frame) {
    const int iw = frame.internalWidth;
    const int ih = frame.internalHeight;

    const float debrisAmount = ParamValue("Debris");
    const long material = std::lround(ParamValue("Material"));
    if (material != 0 && debrisAmount > 0.001f && PrepareDebris(iw, ih)) {
        DrawMainProgram(frame, SharedTargetPool::Target(debrisTarget_));
        return MainRoute::kDebris;
    }

    if (frame.renderScale < 0.999f) {
        if (!blitProgram_.IsReady() && !blitFailed_ && !BuildPassProgram(blitProgram_, PassShader::kBlitCopy))
            blitFailed_ = true;
        if (blitProgram_.IsReady() && SharedTargetPool::Acquire(scaledTarget_, iw, ih)) {
            scaledWidth_ = iw;
            scaledHeight_ = ih;
            DrawMainProgram(frame, SharedTargetPool::Target(scaledTarget_));
            return MainRoute::kScaled;
        }
        scaledWidth_ = 0;
        scaledHeight_ = 0;
    }
    DrawMainProgram(frame, nullptr);
    return MainRoute::kDirect;
}

void FXBase::DrawMainProgram(const FrameContext& frame, const ffglex::RenderTarget* offscreen) {
    // An offscreen main target is cleared and drawn at the internal size; the scoped binding
    // hands the host's draw and read framebuffers back after the draw.
    GLuint framebuffer = 0;
    if (offscreen != nullptr) {
        offscreen->Clear();
        framebuffer = offscreen->Framebuffer();
    } else {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, reinterpret_cast<GLint*>(&framebuffer));
    }
    ffglex::ScopedFramebuffer target(framebuffer);
    if (offscreen != nullptr) glViewport(0, 0, offscreen->Width(), offscreen->Height());

    ffglex::ScopedProgram program(shader_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(0, frame.inputTexture);
    shader_.SetInt("inputTexture", 0);
    shader_.SetVec2("maxUV", frame.maxU, frame.maxV);
    shader_.SetVec2("fieldTexel", frame.fieldTexelX, frame.fieldTexelY);
    if (offscreen != nullptr)
        shader_.SetVec2("resolution", static_cast<float>(offscreen->Width()),
                        static_cast<float>(offscreen->Height()));
    units.Bind(1, fields_.stabilisedMask.Current().Texture());
    shader_.SetInt("maskField", 1);
    shader_.SetFloat("beatClock", frame.beatClock);
    if (motionAnalysis) {
        units.Bind(3, fields_.motion.Current().Texture());
        shader_.SetInt("motionField", 3);
    }
    units.Bind(5, fields_.physics.Current().Texture());
    shader_.SetInt("physField", 5);
    if (genericInertia) {
        if (frame.bigOutput) {
            units.Bind(15, fields_.inertia.Texture());
            shader_.SetInt("inertiaField", 15);
            shader_.SetFloat("fxInertiaPre", 1.f);
        } else {
            shader_.SetFloat("fxInertiaPre", 0.f);
        }
    }
    if (motionReveal) {
        // The sampler always names unit 6: left at its default it would read the input on
        // unit 0 as motion. Without a reveal field the unit is empty and reads no motion.
        shader_.SetInt("revealField", 6);
        if (reveal_.pair.Current().Present()) units.Bind(6, reveal_.pair.Current().Texture());
    }
    BindMemoryTextures(shader_, units, frame);

    if (brandEnabled) BindBrand(shader_.Program());
    BeforeMainDraw();
    quad_.Draw();
    AfterMainDraw();
    if (brandEnabled) UnbindBrand();

    if (offscreen != nullptr)
        glViewport(frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight);
}

void FXBase::Blit(const FrameContext& frame) {
    glViewport(frame.viewportX, frame.viewportY, frame.viewportWidth, frame.viewportHeight);
    ffglex::ScopedProgram program(blitProgram_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(0, SharedTargetPool::Target(scaledTarget_)->Texture());
    blitProgram_.SetInt("src", 0);
    quad_.Draw();
}

bool FXBase::PrepareDebris(int, int) {
    return false;  // debris is not part of this build yet
}

void FXBase::RenderDebris(const FrameContext&) {}

}  // namespace zelto
