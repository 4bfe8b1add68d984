// The texture units of the debris programs, in one table.
#pragma once

namespace zelto {

// Simulation.
constexpr int kSimFx = 0, kSimS0 = 1, kSimS1 = 2, kSimS2 = 3, kSimPhysics = 4, kSimField = 5,
              kSimMotion = 6, kSimS3 = 7;
// Atlas capture.
constexpr int kAtlasFx = 0, kAtlasPrevious = 1, kAtlasS0 = 2, kAtlasS2 = 3;
// Drawing: the pieces' accumulation and the composite share units 0..5; the composite adds
// the accumulation targets.
constexpr int kDrawFx = 0, kDrawAtlas = 1, kDrawS0 = 2, kDrawS1 = 3, kDrawS2 = 4, kDrawS3 = 5,
              kDrawFront = 6, kDrawBehind = 7, kDrawFrontGlow = 8, kDrawBehindGlowShadow = 9;

}  // namespace zelto
