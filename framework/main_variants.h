// Specialised main programs. The general program compiles in every feature of the wrapper
// (inertia, Studio 3D relief, motion reveal) and all of the effect's code, and a CPU
// rasteriser pays for every branch compiled in whatever the controls say. A variant is the
// same text with the features that are off this frame compiled out: their defines set to 0,
// and each effect-declared switch parameter that is 0 made the constant 0.0. Variants are
// linked in the background when first wanted, one at a time, and shared per GL context
// through the program registry (the text is the key); the general program draws until the
// wanted variant is linked, and whenever a variant failed to build (a set that failed is not
// built again until the GL release). An instance holds at most kMaxVariantsHeld variants: a
// new one gives back the least recently drawn.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "pass_core/frame_features.h"
#include "pass_core/framework_config.h"
#include "pass_core/late_program.h"
#include "framework/effect_hooks.h"
#include "sdk/shader.h"

namespace zelto {

constexpr int kMaxEffectSwitches = FrameControls::kMaxFeatureSwitches;
constexpr int kMaxVariantsHeld = 6;

class MainVariants {
public:
    // From the set-up: the general program's switches and composed text, and the names of the
    // effect's switch parameters (at most kMaxEffectSwitches are used).
    void Setup(const FrameworkConfig& config);

    // The features compiled into the general program.
    MainFeatureSet GeneralSet() const { return generalSet_; }
    // The composed text of the variant for `set` (the general text for the general set).
    std::string VariantText(MainFeatureSet set) const;

    // The program to draw for `wanted` (the frame's main features): its variant once linked,
    // null for the general program. Starts the variant's link (in the background, built like
    // the effect's main program) when none is linking, and polls the one that is.
    const ffglex::Shader* Select(MainFeatureSet wanted, EffectHooks& effect);
    // GL release: every variant is given back and every failure forgotten; the next GL
    // initialisation builds them anew.
    void Release();

    // For tests and diagnostics.
    int VariantsHeld() const;
    // The features of the program Select last answered (the general set for the general one).
    MainFeatureSet SelectedSet() const { return selected_; }
    bool Linking() const { return linking_ != nullptr; }
    bool Failed(MainFeatureSet set) const;

private:
    struct Variant {
        MainFeatureSet set = 0;
        LateProgram program;         // a failed one stays, holding nothing, until the release
        std::uint64_t lastUse = 0;   // the Select call that last answered or started it
    };

    void PollLinking();
    // Makes room for one more variant: gives back the least recently drawn one that holds a
    // program and is not linking.
    void EvictBeyondCap();

    CompositionSwitches general_;
    MainFeatureSet generalSet_ = 0;
    std::string generalBody_;  // the general text after its switch block
    std::vector<std::string> effectSwitches_;
    std::list<Variant> variants_;  // a list: a variant's program stays where it is
    Variant* linking_ = nullptr;   // the variant whose link is running
    std::uint64_t selects_ = 0;
    MainFeatureSet selected_ = 0;
};

}  // namespace zelto
