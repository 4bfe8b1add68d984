/*
 * Builds the mask field in three steps each frame. The mask program samples the published input
 * into the 480 x field-height mask target. A separable blur then runs horizontally into the
 * scratch target and vertically back into the mask target. Finally the stabiliser blends that
 * blurred mask with the previous stabilised member into the next member of its ping-pong pair.
 * FieldPass makes and releases the targets and restarts warmUp_, so the stabiliser runs cold on
 * new targets.
 */
#include "fields/mask_field.h"

#include "fields_glsl.h"
#include "fields/temporal_weights.h"
#include "pass_core/field_size.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {

// All three programs must build. The && chain stops at the first failure and Init answers false.
bool MaskFieldPass::Init(const PassSetup& setup) {
    quad_ = &setup.quad;
    const PassProgramBuilder& builder = setup.builder;
    ffglex::UniformLayout mask({{"inputTexture", units::kPassInput0}});
    mask_ = {mask.Add("maxUV"), mask.Add("fieldTexel"), mask.Add("maskMode"), mask.Add("lumaKey")};
    ffglex::UniformLayout blur({{"src", units::kPassInput0}});
    blur_ = {blur.Add("dir"), blur.Add("passIndex")};
    ffglex::UniformLayout stabiliser({{"curTex", units::kPassInput0}, {"prevTex", units::kPassInput1}});
    stabiliser_ = {stabiliser.Add("amin"), stabiliser.Add("warm")};
    return builder.Build(maskProgram_, kMaskProgram, {glsl::kMask, glsl::kMaskSize}, mask) &&
           builder.Build(blurProgram_, kBlurProgram, {glsl::kSeparableBlur, glsl::kSeparableBlurSize}, blur) &&
           builder.Build(stabiliserProgram_, kStabiliserProgram, {glsl::kFieldStabilise, glsl::kFieldStabiliseSize},
                         stabiliser);
}

// Only the mask target's height is checked, since MakeTargets makes all three at the same field
// height.
bool MaskFieldPass::TargetsAt(int fieldHeight) const {
    return maskField_.Present() && blurScratch_.Present() && stabilised_.Present() &&
           maskField_.Height() == fieldHeight;
}

// Targets already made are not released here after a failed Create. FieldPass::Prepare calls
// ReleaseTargets when this answers false.
bool MaskFieldPass::MakeTargets(int fieldHeight) {
    if (!maskField_.Create(kFieldWidth, fieldHeight, GL_RGBA16F) ||
        !blurScratch_.Create(kFieldWidth, fieldHeight, GL_RGBA16F) ||
        !stabilised_.Create(kFieldWidth, fieldHeight, GL_RGBA16F))
        return false;
    // Cleared so that nothing undefined is ever read, including by the first cold frames.
    maskField_.Clear();
    blurScratch_.Clear();
    stabilised_.Clear();
    return true;
}

void MaskFieldPass::DeclareEffectInputs(const FrameworkConfig&, ffglex::UniformLayout& layout) {
    layout.AddSampler("maskField", kEffectUnit);
    // Effect programs also get fieldTexel, so they can step one field texel across the mask field.
    fieldTexelInEffect_ = layout.Add("fieldTexel");
}

void MaskFieldPass::BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const {
    draw.units.Bind(kEffectUnit, state.outputs.maskField.texture);
    draw.program.SetVec2(fieldTexelInEffect_, state.frame.fieldTexelX, state.frame.fieldTexelY);
}

