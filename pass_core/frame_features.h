// What a frame does, decided once at its start from the controls and the configuration: every
// pass, the main program's variant choice and the effect read these instead of working out the
// controls' thresholds themselves.
#pragma once

#include <cstdint>

namespace zelto {

struct FrameControls;
struct FrameworkConfig;

// Features a main program can leave out; bit kFirstEffectSwitch << i is the effect's switch i.
using MainFeatureSet = std::uint32_t;
constexpr MainFeatureSet kFeatureInertia = 1u << 0;
constexpr MainFeatureSet kFeatureStudio3D = 1u << 1;
constexpr MainFeatureSet kFeatureReveal = 1u << 2;
constexpr MainFeatureSet kFirstEffectSwitch = 1u << 3;

// The mask pass's modes: the input's alpha, a luma key, the whole frame.
constexpr float kMaskModeFullFrame = 2.f;

struct FrameFeatures {
    bool personScope = false;     // "Scope" at least 0.5, "Person": the subject follows the mask source
    float maskMode = kMaskModeFullFrame;  // "Mask_Source" with person scope, else the whole frame
    bool edgeSmoothing = false;   // "Edge_Smooth" above 0.001
    bool motionMode = false;      // "Motion_Mode" above 0.5, "Motion"
    bool motionReveal = false;    // the motion mode with "Motion" above 0.001, when the reveal is compiled in
    bool inertia = false;         // "Inertia" above 0
    bool inertiaDisplaces = false;  // the framework's inertia moves the picture: compiled in and on
    bool inertiaLowPass = false;  // the displacement is averaged once at field size: a big output with inertia on
    bool studio3D = false;        // "Studio_3D" above 0.001
    bool debris = false;          // a "Material" other than "None" and "Debris" above 0.001
    bool reducedScale = false;    // the render scale is below 0.999: the main pass draws at the internal size
    // The features the general main program compiles in that are on this frame, with the
    // effect's switches that are not 0: the same tests as the wrapper main's, in float, so a
    // variant without the others draws the same pixels.
    MainFeatureSet mainFeatures = 0;
};

// The features of the general main program: what the configuration compiles in, and the
// effect's switches.
MainFeatureSet CompiledFeatures(const FrameworkConfig& config);

// This frame's features from its controls, the configuration, the render scale and whether the
// output is big.
FrameFeatures FrameFeaturesOf(const FrameControls& controls, const FrameworkConfig& config, float renderScale,
                              bool bigOutput);

}  // namespace zelto
