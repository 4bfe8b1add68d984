/*
 * Draws, for tests, the frame a DebrisPass has produced, using a per-pixel reference shader fed
 * from the same inspected state. Create compiles the program from the shared field vertex text and
 * the embedded reference fragment source, then builds the screen quad. Draw reads the pass through
 * Inspect, binds its colour target, current atlas and stage textures to fixed units, sets the
 * material and clock uniforms, and draws the quad. The scoped viewport, program and texture-unit
 * objects undo their bindings when Draw returns. Release frees the program and the quad.
 */
#include "tests/support/uniform_by_name.h"
#include "tests/debris/debris_render_reference.h"

#include <string_view>

#include "debris_test_glsl.h"
#include "sdk/gl_scopes.h"
#include "pass_core/pass_program.h"

namespace zelto::test {

bool DebrisReferenceRenderer::Create() {
    // The && short-circuits, so the quad is only created if the program compiled.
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
    const DebrisInspection seen = pass.Inspect();
    // Option 1 resolves to the pass's auto material, and other options map to their own rows.
    const DebrisMaterial& m = kDebrisMaterials[static_cast<std::size_t>(DebrisMaterialRow(materialOption, seen.autoMaterial))];
    const int set = seen.currentSet;
    ffglex::ScopedViewport viewport(x, y, width, height);
    ffglex::ScopedProgram program(program_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(0, seen.colourTarget->Texture());
    units.Bind(1, seen.atlasTextures[set]);
    // The stage textures go to units 2 onward, after the colour target (0) and atlas (1). This
    // matches the s0Tex to s3Tex sampler units set below.
    for (int stage = 0; stage < DebrisPass::kStageCount; ++stage) units.Bind(2 + stage, seen.stageTextures[set][stage]);
    zelto::test::SetInt(program_, "fxTex", 0);
    zelto::test::SetInt(program_, "atlasTex", 1);
    zelto::test::SetInt(program_, "s0Tex", 2);
    zelto::test::SetInt(program_, "s1Tex", 3);
    zelto::test::SetInt(program_, "s2Tex", 4);
    zelto::test::SetInt(program_, "s3Tex", 5);
    // Prepared size 64x36 gives an aspect of about 1.778, the same 16:9 the simulation uses for
    // distances in frame heights.
    zelto::test::SetFloat(program_, "aspect", static_cast<float>(seen.preparedWidth) / static_cast<float>(seen.preparedHeight));
    zelto::test::SetFloat(program_, "lastDt", frameStepSeconds);
    zelto::test::SetFloat(program_, "ptime", seen.particleTime);
    zelto::test::SetFloat(program_, "mLife", m.mLife);
    zelto::test::SetFloat(program_, "mStretch", m.mStretch);
    zelto::test::SetFloat(program_, "mExpand", m.mExpand);
    zelto::test::SetFloat(program_, "mTwinkle", m.mTwinkle);
    zelto::test::SetFloat(program_, "mAdditive", m.mAdditive);
    zelto::test::SetFloat(program_, "mQuant", m.mQuant);
    zelto::test::SetFloat(program_, "mFlutA", m.mFlutA);
    zelto::test::SetFloat(program_, "mFlutW", m.mFlutW);
    zelto::test::SetInt(program_, "mShape", m.mShape);
    quad_.Draw();
}

}  // namespace zelto::test