void MaskFieldPass::Draw(const FrameState& state) {
    const FrameContext& frame = state.frame;
    const FrameControls& controls = state.controls;
    const ffglex::ScreenQuad& quad = *quad_;
    ffglex::ScopedViewport viewport(0, 0, kFieldWidth, frame.fieldHeight);
    {
        ffglex::ScopedFramebuffer target(maskField_.Framebuffer());
        ffglex::ScopedProgram program(maskProgram_.Program());
        ffglex::ScopedTextureUnits units;
        // Reads whatever the input stabilisation published: its stabilised frame when it ran,
        // otherwise the host's input texture.
        units.Bind(units::kPassInput0, state.outputs.input.texture);
        maskProgram_.SetVec2(mask_.maxUV, frame.maxU, frame.maxV);
        maskProgram_.SetVec2(mask_.fieldTexel, frame.fieldTexelX, frame.fieldTexelY);
        // "Full Frame" scope makes the whole picture the subject, whatever the mask source says.
        maskProgram_.SetFloat(mask_.maskMode, state.features.maskMode);
        maskProgram_.SetFloat(mask_.lumaKey, controls.lumaKey);
        quad.Draw();
    }

    // The blurs: mask field -> scratch (horizontal), scratch -> mask field (vertical).
    struct BlurStep {
        const ffglex::RenderTarget& source;
        const ffglex::RenderTarget& destination;
        float dirX, dirY, passIndex;
    };
    // The horizontal step uses 1/480 because the field width is fixed, while the vertical step
    // uses the frame's fieldTexelY. passIndex 0 then 1 tells the blur program which step it is
    // running, and the result ends back in maskField_.
    const BlurStep blurs[2] = {
        {maskField_, blurScratch_, 1.f / static_cast<float>(kFieldWidth), 0.f, 0.f},
        {blurScratch_, maskField_, 0.f, frame.fieldTexelY, 1.f},
    };
    {
        // One program binding serves both steps. Each step binds its own target and source, since
        // the second step reads what the first wrote.
        ffglex::ScopedProgram program(blurProgram_.Program());
        for (const BlurStep& blur : blurs) {
            ffglex::ScopedFramebuffer target(blur.destination.Framebuffer());
            ffglex::ScopedTextureUnits units;
            units.Bind(units::kPassInput0, blur.source.Texture());
            blurProgram_.SetVec2(blur_.dir, blur.dirX, blur.dirY);
            blurProgram_.SetFloat(blur_.passIndex, blur.passIndex);
            quad.Draw();
        }
    }

    {
        ffglex::ScopedFramebuffer target(stabilised_.Next().Framebuffer());
        ffglex::ScopedProgram program(stabiliserProgram_.Program());
        ffglex::ScopedTextureUnits units;
        // Input 0 is the blurred mask just written back into maskField_, and input 1 is the
        // previous frame's stabilised result.
        units.Bind(units::kPassInput0, maskField_.Texture());
        units.Bind(units::kPassInput1, stabilised_.Current().Texture());
        // Above 0.001 only; below it the field is taken as it is. The previous frame's step:
        // the update comes later in the fields stage.
        stabiliserProgram_.SetFloat(stabiliser_.amin, state.features.edgeSmoothing
                                                          ? SmoothingWeight(controls.edgeSmooth, frame.previousFrameStepSeconds)
                                                          : 1.f);
        // warm is 1 only once warmUp_ reports warm. FieldPass restarts it with each new set of
        // targets, while the previous member is still the cleared target.
        stabiliserProgram_.SetFloat(stabiliser_.warm, warmUp_.Warm() ? 1.f : 0.f);
        quad.Draw();
    }
    // The flip makes the member just drawn Current(), which the next frame reads as its previous
    // member. warmUp_ then counts this frame.
    stabilised_.Flip();
    warmUp_.Step();
}

void MaskFieldPass::ReleaseTargets() {
    maskField_.Release();
    blurScratch_.Release();
    stabilised_.Release();
}

void MaskFieldPass::ReleasePrograms() {
    maskProgram_.Release();
    blurProgram_.Release();
    stabiliserProgram_.Release();
}

int MaskFieldPass::ProgramsHeld() const {
    // Counts the programs currently held, from 0 to 3.
    return (maskProgram_.Holds() ? 1 : 0) + (blurProgram_.Holds() ? 1 : 0) + (stabiliserProgram_.Holds() ? 1 : 0);
}

}  // namespace zelto
