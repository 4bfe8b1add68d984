// The motion field: a fading, spreading history of luma changes at field resolution.
#include <algorithm>
#include <cmath>

#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"

namespace zelto {
namespace {

// "Motion_Decay" per 1/60 s, turned into this frame's decay so that trails fade by the same
// amount per second at any frame rate.
float FrameDecay(float decayPerSixtieth, float frameStepSeconds) {
    const double d = std::clamp(static_cast<double>(decayPerSixtieth), 0.0, static_cast<double>(0.999f));
    return static_cast<float>(std::pow(d, 60.0 * static_cast<double>(frameStepSeconds)));
}

}  // namespace

void FXBase::RunMotionField(const FrameContext& frame) {
    AnalysisFields& fields = fields_;
    {
        ffglex::ScopedFramebuffer target(fields.motion.Next().Framebuffer());
        glViewport(0, 0, kFieldWidth, frame.fieldHeight);
        ffglex::ScopedProgram program(motionProgram_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(0, frame.inputTexture);
        units.Bind(1, fields.motion.Current().Texture());
        motionProgram_.SetInt("inputTexture", 0);
        motionProgram_.SetInt("prevTex", 1);
        motionProgram_.SetVec2("maxUV", frame.maxU, frame.maxV);
        motionProgram_.SetVec2("fieldTexel", frame.fieldTexelX, frame.fieldTexelY);
        motionProgram_.SetFloat("sens", ParamValue("Motion_Sens"));
        // frameStep_ is still the previous frame's: the update runs after this pass.
        motionProgram_.SetFloat("decay", FrameDecay(ParamValue("Motion_Decay"), frameStep_));
        motionProgram_.SetFloat("warm", fields.motionWarmUp.Warm() ? 1.f : 0.f);
        quad_.Draw();
    }
    fields.motion.Flip();
    fields.motionWarmUp.Step();
}

}  // namespace zelto
