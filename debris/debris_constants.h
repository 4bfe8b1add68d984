// The debris constants the C++ and the GLSL share, defined once, here: the build writes every
// `inline constexpr int` line of this file as a GLSL constant of the same name into
// debris_constants.glsl (zelto_glsl_constants in cmake/Shaders.cmake), which every debris
// program is composed with after its opening.
#pragma once

namespace zelto::debris_constants {

// Pieces 0..95 live in texel column i of the 96 x 1 state textures.
inline constexpr int kPieceCount = 96;
// The atlas: 12 x 8 tiles of 32 x 32 texels, piece i in column i mod 12 and row i div 12.
inline constexpr int kAtlasColumns = 12;
inline constexpr int kAtlasRows = 8;
inline constexpr int kAtlasTileTexels = 32;
// Which tiles a draw over tiles covers (its tileSelect): those the tile mask leaves unmarked,
// those it marks, or every tile.
inline constexpr int kTilesUnmarked = 0;
inline constexpr int kTilesMarked = 1;
inline constexpr int kTilesAll = 2;

}  // namespace zelto::debris_constants
