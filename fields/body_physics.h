// Body physics: optical-flow velocity and the inertial spring in one draw into two targets,
// and the inertia low-pass for big outputs.
#pragma once

#include "frame/frame_context.h"
#include "frame/framework_config.h"
#include "frame/pass_program.h"
#include "frame/ping_pong.h"
#include "sdk/multi_target_framebuffer.h"
#include "sdk/render_target.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class BodyPhysicsPass {
public:
    // The physics program, and the inertia low-pass when the effect uses generic inertia.
    bool Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad);
    // (Re)creates the physics and spring pairs (and the inertia field) at 480 x fieldHeight,
    // cleared; all or nothing. Restarts the warm-up.
    bool Resize(int fieldHeight);
    bool ReadyAt(int fieldHeight) const;
    // Expects the viewport at the field size (the fields stage sets it). `maskField` is the
    // stabilised mask field of this frame.
    void Run(const FrameContext& frame, const FrameControls& controls, const ffglex::RenderTarget& maskField);
    void ReleaseTargets();
    void Release();

    // rg body velocity, ba spring displacement.
    const ffglex::RenderTarget& Field() const { return physics_.Current(); }
    // rg spring velocity, b soft mask and a luma of the frame the flow compares against.
    const ffglex::RenderTarget& SpringField() const { return spring_.Current(); }
    // The nine-tap average of the displacement, made at field resolution for big outputs.
    const ffglex::RenderTarget& InertiaField() const { return inertia_; }
    const WarmUp& PhysicsWarmUp() const { return warmUp_; }
    int ProgramsHeld() const { return (program_.IsReady() ? 1 : 0) + (inertiaProgram_.IsReady() ? 1 : 0); }

private:
    const ffglex::ScreenQuad* quad_ = nullptr;
    bool withInertia_ = false;
    ffglex::Shader program_;
    ffglex::Shader inertiaProgram_;
    PingPongPair physics_;
    PingPongPair spring_;  // shares the physics index: both flip together
    // Writes spring member i and physics member i in one draw.
    ffglex::MultiTargetFramebuffer both_[2];
    ffglex::RenderTarget inertia_;
    WarmUp warmUp_;
};

}  // namespace zelto
