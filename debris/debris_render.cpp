// DebrisPass drawing: the pieces as geometry, and work only where they are. The host viewport
// is cut into tiles of kTileSize pixels. Each frame:
//   1. the tile mask: every live piece's reach square and contact-shadow footprint, grown to
//      whole tiles, marks the tiles it touches (one small instanced draw);
//   2. the marked tiles of four host-size float targets are cleared (one square per tile);
//   3. one instanced draw puts the squares into those targets, blended per attachment
//      (premultiplied over in piece order for the two layers, add for the glows, max for the
//      shadow);
//   4. the composite writes the marked tiles of the host viewport, and the plain copy of the
//      effect the others, both without blending, so every host pixel is written once.
// This gives the picture of a per-pixel loop over all 96 pieces at the cost of the pixels the
// pieces actually cover, plus one copy of the effect. Nothing returns to the CPU: the squares
// are computed from the state on the GPU, and a tile square the mask does not select collapses
// in its vertex shader.
#include <cstddef>

#include "debris/debris_pass.h"
#include "debris/debris_texture_units.h"
#include "sdk/scoped_blend_state.h"
#include "sdk/gl_scopes.h"

namespace zelto {

using namespace units::debris;
namespace {
constexpr int kVerticesPerSquare = 4;  // a triangle strip

// The pieces' and the composite's uniforms: one layout for both, each using what it reads.
enum LookUniform {
    kLookAspect, kLookLastDt, kLookTime, kLookLife, kLookStretch, kLookExpand, kLookTwinkle, kLookAdditive,
    kLookQuant, kLookFlutA, kLookFlutW, kLookShape, kLookTargetSize, kLookViewportOrigin, kLookTileSize,
    kLookMaskSize, kLookTileSelect,
};

// Which tiles a draw over tiles covers (tileSelect in debris_tiles_vertex.glsl).
constexpr int kTilesUnmarked = 0;
constexpr int kTilesMarked = 1;
constexpr int kTilesAll = 2;

int TileCount(int pixels) { return (pixels + DebrisPass::kTileSize - 1) / DebrisPass::kTileSize; }
}  // namespace

ffglex::UniformLayout DebrisPass::LookLayout() {
    return {{"aspect", "lastDt", "ptime", "mLife", "mStretch", "mExpand", "mTwinkle", "mAdditive", "mQuant", "mFlutA",
             "mFlutW", "mShape", "targetSize", "viewportOrigin", "tileSize", "maskSize", "tileSelect"},
            {{"fxTex", kDrawFx}, {"atlasTex", kDrawAtlas}, {"s0Tex", kDrawS0}, {"s1Tex", kDrawS1}, {"s2Tex", kDrawS2},
             {"s3Tex", kDrawS3}, {"frontTex", kDrawFront}, {"behindTex", kDrawBehind},
             {"frontGlowTex", kDrawFrontGlow}, {"behindGlowShadowTex", kDrawBehindGlowShadow},
             {"tileMask", kDrawTileMask}}};
}

bool DebrisPass::ResizeAccumulation(int width, int height) {
    if (accumulationFramebuffer_.Present() && tileMask_.Present() && accumulation_[0].Width() == width &&
        accumulation_[0].Height() == height)
        return true;
    ReleaseAccumulation();
    // Half floats: the layers stay within a few thousandths of the float sums over 96 pieces.
    GLuint textures[kAccumulationCount] = {};
    for (int i = 0; i < kAccumulationCount; ++i) {
        if (!accumulation_[i].Create(width, height, GL_RGBA16F)) {
            ReleaseAccumulation();
            return false;
        }
        textures[i] = accumulation_[i].Texture();
    }
    if (!accumulationFramebuffer_.Create(textures, kAccumulationCount) ||
        !tileMask_.Create(TileCount(width), TileCount(height), GL_RGBA8)) {
        ReleaseAccumulation();
        return false;
    }
    return true;
}

void DebrisPass::ReleaseAccumulation() {
    tileMask_.Release();
    accumulationFramebuffer_.Release();
    for (ffglex::RenderTarget& target : accumulation_) target.Release();
}

void DebrisPass::BindLook(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units, const FrameValues& values) {
    units.Bind(kDrawFx, ColourTarget()->Texture());
    units.Bind(kDrawAtlas, atlases_[set_].Texture());
    for (int stage = 0; stage < kStageCount; ++stage) units.Bind(kDrawS0 + stage, stages_[set_][stage].Texture());
    const DebrisMaterial& m = *values.material;
    program.SetFloat(kLookAspect, values.aspect);
    program.SetFloat(kLookLastDt, values.dt);
    program.SetFloat(kLookTime, clock_.particleTime);
    program.SetFloat(kLookLife, m.mLife);
    program.SetFloat(kLookStretch, m.mStretch);
    program.SetFloat(kLookExpand, m.mExpand);
    program.SetFloat(kLookTwinkle, m.mTwinkle);
    program.SetFloat(kLookAdditive, m.mAdditive);
    program.SetFloat(kLookQuant, m.mQuant);
    program.SetFloat(kLookFlutA, m.mFlutA);
    program.SetFloat(kLookFlutW, m.mFlutW);
    program.SetInt(kLookShape, m.mShape);
}

void DebrisPass::MarkTiles(const FrameValues& values, int width, int height) {
    const int columns = TileCount(width), rows = TileCount(height);
    ffglex::ScopedFramebuffer target(tileMask_.Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, columns, rows);
    static constexpr GLfloat kClear[4] = {0.f, 0.f, 0.f, 0.f};
    glClearBufferfv(GL_COLOR, 0, kClear);
    ffglex::ScopedProgram program(tileMaskProgram_.Program());
    ffglex::ScopedTextureUnits units;
    BindLook(tileMaskProgram_, units, values);
    tileMaskProgram_.SetVec2(kLookTargetSize, static_cast<float>(width), static_cast<float>(height));
    tileMaskProgram_.SetFloat(kLookTileSize, static_cast<float>(kTileSize));
    tileMaskProgram_.SetVec2(kLookMaskSize, static_cast<float>(columns), static_cast<float>(rows));
    ffglex::ScopedBlendState blendState;
    glDisable(GL_BLEND);
    ffglex::ScopedVertexArray squares(pieceVertexArray_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, kVerticesPerSquare, 2 * kPieceCount);
}

void DebrisPass::DrawTiles(const ffglex::Shader& program, int select, int width, int height) {
    program.SetVec2(kLookTargetSize, static_cast<float>(width), static_cast<float>(height));
    program.SetFloat(kLookTileSize, static_cast<float>(kTileSize));
    program.SetInt(kLookTileSelect, select);
    ffglex::ScopedVertexArray squares(pieceVertexArray_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, kVerticesPerSquare, TileCount(width) * TileCount(height));
}

void DebrisPass::ClearMarkedTiles(int width, int height) {
    ffglex::ScopedFramebuffer target(accumulationFramebuffer_.Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, width, height);
    ffglex::ScopedProgram program(clear_.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(kDrawTileMask, tileMask_.Texture());
    ffglex::ScopedBlendState blendState;
    glDisable(GL_BLEND);
    DrawTiles(clear_, kTilesMarked, width, height);
}

void DebrisPass::AccumulatePieces(const FrameValues& values, int width, int height) {
    ffglex::ScopedFramebuffer target(accumulationFramebuffer_.Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, width, height);
    ffglex::ScopedProgram program(pieces_.Program());
    ffglex::ScopedTextureUnits units;
    BindLook(pieces_, units, values);
    pieces_.SetVec2(kLookTargetSize, static_cast<float>(width), static_cast<float>(height));

    ffglex::ScopedBlendState blendState;
    glEnable(GL_BLEND);
    for (GLuint layer : {0u, 1u}) {  // front, behind: premultiplied over, later pieces on top
        glBlendEquationi(layer, GL_FUNC_ADD);
        glBlendFunci(layer, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBlendEquationi(2, GL_FUNC_ADD);  // front glow: sum
    glBlendFunci(2, GL_ONE, GL_ONE);
    glBlendEquationSeparatei(3, GL_FUNC_ADD, GL_MAX);  // behind glow: sum; floor shadow: max
    glBlendFuncSeparatei(3, GL_ONE, GL_ONE, GL_ONE, GL_ONE);

    // Instances draw in order, and blending follows primitive order, so piece i lands over
    // every piece with a lower index, as the per-pixel loop has it.
    ffglex::ScopedVertexArray pieces(pieceVertexArray_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, kVerticesPerSquare, 2 * kPieceCount);
}

void DebrisPass::Composite(const FrameValues& values, const DebrisInputs& inputs, bool havePieces) {
    const int width = inputs.viewportWidth, height = inputs.viewportHeight;
    ffglex::ScopedViewport viewport(inputs.viewportX, inputs.viewportY, width, height);
    {
        // Where no piece reaches (everywhere when the targets could not be made): the effect.
        ffglex::ScopedProgram program(plain_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(kDrawFx, ColourTarget()->Texture());
        if (havePieces) units.Bind(kDrawTileMask, tileMask_.Texture());
        DrawTiles(plain_, havePieces ? kTilesUnmarked : kTilesAll, width, height);
    }
    if (!havePieces) return;
    ffglex::ScopedProgram program(composite_.Program());
    ffglex::ScopedTextureUnits units;
    BindLook(composite_, units, values);
    units.Bind(kDrawFront, accumulation_[0].Texture());
    units.Bind(kDrawBehind, accumulation_[1].Texture());
    units.Bind(kDrawFrontGlow, accumulation_[2].Texture());
    units.Bind(kDrawBehindGlowShadow, accumulation_[3].Texture());
    units.Bind(kDrawTileMask, tileMask_.Texture());
    composite_.SetIVec2(kLookViewportOrigin, inputs.viewportX, inputs.viewportY);
    DrawTiles(composite_, kTilesMarked, width, height);
}

}  // namespace zelto
