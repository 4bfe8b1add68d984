// What an effect tells the framework about itself, in one value given to SetupFramework: its
// GLSL source and what the framework should do around it. Every field has the default most
// effects want.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pass_core/framework_config.h"
#include "framework/composition.h"

namespace zelto {

// Whose inertia applies: by default an effect whose source reads the body velocity ("bodyVel")
// or mentions inertia handles it itself and the framework's is compiled out.
enum class InertiaHandling {
    kFromSource,
    kFramework,  // the framework's, whatever the source holds (text written elsewhere)
};

struct FrameworkOptions {
    std::string_view source;  // the effect's GLSL: a "void main()" writing fragColor
    bool make3D = false;      // the "Studio_3D" control and its relief
    int autoMaterial = 0;     // the debris material "Auto" picks, 0..9 (materials::k...)
    ScopeKind scope = ScopeKind::kPerson;
    MemorySettings memory;    // history frames, pre-pass and state passes: all off by default
    bool brand = false;       // the brand kit and the effect's brand hooks
    // Parameters of the effect's own at whose value 0 its shader skips costly work (Korvo's
    // "Volume_3D"): while one is 0 the main program is specialised with it as the constant 0.0.
    std::vector<std::string> featureSwitches;
    EffectBuiltins builtins = EffectBuiltins::kGuarded;
    InertiaHandling inertia = InertiaHandling::kFromSource;
};

}  // namespace zelto
