/*
 * Compiles an ISF shader's host-output fragment text with the effect's vertex text and uniform
 * layout, then draws one screen quad. The quad gets the uniforms the effect sets for its last pass
 * and reads the input's straight copy when the effect made one. Build must follow the effect's GL
 * initialisation.
 */
#include "effects/isf/isf_bare_draw.h"

#include "sdk/gl_scopes.h"

namespace zelto {

bool IsfBareDraw::Build(const IsfEffect& effect) {
    return program_.Compile(ffglqs::Plugin::EffectVertexText(), effect.IsfAloneText(), effect.EffectLayout()) &&
           quad_.Create();
}

void IsfBareDraw::Draw(const IsfEffect& effect, const ffgl::TextureInfo& input, int width, int height) {
    // The picture's used part of its hardware texture: a 1280-wide input in a 2048-wide texture
    // gives maxU 0.625.
    const float maxU = static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth);
    const float maxV = static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight);
    ffglex::ScopedProgram use(program_.Program());
    ffglex::ScopedTextureUnits units;
    program_.SetVec2(effect.Pipeline().FrameInputs().maxUV, maxU, maxV);
    effect.SendInputValues(program_);
    const IsfUniforms& uniforms = effect.ShaderUniforms();
    program_.SetVec2(uniforms.renderSize, static_cast<float>(width), static_cast<float>(height));
    program_.SetVec2(uniforms.coordScale, maxU, maxV);
    program_.SetInt(uniforms.passIndex, effect.Shader().LastPass());
    // The input as the effect's last frame gave it to the shader: its straight copy, or the
    // picture itself for the shader to make each texel straight.
    const GLuint copy = effect.StraightInput(0);
    for (const IsfUniforms::Image& image : uniforms.images) {
        program_.SetVec2(image.size, static_cast<float>(input.width), static_cast<float>(input.height));
        // A straight copy fills its whole texture and is sampled up to 1; the host picture only up
        // to its used part.
        program_.SetVec2(image.maxUV, copy != 0 ? 1.f : maxU, copy != 0 ? 1.f : maxV);
        program_.SetInt(image.hostPicture, copy != 0 ? 0 : 1);
        units.Bind(image.unit, copy != 0 ? copy : input.handle);
    }
    quad_.Draw();
}

void IsfBareDraw::Release() {
    program_.Release();
    quad_.Release();
}

}  // namespace zelto
