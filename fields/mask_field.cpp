// The mask field: the mask pass (coverage and luma, four sub-samples per field texel), the
// horizontal and vertical separable blurs (small and large Gaussian into g and b) and the
// temporal stabilisation whose current member every consumer reads.
#include "fields/temporal_weights.h"
#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"

namespace zelto {
namespace {

// Mask modes shared with the shader: input alpha, luma key, whole frame.
constexpr float kMaskModeFullFrame = 2.f;

}  // namespace

void FXBase::RunMaskField(const FrameContext& frame) {
    AnalysisFields& fields = fields_;
    // "Full Frame" scope makes the whole picture the subject, whatever the mask source says.
    const float maskMode = ParamValue("Scope") < 0.5f ? kMaskModeFullFrame : ParamValue("Mask_Source");
    const float edgeSmooth = ParamValue("Edge_Smooth");
    glViewport(0, 0, kFieldWidth, frame.fieldHeight);

    {
        ffglex::ScopedFramebuffer target(fields.maskField.Framebuffer());
        ffglex::ScopedProgram program(maskProgram_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(0, frame.inputTexture);
        maskProgram_.SetInt("inputTexture", 0);
        maskProgram_.SetVec2("maxUV", frame.maxU, frame.maxV);
        maskProgram_.SetVec2("fieldTexel", frame.fieldTexelX, frame.fieldTexelY);
        maskProgram_.SetFloat("maskMode", maskMode);
        maskProgram_.SetFloat("lumaKey", ParamValue("Luma_Key"));
        quad_.Draw();
    }

    // The blurs: mask field -> scratch (horizontal), scratch -> mask field (vertical).
    struct BlurStep {
        const ffglex::RenderTarget& source;
        const ffglex::RenderTarget& destination;
        float dirX, dirY, passIndex;
    };
    const BlurStep blurs[2] = {
        {fields.maskField, fields.blurScratch, 1.f / static_cast<float>(kFieldWidth), 0.f, 0.f},
        {fields.blurScratch, fields.maskField, 0.f, frame.fieldTexelY, 1.f},
    };
    {
        ffglex::ScopedProgram program(blurProgram_.Program());
        blurProgram_.SetInt("src", 0);
        for (const BlurStep& blur : blurs) {
            ffglex::ScopedFramebuffer target(blur.destination.Framebuffer());
            ffglex::ScopedTextureUnits units;
            units.Bind(0, blur.source.Texture());
            blurProgram_.SetVec2("dir", blur.dirX, blur.dirY);
            blurProgram_.SetFloat("passIndex", blur.passIndex);
            quad_.Draw();
        }
    }

    {
        ffglex::ScopedFramebuffer target(fields.stabilisedMask.Next().Framebuffer());
        ffglex::ScopedProgram program(fieldStabiliserProgram_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(0, fields.maskField.Texture());
        units.Bind(1, fields.stabilisedMask.Current().Texture());
        fieldStabiliserProgram_.SetInt("curTex", 0);
        fieldStabiliserProgram_.SetInt("prevTex", 1);
        // Above 0.001 only; below it the field is taken as it is. frameStep_ is still the
        // previous frame's: the update runs later in the fields stage.
        fieldStabiliserProgram_.SetFloat("amin", edgeSmooth > 0.001f ? SmoothingWeight(edgeSmooth, frameStep_) : 1.f);
        fieldStabiliserProgram_.SetFloat("warm", fields.maskWarmUp.Warm() ? 1.f : 0.f);
        quad_.Draw();
    }
    fields.stabilisedMask.Flip();
    fields.maskWarmUp.Step();
}

}  // namespace zelto
