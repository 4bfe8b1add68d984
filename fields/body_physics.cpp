// Body physics: optical-flow velocity and the inertial spring, and the inertia low-pass for
// big outputs.
#include <algorithm>

#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"

namespace zelto {

void FXBase::RunPhysics(const FrameContext& frame) {
    AnalysisFields& fields = fields_;
    const float inertia = ParamValue("Inertia");
    glViewport(0, 0, kFieldWidth, frame.fieldHeight);
    {
        // Both stages read the same previous members, so they compute the same values and
        // differ only in what they write: stage 0 the spring field, stage 1 the physics field.
        ffglex::ScopedProgram program(physicsProgram_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(0, fields.stabilisedMask.Current().Texture());
        units.Bind(1, fields.physics.Current().Texture());
        units.Bind(2, fields.spring.Current().Texture());
        physicsProgram_.SetInt("fieldTex", 0);
        physicsProgram_.SetInt("physTex", 1);
        physicsProgram_.SetInt("physVTex", 2);
        physicsProgram_.SetVec2("fieldTexel", frame.fieldTexelX, frame.fieldTexelY);
        physicsProgram_.SetFloat("dt", frameStep_);
        physicsProgram_.SetFloat("warm", fields.physicsWarmUp.Warm() ? 1.f : 0.f);
        physicsProgram_.SetFloat("inertia", inertia);
        {
            ffglex::ScopedFramebuffer target(fields.spring.Next().Framebuffer());
            physicsProgram_.SetFloat("stage", 0.f);
            quad_.Draw();
        }
        {
            ffglex::ScopedFramebuffer target(fields.physics.Next().Framebuffer());
            physicsProgram_.SetFloat("stage", 1.f);
            quad_.Draw();
        }
    }
    fields.physics.Flip();
    fields.spring.Flip();
    fields.physicsWarmUp.Step();

    // Big outputs: the wrapper's nine-tap average of the displacement, made once here at
    // field resolution instead of at every output pixel.
    if (!(frame.bigOutput && inertia > 0.f && fields.inertia.Present())) return;
    ffglex::ScopedFramebuffer target(fields.inertia.Framebuffer());
    ffglex::ScopedProgram program(inertiaProgram_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(0, fields.physics.Current().Texture());
    inertiaProgram_.SetInt("physTex", 0);
    inertiaProgram_.SetFloat("aspYX", static_cast<float>(frame.viewportHeight) /
                                          static_cast<float>(std::max(1, frame.viewportWidth)));
    quad_.Draw();
}

}  // namespace zelto
