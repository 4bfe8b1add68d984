// The texture units every pass binds to, in one table. The main program's samplers have fixed
// units; a framework pass binds its own inputs from kPassInput0 upwards; the debris programs
// have units of their own below.
#pragma once

namespace zelto::units {

// The main program's samplers.
inline constexpr int kInput = 0;         // inputTexture
inline constexpr int kMaskField = 1;     // maskField
inline constexpr int kMotionField = 3;   // motionField
inline constexpr int kPreTex = 4;        // preTex
inline constexpr int kPhysField = 5;     // physField
inline constexpr int kRevealField = 6;   // revealField
inline constexpr int kStateTex = 8;      // stateTex
inline constexpr int kEchoFirst = 9;     // echoTex0..echoTex3 on 9..12
inline constexpr int kInertiaField = 15; // inertiaField

// Units an effect may bind images of its own to in the main program: those the main program
// leaves free while the effect enables none of the memory passes (pre-pass, state, history).
inline constexpr int kEffectImages[] = {2, 7, 13, 14, 4, 8, 9, 10, 11, 12};

// A framework pass's own inputs.
inline constexpr int kPassInput0 = 0;
inline constexpr int kPassInput1 = 1;
inline constexpr int kPassInput2 = 2;

// The debris programs' own inputs.
namespace debris {
// Simulation.
inline constexpr int kSimFx = 0, kSimS0 = 1, kSimS1 = 2, kSimS2 = 3, kSimPhysics = 4, kSimField = 5,
                     kSimMotion = 6, kSimS3 = 7;
// Atlas capture.
inline constexpr int kAtlasFx = 0, kAtlasPrevious = 1, kAtlasS0 = 2, kAtlasS2 = 3;
// Drawing: the pieces' accumulation and the composite share units 0..5; the composite adds
// the accumulation targets.
inline constexpr int kDrawFx = 0, kDrawAtlas = 1, kDrawS0 = 2, kDrawS1 = 3, kDrawS2 = 4, kDrawS3 = 5,
                     kDrawFront = 6, kDrawBehind = 7, kDrawFrontGlow = 8, kDrawBehindGlowShadow = 9;
}  // namespace debris

}  // namespace zelto::units
