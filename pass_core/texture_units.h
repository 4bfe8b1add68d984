// The texture units every framework pass binds to, in one table. The main program's samplers
// have fixed units; a framework pass binds its own inputs from kPassInput0 upwards. The debris
// programs keep their units beside them (debris/debris_texture_units.h).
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

// The first unit past every framework unit: an effect binds images of its own from here up (a
// GL 4.1 context has units 0..79 in all; a program samples at most 16 at once).
inline constexpr int kEffectImagesFirst = 16;
// The framework fields the main program's general form samples besides an effect's images:
// inputTexture, maskField, motionField, physField, revealField, inertiaField (the memory passes'
// textures only with memory passes on).
inline constexpr int kMainProgramFields = 6;

// A framework pass's own inputs.
inline constexpr int kPassInput0 = 0;
inline constexpr int kPassInput1 = 1;
inline constexpr int kPassInput2 = 2;

}  // namespace zelto::units
