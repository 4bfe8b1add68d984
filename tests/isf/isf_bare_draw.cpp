/*
 * Draws an ISF effect's last pass straight from its translated fragment text, using its own
 * program and quad rather than a plugin instance. Build compiles the effect vertex text with the
 * pass fragment text and creates the quad, and it returns false if either step fails. Draw needs a
 * successful Build first: it binds the program and the input on unit 0, sets every uniform the
 * translation expects from one input texture, and draws the quad. Release frees both GL objects.
 */
#include "tests/isf/isf_bare_draw.h"

#include "sdk/gl_scopes.h"

namespace zelto::test {

bool IsfBareDraw::Build(const IsfEffect& effect) {
    return program_.Compile(ffglqs::Plugin::EffectVertexText(), effect.PassFragmentText()) && quad_.Create();
}

void IsfBareDraw::Draw(const IsfEffect& effect, const ffgl::TextureInfo& input, int width, int height) {
    using U = isf::TranslationUniforms;
    // maxU and maxV are the part of the texture the picture covers; a 30-wide picture in 64 texels
    // gives 0.46875.
    const float maxU = static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth);
    const float maxV = static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight);
    ffglex::ScopedProgram use(program_.Program());
    ffglex::ScopedUnitTexture bound(0, input.handle);
    program_.SetInt("inputTexture", 0);
    program_.SetVec2("maxUV", maxU, maxV);
    // Each effect parameter goes to the uniform of the same name, with its current value.
    for (const auto& param : effect.Params()) program_.SetFloat(param->GetName().c_str(), param->GetValue());
    program_.SetVec2(U::kRenderSize, static_cast<float>(width), static_cast<float>(height));
    program_.SetVec2(U::kCoordScale, maxU, maxV);
    // Time, time delta and frame index are fixed at zero, and the pass index is the effect's last
    // pass, so the draw is always of that single pass.
    program_.SetFloat(U::kTime, 0.f);
    program_.SetFloat(U::kTimeDelta, 0.f);
    program_.SetInt(U::kFrameIndex, 0);
    program_.SetInt(U::kPassIndex, effect.Shader().LastPass());
    // Every image the translation declares gets the one input's size and maxUV, whatever image it
    // names.
    for (const isf::ImageBinding& image : effect.Shader().translation.images) {
        program_.SetVec2(image.sizeUniform.c_str(), static_cast<float>(input.width), static_cast<float>(input.height));
        program_.SetVec2(image.maxUVUniform.c_str(), maxU, maxV);
    }
    quad_.Draw();
}

void IsfBareDraw::Release() {
    program_.Release();
    quad_.Release();
}

}  // namespace zelto::test
