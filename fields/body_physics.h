// Body physics: optical-flow velocity and the inertial spring in one draw into two targets,
// and the inertia low-pass for big outputs.
#pragma once

#include <string_view>

#include "fields/field_pass.h"
#include "pass_core/ping_pong.h"
#include "sdk/multi_target_framebuffer.h"

namespace zelto {

class BodyPhysicsPass : public FieldPass {
public:
    static constexpr std::string_view kProgram = "physics";
    static constexpr std::string_view kInertiaProgram = "inertia low-pass";

    // The physics program, and the inertia low-pass when the effect uses generic inertia.
    bool Init(const PassSetup& setup) override;
    int ProgramsHeld() const override { return (program_.Holds() ? 1 : 0) + (inertiaProgram_.Holds() ? 1 : 0); }
    // The effect programs read the physics field as physField; the main program, with generic
    // inertia, the inertia field as inertiaField when the output is big (fxInertiaPre says so).
    static constexpr int kPhysicsFieldUnit = 5;
    static constexpr int kInertiaFieldUnit = 15;
    void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) override;
    void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const override;

    // rg body velocity, ba spring displacement.
    const ffglex::RenderTarget& Field() const { return physics_.Current(); }
    // rg spring velocity, b soft mask and a luma of the frame the flow compares against.
    const ffglex::RenderTarget& SpringField() const { return spring_.Current(); }
    // The nine-tap average of the displacement, made at field resolution for big outputs.
    const ffglex::RenderTarget& InertiaField() const { return inertia_; }
    const WarmUp& PhysicsWarmUp() const { return warmUp_; }

private:
    bool MakeTargets(int fieldHeight) override;
    bool TargetsAt(int fieldHeight) const override;
    void ReleaseTargets() override;
    void ReleasePrograms() override;
    // Reads this frame's stabilised mask field; makes the inertia field too.
    void Draw(const FrameState& state) override;
    void Publish(FrameOutputs& outputs) const override { outputs.physicsField = TextureView::Of(Field()); }

    struct PhysicsUniforms {
        ffglex::Uniform fieldTexel, dt, warm, inertia;
    };

    const ffglex::ScreenQuad* quad_ = nullptr;
    bool withInertia_ = false;
    ffglex::Shader program_;
    ffglex::Shader inertiaProgram_;
    PhysicsUniforms uniforms_;
    ffglex::Uniform aspYX_;             // the low-pass's
    ffglex::Uniform inertiaPreInMain_;  // fxInertiaPre in the main program
    PingPongPair physics_;
    PingPongPair spring_;  // shares the physics index: both flip together
    // Writes spring member i and physics member i in one draw.
    ffglex::MultiTargetFramebuffer both_[2];
    ffglex::RenderTarget inertia_;
};

}  // namespace zelto
