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
#include <string_view>
#include <vector>

#include "pass_core/frame_context.h"
#include "framework/composition.h"
#include "framework/effect_hooks.h"
#include "sdk/shader.h"

namespace zelto {

// Features a main program can leave out; bit kFirstEffectSwitch << i is the effect's switch i.
using MainFeatureSet = std::uint32_t;
constexpr MainFeatureSet kFeatureInertia = 1u << 0;
constexpr MainFeatureSet kFeatureStudio3D = 1u << 1;
constexpr MainFeatureSet kFeatureReveal = 1u << 2;
constexpr MainFeatureSet kFirstEffectSwitch = 1u << 3;
constexpr int kMaxEffectSwitches = FrameControls::kMaxFeatureSwitches;
constexpr int kMaxVariantsHeld = 6;

// The controls that decide the feature set, read once per frame. A feature is on exactly when
// the general program's own test for it passes, so a variant draws the same pixels.
struct MainFeatureControls {
    float inertia = 0.f;     // "Inertia": the displacement applies above 0
    float studio3D = 0.f;    // "Studio_3D": the relief applies above 0.001
    float motionMode = 0.f;  // "Motion_Mode" and "Motion": the reveal applies above 0.5 and 0.001
    float motion = 0.f;
    const float* effectSwitches = nullptr;  // the effect's switch parameters' values
    int effectSwitchCount = 0;
};

class MainVariants {
public:
    // At set-up: the general program's switches and composed text, and the names of the effect's
    // switch parameters (at most kMaxEffectSwitches are used).
    void Setup(const CompositionSwitches& general, const std::string& generalText,
               const std::vector<std::string>& effectSwitches);

    // The features compiled into the general program.
    MainFeatureSet GeneralSet() const { return generalSet_; }
    // The features on this frame, among those the general program has.
    MainFeatureSet Wanted(const MainFeatureControls& controls) const;
    // The composed text of the variant for `set` (the general text for the general set).
    std::string VariantText(MainFeatureSet set) const;

    // The program to draw for `wanted`: its variant once linked, null for the general program.
    // Starts the variant's link (in the background, built like the effect's main program) when
    // none is linking, and polls the one that is.
    ffglex::Shader* Select(MainFeatureSet wanted, EffectHooks& effect);
    // GL release: every variant is given back; the next GL initialisation builds them anew.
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
        ffglex::Shader program;
        std::uint64_t lastUse = 0;  // the Select call that last answered or started it
    };

    void PollLinking();
    // Makes room for one more variant: gives back the least recently drawn one not linking.
    void EvictBeyondCap();

    CompositionSwitches general_;
    MainFeatureSet generalSet_ = 0;
    std::string generalBody_;  // the general text after its switch block
    std::vector<std::string> effectSwitches_;
    std::list<Variant> variants_;       // a list: a variant's program stays where it is
    std::vector<MainFeatureSet> failed_;  // sets whose variant failed to build
    Variant* linking_ = nullptr;        // the variant whose link is running
    std::uint64_t selects_ = 0;
    MainFeatureSet selected_ = 0;
};

}  // namespace zelto
