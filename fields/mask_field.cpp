#include "fields/mask_field.h"

#include "fields_glsl.h"
#include "fields/temporal_weights.h"
#include "pass_core/field_size.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {
namespace {

// Mask modes shared with the shader: input alpha, luma key, whole frame.
constexpr float kMaskModeFullFrame = 2.f;

// Each program's uniforms, by index into its layout.
enum MaskUniform { kMaskMaxUV, kMaskFieldTexel, kMaskMode, kMaskLumaKey };
enum BlurUniform { kBlurDir, kBlurPassIndex };
enum StabiliserUniform { kStabiliserAmin, kStabiliserWarm };

}  // namespace

bool MaskFieldPass::Init(const PassSetup& setup) {
    quad_ = &setup.quad;
    const PassProgramBuilder& builder = setup.builder;
    const ffglex::UniformLayout mask{{"maxUV", "fieldTexel", "maskMode", "lumaKey"},
                                     {{"inputTexture", units::kPassInput0}}};
    const ffglex::UniformLayout blur{{"dir", "passIndex"}, {{"src", units::kPassInput0}}};
    const ffglex::UniformLayout stabiliser{{"amin", "warm"},
                                           {{"curTex", units::kPassInput0}, {"prevTex", units::kPassInput1}}};
    return builder.Build(maskProgram_, kMaskProgram, {glsl::kMask, glsl::kMaskSize}, mask) &&
           builder.Build(blurProgram_, kBlurProgram, {glsl::kSeparableBlur, glsl::kSeparableBlurSize}, blur) &&
           builder.Build(stabiliserProgram_, kStabiliserProgram, {glsl::kFieldStabilise, glsl::kFieldStabiliseSize},
                         stabiliser);
}

bool MaskFieldPass::ReadyAt(int fieldHeight) const {
    return maskField_.Present() && blurScratch_.Present() && stabilised_.Present() &&
           maskField_.Height() == fieldHeight;
}

bool MaskFieldPass::ResizeTargets(int fieldHeight) {
    ReleaseTargets();
    const bool made = maskField_.Create(kFieldWidth, fieldHeight, GL_RGBA16F) &&
                      blurScratch_.Create(kFieldWidth, fieldHeight, GL_RGBA16F) &&
                      stabilised_.Create(kFieldWidth, fieldHeight, GL_RGBA16F);
    if (!made) {
        ReleaseTargets();
        return false;
    }
    // Cleared so that nothing undefined is ever read, including by the first cold frames.
    maskField_.Clear();
    blurScratch_.Clear();
    stabilised_.Clear();
    warmUp_.Restart();
    return true;
}

void MaskFieldPass::Run(FrameState& state) {
    if (state.fieldsWanted) RunPasses(state);
    state.fields.mask = Field().Texture();
}

void MaskFieldPass::RunPasses(const FrameState& state) {
    const FrameContext& frame = state.frame;
    const FrameControls& controls = state.controls;
    const ffglex::ScreenQuad& quad = *quad_;
    ffglex::ScopedViewport viewport(0, 0, kFieldWidth, frame.fieldHeight);
    // "Full Frame" scope makes the whole picture the subject, whatever the mask source says.
    const float maskMode = controls.scope < 0.5f ? kMaskModeFullFrame : controls.maskSource;
    {
        ffglex::ScopedFramebuffer target(maskField_.Framebuffer());
        ffglex::ScopedProgram program(maskProgram_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, state.fields.input);
        maskProgram_.SetVec2(kMaskMaxUV, frame.maxU, frame.maxV);
        maskProgram_.SetVec2(kMaskFieldTexel, frame.fieldTexelX, frame.fieldTexelY);
        maskProgram_.SetFloat(kMaskMode, maskMode);
        maskProgram_.SetFloat(kMaskLumaKey, controls.lumaKey);
        quad.Draw();
    }

    // The blurs: mask field -> scratch (horizontal), scratch -> mask field (vertical).
    struct BlurStep {
        const ffglex::RenderTarget& source;
        const ffglex::RenderTarget& destination;
        float dirX, dirY, passIndex;
    };
    const BlurStep blurs[2] = {
        {maskField_, blurScratch_, 1.f / static_cast<float>(kFieldWidth), 0.f, 0.f},
        {blurScratch_, maskField_, 0.f, frame.fieldTexelY, 1.f},
    };
    {
        ffglex::ScopedProgram program(blurProgram_.Program());
        for (const BlurStep& blur : blurs) {
            ffglex::ScopedFramebuffer target(blur.destination.Framebuffer());
            ffglex::ScopedTextureUnits units;
            units.Bind(units::kPassInput0, blur.source.Texture());
            blurProgram_.SetVec2(kBlurDir, blur.dirX, blur.dirY);
            blurProgram_.SetFloat(kBlurPassIndex, blur.passIndex);
            quad.Draw();
        }
    }

    {
        ffglex::ScopedFramebuffer target(stabilised_.Next().Framebuffer());
        ffglex::ScopedProgram program(stabiliserProgram_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, maskField_.Texture());
        units.Bind(units::kPassInput1, stabilised_.Current().Texture());
        // Above 0.001 only; below it the field is taken as it is. The previous frame's step:
        // the update comes later in the fields stage.
        stabiliserProgram_.SetFloat(kStabiliserAmin, controls.edgeSmooth > 0.001f
                                                         ? SmoothingWeight(controls.edgeSmooth, frame.previousFrameStepSeconds)
                                                         : 1.f);
        stabiliserProgram_.SetFloat(kStabiliserWarm, warmUp_.Warm() ? 1.f : 0.f);
        quad.Draw();
    }
    stabilised_.Flip();
    warmUp_.Step();
}

void MaskFieldPass::ReleaseTargets() {
    maskField_.Release();
    blurScratch_.Release();
    stabilised_.Release();
}

void MaskFieldPass::Release() {
    maskProgram_.Release();
    blurProgram_.Release();
    stabiliserProgram_.Release();
    ReleaseTargets();
}

int MaskFieldPass::ProgramsHeld() const {
    return (maskProgram_.Holds() ? 1 : 0) + (blurProgram_.Holds() ? 1 : 0) + (stabiliserProgram_.Holds() ? 1 : 0);
}

}  // namespace zelto
