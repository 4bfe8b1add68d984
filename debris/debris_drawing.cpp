/*
 * Draws the debris pieces over an effect texture, doing work only in the tiles the pieces may
 * reach. Draw keeps the frame's state and effect texture for its helper steps. With pieces, it
 * marks tiles into a small mask, clears those tiles of the four accumulation targets, blends every
 * piece into them, then composites; without pieces, only the plain copy of the effect runs.
 * PrepareGeometry and PrepareAccumulation must succeed before Draw uses the vertex array and
 * targets, and the targets and mask are remade together when the size changes.
 */
#include "debris/debris_drawing.h"

#include "debris/debris_constants.h"
#include "debris/debris_texture_units.h"
#include "sdk/gl_scopes.h"
#include "sdk/scoped_blend_state.h"

namespace zelto {

using namespace units::debris;
using namespace debris_constants;
namespace {

constexpr int kVerticesPerSquare = 4;  // a triangle strip

// Rounds up so a partial edge tile still gets a mask texel: 1280 gives 80 tiles, 1290 gives (1290
// + 15) / 16 = 81.
int TileCount(int pixels) { return (pixels + DebrisDrawing::kTileSize - 1) / DebrisDrawing::kTileSize; }

}  // namespace

// The vertex array is made once; later calls return true at once while it exists.
bool DebrisDrawing::PrepareGeometry() { return squares_.Present() || squares_.Create(); }

bool DebrisDrawing::PrepareAccumulation(int width, int height) {
    // A zero or negative size fails before anything already made is touched.
    if (width <= 0 || height <= 0) return false;
    // All four targets are made together at one size, so checking the first one stands for the
    // set.
    if (accumulationFramebuffer_.Present() && tileMask_.Present() && accumulation_[0].Width() == width &&
        accumulation_[0].Height() == height)
        return true;
    // Drops any old or partial set first, so no texture of another size stays attached.
    ReleaseAccumulation();
    // Half floats: the layers stay within a few thousandths of the float sums over 96 pieces.
    GLuint textures[kAccumulationCount] = {};
    for (int i = 0; i < kAccumulationCount; ++i) {
        // Any failure releases everything made so far: the targets are either all present at one
        // size or none are.
        if (!accumulation_[i].Create(width, height, GL_RGBA16F)) {
            ReleaseAccumulation();
            return false;
        }
        textures[i] = accumulation_[i].Texture();
    }
    // The textures become colour attachments 0..3 in index order, which fixes what the indexed
    // blend settings and the composite's units refer to; the mask at 1280 x 720 is 80 x 45 texels.
    if (!accumulationFramebuffer_.Create(textures, kAccumulationCount) ||
        !tileMask_.Create(TileCount(width), TileCount(height), GL_RGBA8)) {
        ReleaseAccumulation();
        return false;
    }
    return true;
}

void DebrisDrawing::ReleaseAccumulation() {
    tileMask_.Release();
    accumulationFramebuffer_.Release();
    for (ffglex::RenderTarget& target : accumulation_) target.Release();
}

void DebrisDrawing::Release() {
    ReleaseAccumulation();
    squares_.Release();
}

void DebrisDrawing::Draw(const DebrisPrograms& programs, const DebrisFrameValues& values, const DebrisState& state,
                         GLuint effect, int x, int y, int width, int height, bool withPieces) {
    // Copied so MarkTiles, AccumulatePieces and BindLook see this frame's inputs without taking
    // them as arguments.
    state_ = state;
    effect_ = effect;
    // The order matters: the mask must be written before the clear and composite select tiles from
    // it, and the clear must come before accumulation so blending starts from zero.
    if (withPieces) {
        MarkTiles(programs, values, width, height);
        ClearMarkedTiles(programs, width, height);
        AccumulatePieces(programs, values, width, height);
    }
    Composite(programs, values, x, y, width, height, withPieces);
}

void DebrisDrawing::BindLook(ffglex::ScopedTextureUnits& units) const {
    units.Bind(kDrawFx, effect_);
    units.Bind(kDrawAtlas, state_.atlas);
    // The simulation's stage textures go on consecutive units from kDrawS0.
    for (int stage = 0; stage < DebrisSimulation::kStageCount; ++stage) units.Bind(kDrawS0 + stage, state_.stages[stage]);
}

void DebrisDrawing::MarkTiles(const DebrisPrograms& programs, const DebrisFrameValues& values, int width, int height) {
    const ffglex::Shader& mask = programs.tileMask.Shader();
    const DebrisPrograms::TileMaskUniforms& u = programs.tileMaskUniforms;
    const int columns = TileCount(width), rows = TileCount(height);
    ffglex::ScopedFramebuffer target(tileMask_.Framebuffer());
    // The viewport is the tile grid, so each mask texel is one tile.
    ffglex::ScopedViewport viewport(0, 0, columns, rows);
    static constexpr GLfloat kClear[4] = {0.f, 0.f, 0.f, 0.f};
    // Every tile starts unmarked; only the squares drawn below mark tiles.
    glClearBufferfv(GL_COLOR, 0, kClear);
    ffglex::ScopedProgram program(mask.Program());
    ffglex::ScopedTextureUnits units;
    BindLook(units);
    u.look.Set(mask, values);
    mask.SetVec2(u.targetSize, static_cast<float>(width), static_cast<float>(height));
    mask.SetFloat(u.tileSize, static_cast<float>(kTileSize));
    // Target size, tile size and mask size let the shader map squares given in host pixels onto
    // mask texels.
    mask.SetVec2(u.maskSize, static_cast<float>(columns), static_cast<float>(rows));
    ffglex::ScopedBlendState blendState;
    // Blending is off, so a mark simply overwrites the texel.
    glDisable(GL_BLEND);
    ffglex::ScopedVertexArray squares(squares_);
    // Twice the piece count of instances: 192 for 96 pieces.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, kVerticesPerSquare, 2 * kPieceCount);
}

void DebrisDrawing::DrawTiles(const ffglex::Shader& program, const DebrisTilesUniforms& tiles, int select, int width,
                              int height) const {
    program.SetVec2(tiles.targetSize, static_cast<float>(width), static_cast<float>(height));
    program.SetFloat(tiles.tileSize, static_cast<float>(kTileSize));
    program.SetInt(tiles.tileSelect, select);
    ffglex::ScopedVertexArray squares(squares_);
    // One instance per tile, 3600 at 1280 x 720 (80 x 45); the select value decides which of them
    // draw.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, kVerticesPerSquare, TileCount(width) * TileCount(height));
}

void DebrisDrawing::ClearMarkedTiles(const DebrisPrograms& programs, int width, int height) {
    const ffglex::Shader& clear = programs.clear.Shader();
    ffglex::ScopedFramebuffer target(accumulationFramebuffer_.Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, width, height);
    ffglex::ScopedProgram program(clear.Program());
    ffglex::ScopedTextureUnits units;
    units.Bind(kDrawTileMask, tileMask_.Texture());
    ffglex::ScopedBlendState blendState;
    glDisable(GL_BLEND);
    // Only marked tiles are cleared; unmarked tiles may hold stale values, but the composite reads
    // only marked tiles.
    DrawTiles(clear, programs.clearUniforms, kTilesMarked, width, height);
}

void DebrisDrawing::AccumulatePieces(const DebrisPrograms& programs, const DebrisFrameValues& values, int width,
                                     int height) {
    const ffglex::Shader& pieces = programs.pieces.Shader();
    ffglex::ScopedFramebuffer target(accumulationFramebuffer_.Framebuffer());
    ffglex::ScopedViewport viewport(0, 0, width, height);
    ffglex::ScopedProgram program(pieces.Program());
    ffglex::ScopedTextureUnits units;
    BindLook(units);
    programs.piecesUniforms.look.Set(pieces, values);
    pieces.SetVec2(programs.piecesUniforms.targetSize, static_cast<float>(width), static_cast<float>(height));

    ffglex::ScopedBlendState blendState;
    // Blending is set per attachment, because each of the four targets combines pieces
    // differently.
    glEnable(GL_BLEND);
    for (GLuint layer : {0u, 1u}) {  // front, behind: premultiplied over, later pieces on top
        glBlendEquationi(layer, GL_FUNC_ADD);
        glBlendFunci(layer, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Glow adds up, so overlapping glows brighten.
    glBlendEquationi(2, GL_FUNC_ADD);  // front glow: sum
    glBlendFunci(2, GL_ONE, GL_ONE);
    // Attachment 3 sums the behind glow in RGB, but keeps the largest floor shadow in alpha, so
    // overlapping shadows are never darker than the strongest one.
    glBlendEquationSeparatei(3, GL_FUNC_ADD, GL_MAX);  // behind glow: sum; floor shadow: max
    glBlendFuncSeparatei(3, GL_ONE, GL_ONE, GL_ONE, GL_ONE);

    // Instances draw in order, and blending follows primitive order, so piece i lands over
    // every piece with a lower index, as the per-pixel loop has it.
    ffglex::ScopedVertexArray squares(squares_);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, kVerticesPerSquare, 2 * kPieceCount);
}

void DebrisDrawing::Composite(const DebrisPrograms& programs, const DebrisFrameValues& values, int x, int y,
                              int width, int height, bool withPieces) {
    ffglex::ScopedViewport viewport(x, y, width, height);
    {
        // Where no piece reaches (everywhere when the targets could not be made): the effect.
        const ffglex::Shader& plain = programs.plain.Shader();
        ffglex::ScopedProgram program(plain.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(kDrawFx, effect_);
        if (withPieces) units.Bind(kDrawTileMask, tileMask_.Texture());
        // With pieces, the plain copy fills only unmarked tiles and the composite fills the marked
        // ones, so each host pixel is written once; without pieces, every tile is copied.
        DrawTiles(plain, programs.plainUniforms, withPieces ? kTilesUnmarked : kTilesAll, width, height);
    }
    // Without pieces the accumulation targets may not exist, so nothing below may run.
    if (!withPieces) return;
    const ffglex::Shader& composite = programs.composite.Shader();
    const DebrisPrograms::CompositeUniforms& u = programs.compositeUniforms;
    ffglex::ScopedProgram program(composite.Program());
    ffglex::ScopedTextureUnits units;
    BindLook(units);
    u.look.Set(composite, values);
    units.Bind(kDrawFront, accumulation_[0].Texture());
    units.Bind(kDrawBehind, accumulation_[1].Texture());
    units.Bind(kDrawFrontGlow, accumulation_[2].Texture());
    units.Bind(kDrawBehindGlowShadow, accumulation_[3].Texture());
    units.Bind(kDrawTileMask, tileMask_.Texture());
    composite.SetIVec2(u.viewportOrigin, x, y);
    // Marked tiles only: the same selection the clear used, so every texel read was cleared and
    // accumulated this frame.
    DrawTiles(composite, u.tiles, kTilesMarked, width, height);
}

void DebrisDrawing::Inspect(DebrisInspection& inspection) const {
    inspection.tileMaskTexture = tileMask_.Texture();
    // The first target's size stands for all four.
    inspection.accumulationWidth = accumulation_[0].Width();
    inspection.accumulationHeight = accumulation_[0].Height();
}

}  // namespace zelto
