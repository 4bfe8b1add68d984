// Turns an effect's GLSL source into the fragment texts of its programs: the main program
// (renamed main, redirected texture coordinate, switch block, guarded built-ins, the common
// library and the framework's wrapper main) and, for effects that enable them, the pre-pass
// and state programs.
#pragma once

#include <string>
#include <string_view>

#include "pass_core/framework_config.h"

namespace zelto {

// The four FX_ defines and the framework declarations that open every main program.
std::string SwitchBlock(const CompositionSwitches& switches);

// "ZeltoFX common": the library, its 3D helpers and the brand kit, as written (not rewritten).
std::string CommonLibraryText();

// The main fragment text: switch block + guarded built-ins + rewrite(library + effect + wrapper),
// the effect left out of the rewriting when its built-ins stay as written.
std::string ComposeMainText(std::string_view effectSource, const CompositionSwitches& switches,
                            EffectBuiltins builtins = EffectBuiltins::kGuarded);

// The pre-pass and state texts, built from the unchanged effect source.
std::string ComposePreText(std::string_view effectSource);
std::string ComposeStateText(std::string_view effectSource);

// The effect source with its first "void main()" renamed and every "i_uv" redirected.
std::string RedirectEffectSource(std::string_view effectSource);

}  // namespace zelto
