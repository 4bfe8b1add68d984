// The motion field: a fading, spreading history of luma changes at field resolution.
#include "fields/temporal_weights.h"
#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"

namespace zelto {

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
