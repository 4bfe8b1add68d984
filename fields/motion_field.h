// The motion field: a fading, spreading history of luma changes at field resolution.
#pragma once

#include "frame/frame_context.h"
#include "frame/framework_config.h"
#include "frame/pass_program.h"
#include "frame/ping_pong.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class MotionFieldPass {
public:
    // Builds the motion program when the configuration runs motion analysis.
    bool Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad);
    // (Re)creates the pair at 480 x fieldHeight, cleared; all or nothing.
    bool Resize(int fieldHeight);
    bool ReadyAt(int fieldHeight) const;
    // Expects the viewport at the field size (the fields stage sets it).
    // `input` is the frame's input, stabilised when that pass ran.
    void Run(const FrameContext& frame, const FrameControls& controls, GLuint input);
    void ReleaseTargets();
    void Release();

    const ffglex::RenderTarget& Field() const { return pair_.Current(); }
    const WarmUp& FieldWarmUp() const { return warmUp_; }
    bool ProgramReady() const { return program_.IsReady(); }

private:
    const ffglex::ScreenQuad* quad_ = nullptr;
    ffglex::Shader program_;
    PingPongPair pair_;
    WarmUp warmUp_;
};

}  // namespace zelto
