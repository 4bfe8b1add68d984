// An effect's set-up, in one place: what the effect asks of the framework (FrameworkOptions, given
// once to SetupFramework) and what the set-up made of it (FrameworkConfig, fixed for the
// instance's life, which every pass family reads, by const reference, from its Init).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// The defaults of "Scope" and "Mask_Source".
enum class ScopeKind {
    kPerson,          // "Person" and "Alpha (ZeltoAlpha)"
    kPersonLumaKey,   // "Person" and "Luma Key"
    kFullFrame,       // "Full Frame" and "Alpha (ZeltoAlpha)"
};

// The optional effect memory an effect asks for.
struct MemorySettings {
    int historyCount = 0;  // 0..4, 0 is off
    float historyScale = 0.5f;
    float historyInterval = 0.1f;
    bool preEnabled = false;
    float preScale = 0.5f;
    double prePixelCap = 1036800.0;
    int preFixedWidth = 0;
    int preFixedHeight = 0;
    bool stateEnabled = false;
    float stateScale = 1.0f;
    int stateIterations = 1;
};

// What the composition does with the built-ins the effect's own text calls: the framework's
// effects have the risky ones guarded; an effect that runs a shader written for GLSL elsewhere
// keeps GLSL's meaning, which its author relied on.
enum class EffectBuiltins { kGuarded, kAsWritten };

// Whose inertia applies: by default an effect whose source reads the body velocity ("bodyVel")
// or mentions inertia handles it itself and the framework's is compiled out.
enum class InertiaHandling {
    kFromSource,
    kFramework,  // the framework's, whatever the source holds (text written elsewhere)
};

// The wrapper features a main program's text compiles in: its four FX_ defines.
struct CompositionSwitches {
    bool genericInertia = false;
    bool make3D = false;
    bool motionReveal = false;
    bool brandEnabled = false;
};

// What an effect tells the framework about itself, in one value given to SetupFramework: its
// GLSL source and what the framework should do around it. Every field has the default most
// effects want.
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

// The set-up's outcome: the options held to their ranges (the source composed, not kept; the
// feature switches those that name a parameter), and what follows from them and from the
// effect's parameters.
struct FrameworkConfig : FrameworkOptions {
    bool motionAnalysis = false;  // the motion field pass runs
    bool motionReveal = false;    // the wrapper's motion reveal is compiled in
    bool genericInertia = false;  // the wrapper's inertia is compiled in, with its low-pass pass
    std::string mainSource;       // the general main program's composed text
    std::string preSource;        // composed pre-pass text, when the pre-pass is enabled
    std::string stateSource;      // composed state text, when the state pass is enabled

    // The general main program's defines.
    CompositionSwitches Switches() const { return {genericInertia, make3D, motionReveal, brand}; }
};

}  // namespace zelto
