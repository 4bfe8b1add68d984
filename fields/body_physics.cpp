/*
 * Runs the body-physics field. One draw reads the published mask field plus the current physics
 * and spring members, and writes the next member of both pairs through a two-target framebuffer.
 * Both pairs then flip together, so they always share an index. With generic inertia and the
 * inertiaLowPass feature, a second draw averages the fresh physics field into the inertia target.
 * FieldPass decides when targets are remade and whether Draw runs.
 */
#include "fields/body_physics.h"

#include <algorithm>

#include "fields_glsl.h"
#include "pass_core/field_size.h"
#include "pass_core/texture_units.h"
#include "sdk/gl_scopes.h"

namespace zelto {

// Stores the quad and the inertia choice for later frames. If the physics build fails, && skips
// the low-pass build and Init answers false.
bool BodyPhysicsPass::Init(const PassSetup& setup) {
    quad_ = &setup.quad;
    withInertia_ = setup.config.genericInertia;
    const PassProgramBuilder& builder = setup.builder;
    const bool withInertia = withInertia_;
    ffglex::UniformLayout physics(
        {{"fieldTex", units::kPassInput0}, {"physTex", units::kPassInput1}, {"physVTex", units::kPassInput2}});
    uniforms_ = {physics.Add("fieldTexel"), physics.Add("dt"), physics.Add("warm"), physics.Add("inertia")};
    ffglex::UniformLayout lowPass({{"physTex", units::kPassInput0}});
    aspYX_ = lowPass.Add("aspYX");
    return builder.Build(program_, kProgram, {glsl::kPhysics, glsl::kPhysicsSize}, physics) &&
           (!withInertia || builder.Build(inertiaProgram_, kInertiaProgram,
                                          {glsl::kInertiaLowpass, glsl::kInertiaLowpassSize}, lowPass));
}

bool BodyPhysicsPass::TargetsAt(int fieldHeight) const {
    return physics_.Present() && spring_.Present() && both_[0].Present() && both_[1].Present() &&
           (!withInertia_ || inertia_.Present()) && physics_.Current().Height() == fieldHeight;
}

// Creation stops at the first failure, and partial targets are left for FieldPass::Prepare, which
// calls ReleaseTargets. The framebuffers come last because they attach the pairs' member textures.
bool BodyPhysicsPass::MakeTargets(int fieldHeight) {
    const int w = kFieldWidth;
    const bool made = physics_.Create(w, fieldHeight, GL_RGBA16F) && spring_.Create(w, fieldHeight, GL_RGBA16F) &&
                      (!withInertia_ || inertia_.Create(w, fieldHeight, GL_RGBA16F)) &&
                      both_[0].Create({spring_.Member(0).Texture(), physics_.Member(0).Texture()}) &&
                      both_[1].Create({spring_.Member(1).Texture(), physics_.Member(1).Texture()});
    if (!made) return false;
    physics_.Clear();
    spring_.Clear();
    inertia_.Clear();
    return true;
}

void BodyPhysicsPass::DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) {
    layout.AddSampler("physField", kPhysicsFieldUnit);
    // Reset first, so a configuration without generic inertia leaves no stale fxInertiaPre
    // uniform.
    inertiaPreInMain_ = {};
    if (!config.genericInertia) return;
    layout.AddSampler("inertiaField", kInertiaFieldUnit);
    inertiaPreInMain_ = layout.Add("fxInertiaPre");
}

void BodyPhysicsPass::BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const {
    draw.units.Bind(kPhysicsFieldUnit, state.outputs.physicsField.texture);
    // Every effect program gets the physics field. Only the main program, and only with generic
    // inertia, gets the inertia field. On small outputs fxInertiaPre is 0 and unit 15 is left
    // unbound.
    if (draw.kind != EffectProgramKind::kMain || !withInertia_) return;
    const bool big = state.frame.bigOutput;
    if (big) draw.units.Bind(kInertiaFieldUnit, inertia_.Texture());
    draw.program.SetFloat(inertiaPreInMain_, big ? 1.f : 0.f);
}

void BodyPhysicsPass::Draw(const FrameState& state) {
    const FrameContext& frame = state.frame;
    const FrameControls& controls = state.controls;
    ffglex::ScopedViewport viewport(0, 0, kFieldWidth, frame.fieldHeight);
    {
        // Index 1 - current is the member both pairs write next.
        ffglex::ScopedFramebuffer target(both_[1 - physics_.Index()].Framebuffer());
        ffglex::ScopedProgram program(program_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(units::kPassInput0, state.outputs.maskField.texture);
        units.Bind(units::kPassInput1, physics_.Current().Texture());
        units.Bind(units::kPassInput2, spring_.Current().Texture());
        program_.SetVec2(uniforms_.fieldTexel, frame.fieldTexelX, frame.fieldTexelY);
        program_.SetFloat(uniforms_.dt, frame.frameStepSeconds);
        program_.SetFloat(uniforms_.warm, warmUp_.Warm() ? 1.f : 0.f);
        program_.SetFloat(uniforms_.inertia, controls.inertia);
        quad_->Draw();
    }
    // Flipping both pairs together keeps the shared index that both_ relies on. After this,
    // Current() is the frame just drawn.
    physics_.Flip();
    spring_.Flip();
    warmUp_.Step();

    // Big outputs: the wrapper's nine-tap average of the displacement, made once here at
    // field resolution instead of at every output pixel.
    if (!(state.features.inertiaLowPass && inertia_.Present())) return;
    ffglex::ScopedFramebuffer target(inertia_.Framebuffer());
    ffglex::ScopedProgram program(inertiaProgram_.Program());
    ffglex::ScopedTextureUnits units;
    // After the flip this is the physics field drawn above, so the low-pass averages this frame's
    // displacement.
    units.Bind(units::kPassInput0, physics_.Current().Texture());
    // Viewport height over width, with the width held at 1 or more so it never divides by zero.
    // For example, 1920 x 1080 gives 0.5625.
    inertiaProgram_.SetFloat(aspYX_, static_cast<float>(frame.viewportHeight) /
                                         static_cast<float>(std::max(1, frame.viewportWidth)));
    quad_->Draw();
}

void BodyPhysicsPass::ReleaseTargets() {
    // The framebuffers go before the pairs whose member textures they attach.
    both_[0].Release();
    both_[1].Release();
    physics_.Release();
    spring_.Release();
    inertia_.Release();
}

void BodyPhysicsPass::ReleasePrograms() {
    program_.Release();
    inertiaProgram_.Release();
}

}  // namespace zelto
