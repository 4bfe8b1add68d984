// The mask field: the mask pass (coverage and luma, four sub-samples per field texel), the
// horizontal and vertical separable blurs (small and large Gaussian into g and b) and the
// temporal stabilisation whose current member every consumer reads.
#pragma once

#include "frame/frame_context.h"
#include "frame/framework_config.h"
#include "frame/pass_program.h"
#include "frame/ping_pong.h"
#include "sdk/render_target.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class MaskFieldPass {
public:
    // Builds the mask, blur and field-stabiliser programs; false at the first that fails.
    bool Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad);
    // (Re)creates the targets at 480 x fieldHeight, cleared; all or nothing. Restarts the warm-up.
    bool Resize(int fieldHeight);
    bool ReadyAt(int fieldHeight) const;
    // Expects the viewport at the field size (the fields stage sets it).
    // `input` is the frame's input, stabilised when that pass ran.
    void Run(const FrameContext& frame, const FrameControls& controls, GLuint input);
    void ReleaseTargets();
    void Release();

    // The stabilised mask field every later pass reads: r coverage, g small blur, b wide blur,
    // a luma.
    const ffglex::RenderTarget& Field() const { return stabilised_.Current(); }
    const ffglex::RenderTarget& UnstabilisedField() const { return maskField_; }
    const ffglex::RenderTarget& BlurScratch() const { return blurScratch_; }
    const WarmUp& StabilisationWarmUp() const { return warmUp_; }
    int ProgramsHeld() const;

private:
    const ffglex::ScreenQuad* quad_ = nullptr;
    ffglex::Shader maskProgram_;
    ffglex::Shader blurProgram_;
    ffglex::Shader stabiliserProgram_;
    ffglex::RenderTarget maskField_;
    ffglex::RenderTarget blurScratch_;
    PingPongPair stabilised_;
    WarmUp warmUp_;
};

}  // namespace zelto
