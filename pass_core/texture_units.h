// Texture units several parts bind to. The frame's input is on unit 0 in every program built
// like the effect's main program; each pass family that the main program reads declares its own
// samplers' units beside its code (PassFamily::DeclareEffectInputs). A framework pass binds its
// own inputs from kPassInput0 upwards; the debris programs keep their units beside them
// (debris/debris_texture_units.h).
#pragma once

namespace zelto::units {

// The frame's input (inputTexture) in the effect programs.
inline constexpr int kInput = 0;

// Units an effect may bind images of its own to in the main program: those the framework's
// families leave free while the effect enables none of the memory passes (pre-pass on 4, state
// on 8, history on 9..12).
inline constexpr int kEffectImages[] = {2, 7, 13, 14, 4, 8, 9, 10, 11, 12};

// A framework pass's own inputs.
inline constexpr int kPassInput0 = 0;
inline constexpr int kPassInput1 = 1;
inline constexpr int kPassInput2 = 2;

}  // namespace zelto::units
