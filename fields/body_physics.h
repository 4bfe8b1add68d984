// Body physics: optical-flow velocity and the inertial spring in one draw into two targets,
// and the inertia low-pass for big outputs.
#pragma once

#include <string_view>

#include "fields/field_pass.h"
#include "pass_core/ping_pong.h"
#include "sdk/multi_target_framebuffer.h"
#include "sdk/render_target.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class BodyPhysicsPass : public FieldPass {
public:
    static constexpr std::string_view kProgram = "physics";
    static constexpr std::string_view kInertiaProgram = "inertia low-pass";

    // The physics program, and the inertia low-pass when the effect uses generic inertia.
    bool Init(const PassSetup& setup) override;
    // The physics and spring pairs (and the inertia field).
    bool ResizeTargets(int fieldHeight) override;
    bool ReadyAt(int fieldHeight) const override;
    // Reads this frame's stabilised mask field; adds the physics field and the inertia field.
    void Run(FrameState& state) override;
    void ReleaseTargets() override;
    void Release() override;

    // rg body velocity, ba spring displacement.
    const ffglex::RenderTarget& Field() const { return physics_.Current(); }
    // rg spring velocity, b soft mask and a luma of the frame the flow compares against.
    const ffglex::RenderTarget& SpringField() const { return spring_.Current(); }
    // The nine-tap average of the displacement, made at field resolution for big outputs.
    const ffglex::RenderTarget& InertiaField() const { return inertia_; }
    const WarmUp& PhysicsWarmUp() const { return warmUp_; }
    int ProgramsHeld() const override { return (program_.Holds() ? 1 : 0) + (inertiaProgram_.Holds() ? 1 : 0); }

private:
    void RunPasses(const FrameState& state);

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
