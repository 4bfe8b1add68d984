// What an effect's set-up decided, fixed for the instance's life: the options the effect gave,
// the switches derived from its parameters and source, and the composed texts of the memory
// programs. FXBase makes it once; every pass family reads it, by const reference, from its Init.
#pragma once

#include <string>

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

struct FrameworkConfig {
    // The effect's options.
    bool make3D = false;
    int autoMaterial = 0;  // the debris material of "Auto", 0..9
    ScopeKind scope = ScopeKind::kPerson;

    // Derived from the effect's parameters and source.
    bool motionAnalysis = false;  // the motion field pass runs
    bool motionReveal = false;    // the wrapper's motion reveal is compiled in
    bool genericInertia = false;  // the wrapper's inertia is compiled in, with its low-pass pass
    bool brandEnabled = false;    // the brand kit and its hooks

    MemorySettings memory;
    std::string preSource;    // composed pre-pass text, when the pre-pass is enabled
    std::string stateSource;  // composed state text, when the state pass is enabled
};

}  // namespace zelto
