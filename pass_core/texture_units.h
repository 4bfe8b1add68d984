// Texture units several parts bind to. The frame's input is on unit 0 in every program built
// like the effect's main program; each pass family that the main program reads declares its own
// samplers' units beside its code (PassFamily::DeclareEffectInputs). A framework pass binds its
// own inputs from kPassInput0 upwards; the debris programs keep their units beside them
// (debris/debris_texture_units.h).
#pragma once

namespace zelto::units {

// The frame's input (inputTexture) in the effect programs.
inline constexpr int kInput = 0;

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
