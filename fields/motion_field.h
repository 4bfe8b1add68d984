// The motion field: a fading, spreading history of luma changes at field resolution.
#pragma once

#include <string_view>

#include "fields/field_pass.h"
#include "pass_core/ping_pong.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class MotionFieldPass : public FieldPass {
public:
    static constexpr std::string_view kProgram = "motion field";

    // Builds the motion program when the configuration runs motion analysis.
    bool Init(const PassSetup& setup) override;
    bool ResizeTargets(int fieldHeight) override;
    bool ReadyAt(int fieldHeight) const override;
    // Reads the frame's input (stabilised when that pass ran); adds the motion field, or 0 when
    // the configuration runs no motion analysis.
    void Run(FrameState& state) override;
    void ReleaseTargets() override;
    void Release() override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }

    const ffglex::RenderTarget& Field() const { return pair_.Current(); }
    const WarmUp& FieldWarmUp() const { return warmUp_; }

private:
    const ffglex::ScreenQuad* quad_ = nullptr;
    bool runs_ = false;  // the configuration runs motion analysis
    ffglex::Shader program_;
    PingPongPair pair_;
    WarmUp warmUp_;
};

}  // namespace zelto
