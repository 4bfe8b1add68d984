// RenderFrame: the per-frame pipeline of FXBase.
#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"

namespace zelto {

ffgl::Value FXBase::RenderFrame(const ffgl::ProcessFrame& frame) {
    if (frame.inputCount == 0 || frame.inputs == nullptr || frame.inputs[0] == nullptr)
        return ffgl::kFailure;
    const ffgl::TextureInfo& input = *frame.inputs[0];

    const int fieldHeight = FieldHeightFor(static_cast<int>(HostViewport().width),
                                           static_cast<int>(HostViewport().height));
    if (!fields_.ReadyAt(fieldHeight, genericInertia)) {
        if (!fields_.Allocate(fieldHeight, genericInertia)) return ffgl::kFailure;
        physicsClock_ = -1.0;
    }

    // A drop of the bar phase by more than half a bar starts a new bar.
    const float barPhase = HostBarPhase();
    if (barPhase < lastBarPhase_ - 0.5f) barCount_ += 1.f;
    lastBarPhase_ = barPhase;

    DrawMainPass(input, input.handle);
    glActiveTexture(GL_TEXTURE0);
    return ffgl::kSuccess;
}

void FXBase::DrawMainPass(const ffgl::TextureInfo& input, GLuint inputTexture) {
    const float maxU = input.hardwareWidth > 0
                           ? static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth)
                           : 1.f;
    const float maxV = input.hardwareHeight > 0 ? static_cast<float>(input.height) /
                                                      static_cast<float>(input.hardwareHeight)
                                                : 1.f;
    ffglex::ScopedProgram program(shader_.Program());
    ffglex::ScopedUnitTexture inputUnit(0, inputTexture);
    shader_.SetInt("inputTexture", 0);
    shader_.SetVec2("maxUV", maxU, maxV);
    shader_.SetVec2("fieldTexel", 1.f / kFieldWidth, 1.f / static_cast<float>(fields_.height));
    ffglex::ScopedUnitTexture maskUnit(1, fields_.stabilisedMask.Current().Texture());
    shader_.SetInt("maskField", 1);
    shader_.SetFloat("beatClock", barCount_ + HostBarPhase());
    if (motionAnalysis) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, fields_.motion.Current().Texture());
        shader_.SetInt("motionField", 3);
    }
    ffglex::ScopedUnitTexture physicsUnit(5, fields_.physics.Current().Texture());
    shader_.SetInt("physField", 5);
    if (genericInertia) shader_.SetFloat("fxInertiaPre", 0.f);

    BeforeMainDraw();
    quad_.Draw();
    AfterMainDraw();

    if (motionAnalysis) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
}

}  // namespace zelto
