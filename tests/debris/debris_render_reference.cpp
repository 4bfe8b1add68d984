#include "tests/debris/debris_render_reference.h"

#include <string_view>

#include "debris_test_glsl.h"
#include "sdk/gl_scopes.h"
#include "frame/pass_program.h"

namespace zelto::test {

bool DebrisReferenceRenderer::Create() {
    return program_.Compile(FieldVertexText(),
                            std::string_view(test_glsl::kDebrisRenderReferenceFs, test_glsl::kDebrisRenderReferenceFsSize)) &&
           quad_.Create();
}

void DebrisReferenceRenderer::Release() {
    program_.Release();
    quad_.Release();
}

void DebrisReferenceRenderer::Draw(const DebrisPass& pass, int materialOption, float frameStepSeconds, int x, int y,
                                   int width, int height) {
    const DebrisMaterial& m = kDebrisMaterials[static_cast<std::size_t>(DebrisMaterialRow(materialOption, pass.AutoMaterial()))];
    const int set = pass.CurrentSet();
    ffglex::ScopedViewport viewport(x, y, width, height);
    ffglex::ScopedProgram program(program_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(0, pass.ColourTarget()->Texture());
    units.Bind(1, pass.AtlasTexture(set));
    for (int stage = 0; stage < DebrisPass::kStageCount; ++stage) units.Bind(2 + stage, pass.StageTexture(set, stage));
    program_.SetInt("fxTex", 0);
    program_.SetInt("atlasTex", 1);
    program_.SetInt("s0Tex", 2);
    program_.SetInt("s1Tex", 3);
    program_.SetInt("s2Tex", 4);
    program_.SetInt("s3Tex", 5);
    program_.SetFloat("aspect", static_cast<float>(pass.PreparedWidth()) / static_cast<float>(pass.PreparedHeight()));
    program_.SetFloat("lastDt", frameStepSeconds);
    program_.SetFloat("ptime", pass.ParticleTime());
    program_.SetFloat("mLife", m.mLife);
    program_.SetFloat("mStretch", m.mStretch);
    program_.SetFloat("mExpand", m.mExpand);
    program_.SetFloat("mTwinkle", m.mTwinkle);
    program_.SetFloat("mAdditive", m.mAdditive);
    program_.SetFloat("mQuant", m.mQuant);
    program_.SetFloat("mFlutA", m.mFlutA);
    program_.SetFloat("mFlutW", m.mFlutW);
    program_.SetInt("mShape", m.mShape);
    quad_.Draw();
}

}  // namespace zelto::test
