// The mask field: the mask pass (coverage and luma, four sub-samples per field texel), the
// horizontal and vertical separable blurs (small and large Gaussian into g and b) and the
// temporal stabilisation whose current member every consumer reads.
#pragma once

#include <string_view>

#include "fields/field_pass.h"
#include "pass_core/ping_pong.h"

namespace zelto {

class MaskFieldPass : public FieldPass {
public:
    // Its programs, by the names a test may replace their text under.
    static constexpr std::string_view kMaskProgram = "mask";
    static constexpr std::string_view kBlurProgram = "separable blur";
    static constexpr std::string_view kStabiliserProgram = "field stabilise";

    // Builds the mask, blur and field-stabiliser programs; false at the first that fails.
    bool Init(const PassSetup& setup) override;
    int ProgramsHeld() const override;
    // The effect programs read the field as maskField on this unit, with fieldTexel.
    static constexpr int kEffectUnit = 1;
    void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) override;
    void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const override;

    // The stabilised mask field every later pass reads: r coverage, g small blur, b wide blur,
    // a luma.
    const ffglex::RenderTarget& Field() const { return stabilised_.Current(); }
    const ffglex::RenderTarget& UnstabilisedField() const { return maskField_; }
    const ffglex::RenderTarget& BlurScratch() const { return blurScratch_; }
    const WarmUp& StabilisationWarmUp() const { return warmUp_; }

private:
    bool MakeTargets(int fieldHeight) override;
    bool TargetsAt(int fieldHeight) const override;
    void ReleaseTargets() override;
    void ReleasePrograms() override;
    // Reads the frame's input (stabilised when that pass ran).
    void Draw(const FrameState& state) override;
    void Publish(FrameOutputs& outputs) const override { outputs.maskField = TextureView::Of(Field()); }

    struct MaskUniforms {
        ffglex::Uniform maxUV, fieldTexel, maskMode, lumaKey;
    };
    struct BlurUniforms {
        ffglex::Uniform dir, passIndex;
    };
    struct StabiliserUniforms {
        ffglex::Uniform amin, warm;
    };

    const ffglex::ScreenQuad* quad_ = nullptr;
    ffglex::Shader maskProgram_;
    ffglex::Shader blurProgram_;
    ffglex::Shader stabiliserProgram_;
    MaskUniforms mask_;
    BlurUniforms blur_;
    StabiliserUniforms stabiliser_;
    ffglex::RenderTarget maskField_;
    ffglex::RenderTarget blurScratch_;
    PingPongPair stabilised_;
    ffglex::Uniform fieldTexelInEffect_;  // fieldTexel in the effect programs
};

}  // namespace zelto
