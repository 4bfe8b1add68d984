// The texture units the debris programs bind their inputs to. Each debris program binds its own
// inputs for its own draw and restores them, so these may reuse units of the framework's table;
// what matters is that no two inputs of one program share a unit and that every unit is within
// the sixteen a fragment stage always has.
#pragma once

namespace zelto::units::debris {

// Simulation.
inline constexpr int kSimFx = 0, kSimS0 = 1, kSimS1 = 2, kSimS2 = 3, kSimPhysics = 4, kSimField = 5,
                     kSimMotion = 6, kSimS3 = 7;
// Atlas capture.
inline constexpr int kAtlasFx = 0, kAtlasPrevious = 1, kAtlasS0 = 2, kAtlasS2 = 3;
// Drawing: the drawing programs share one table; the pieces' accumulation and the composite
// share units 0..5, the composite adds the accumulation targets, and the draws over tiles read
// the tile mask.
inline constexpr int kDrawFx = 0, kDrawAtlas = 1, kDrawS0 = 2, kDrawS1 = 3, kDrawS2 = 4, kDrawS3 = 5,
                     kDrawFront = 6, kDrawBehind = 7, kDrawFrontGlow = 8, kDrawBehindGlowShadow = 9,
                     kDrawTileMask = 10;

namespace detail {
inline constexpr int kMaxUnits = 16;
template <int N>
constexpr bool Distinct(const int (&unitsOf)[N]) {
    for (int i = 0; i < N; ++i) {
        if (unitsOf[i] < 0 || unitsOf[i] >= kMaxUnits) return false;
        for (int j = i + 1; j < N; ++j)
            if (unitsOf[i] == unitsOf[j]) return false;
    }
    return true;
}
inline constexpr int kSimulationUnits[] = {kSimFx, kSimS0, kSimS1, kSimS2, kSimPhysics, kSimField, kSimMotion, kSimS3};
inline constexpr int kAtlasUnits[] = {kAtlasFx, kAtlasPrevious, kAtlasS0, kAtlasS2};
inline constexpr int kDrawUnits[] = {kDrawFx,    kDrawAtlas,  kDrawS0,        kDrawS1,
                                     kDrawS2,    kDrawS3,     kDrawFront,     kDrawBehind,
                                     kDrawFrontGlow, kDrawBehindGlowShadow, kDrawTileMask};
}  // namespace detail
static_assert(detail::Distinct(detail::kSimulationUnits), "simulation inputs need units of their own");
static_assert(detail::Distinct(detail::kAtlasUnits), "atlas inputs need units of their own");
static_assert(detail::Distinct(detail::kDrawUnits), "drawing inputs need units of their own");

}  // namespace zelto::units::debris
