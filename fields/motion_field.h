// The motion field: a fading, spreading history of luma changes at field resolution.
#pragma once

#include <string_view>

#include "fields/field_pass.h"
#include "pass_core/ping_pong.h"

namespace zelto {

class MotionFieldPass : public FieldPass {
public:
    static constexpr std::string_view kProgram = "motion field";

    // Builds the motion program when the configuration runs motion analysis.
    bool Init(const PassSetup& setup) override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }
    // With motion analysis, the effect programs read the field as motionField on this unit.
    static constexpr int kEffectUnit = 3;
    void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) override;
    void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const override;

    const ffglex::RenderTarget& Field() const { return pair_.Current(); }
    const WarmUp& FieldWarmUp() const { return warmUp_; }

private:
    bool MakeTargets(int fieldHeight) override;
    bool TargetsAt(int fieldHeight) const override;
    void ReleaseTargets() override { pair_.Release(); }
    void ReleasePrograms() override { program_.Release(); }
    // Reads the frame's input (stabilised when that pass ran); without motion analysis there is
    // no motion field.
    void Draw(const FrameState& state) override;
    void Publish(FrameOutputs& outputs) const override {
        if (runs_) outputs.motionField = TextureView::Of(Field());
    }

    struct Uniforms {
        ffglex::Uniform maxUV, fieldTexel, sens, decay, warm;
    };

    const ffglex::ScreenQuad* quad_ = nullptr;
    bool runs_ = false;  // the configuration runs motion analysis
    ffglex::Shader program_;
    Uniforms uniforms_;
    PingPongPair pair_;
};

}  // namespace zelto
