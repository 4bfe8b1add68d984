// The debris drawing: the pieces as geometry, and work only where they are. The host viewport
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
#pragma once

#include "debris/debris_inspection.h"
#include "debris/debris_programs.h"
#include "debris/debris_simulation.h"
#include "sdk/gl_scopes.h"
#include "sdk/multi_target_framebuffer.h"
#include "sdk/vertex_array.h"

namespace zelto {

class DebrisDrawing {
public:
    // Pixels per tile side of the host viewport.
    static constexpr int kTileSize = 16;

    // The attribute-less vertex array every draw takes its squares from (gl_VertexID); false
    // when it cannot be made.
    bool PrepareGeometry();
    // The accumulation targets and the tile mask at the host viewport's size, made again when it
    // changes; false when they cannot be made (the frame then shows the effect without pieces).
    bool PrepareAccumulation(int width, int height);
    // The finished frame into the framebuffer bound on entry, at the host viewport (x, y, width,
    // height): the pieces over `effect` when the accumulation is prepared, else the effect alone.
    // Every binding, the viewport and the blend state are restored.
    void Draw(const DebrisPrograms& programs, const DebrisFrameValues& values, const DebrisState& state, GLuint effect,
              int x, int y, int width, int height, bool withPieces);
    void Release();
    void Inspect(DebrisInspection& inspection) const;

private:
    void ReleaseAccumulation();
    void MarkTiles(const DebrisPrograms& programs, const DebrisFrameValues& values, int width, int height);
    void ClearMarkedTiles(const DebrisPrograms& programs, int width, int height);
    void AccumulatePieces(const DebrisPrograms& programs, const DebrisFrameValues& values, int width, int height);
    void Composite(const DebrisPrograms& programs, const DebrisFrameValues& values, int x, int y, int width,
                   int height, bool withPieces);
    // One square per tile of a width x height target, those the tile mask selects.
    void DrawTiles(const ffglex::Shader& program, const DebrisTilesUniforms& tiles, int select, int width,
                   int height) const;
    // The effect, the current atlas and state on their units.
    void BindLook(ffglex::ScopedTextureUnits& units) const;

    ffglex::VertexArray squares_;  // attribute-less: the squares come from gl_VertexID
    // Host-viewport-size float targets the pieces accumulate into: front layer, behind layer,
    // front glow, behind glow with the floor shadow in alpha.
    static constexpr int kAccumulationCount = 4;
    ffglex::RenderTarget accumulation_[kAccumulationCount];
    ffglex::MultiTargetFramebuffer accumulationFramebuffer_;
    // One texel per kTileSize x kTileSize tile of the accumulation targets (rounded up), marked
    // each frame where some square of the accumulation may draw.
    ffglex::RenderTarget tileMask_;
    // This frame's inputs, for the steps of Draw.
    DebrisState state_;
    GLuint effect_ = 0;
};

}  // namespace zelto
