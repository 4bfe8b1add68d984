/*
 * Turns one frame's controls and the fixed configuration into the flags each pass reads and the
 * feature set that picks a main program variant. CompiledFeatures gives the bits the general main
 * program was built with. FrameFeaturesOf builds the same kind of set from this frame's controls
 * and masks it with those compiled bits.
 */
#include "pass_core/frame_features.h"

#include <cmath>

#include "pass_core/frame_context.h"
#include "pass_core/framework_config.h"

namespace zelto {

MainFeatureSet CompiledFeatures(const FrameworkConfig& config) {
    MainFeatureSet set = (config.genericInertia ? kFeatureInertia : 0) |
                         (config.make3D ? kFeatureStudio3D : 0) |
                         (config.motionReveal ? kFeatureReveal : 0);
    const std::size_t switches = config.featureSwitches.size();
    // Only configured switches get a bit, capped at kMaxFeatureSwitches; two switches set bits 3
    // and 4.
    for (std::size_t i = 0; i < switches && i < static_cast<std::size_t>(FrameControls::kMaxFeatureSwitches); ++i)
        set |= kFirstEffectSwitch << i;
    return set;
}

FrameFeatures FrameFeaturesOf(const FrameControls& controls, const FrameworkConfig& config, float renderScale,
                              bool bigOutput) {
    FrameFeatures features;
    features.personScope = controls.scope >= 0.5f;
    features.maskMode = features.personScope ? controls.maskSource : kMaskModeFullFrame;
    features.edgeSmoothing = controls.edgeSmooth > 0.001f;
    features.motionMode = controls.motionMode > 0.5f;
    features.motionReveal = config.motionReveal && features.motionMode && controls.motion > 0.001f;
    features.inertia = controls.inertia > 0.f;
    features.inertiaDisplaces = config.genericInertia && features.inertia;
    // The once-per-frame low-pass needs both a big output and inertia on.
    features.inertiaLowPass = bigOutput && features.inertia;
    features.studio3D = controls.studio3D > 0.001f;
    // "Material" 0 is "None"; the option is rounded as debris rounds it.
    features.debris = std::lround(controls.material) != 0 && controls.debris > 0.001f;
    features.reducedScale = renderScale < 0.999f;

    MainFeatureSet set = (features.inertia ? kFeatureInertia : 0) | (features.studio3D ? kFeatureStudio3D : 0) |
                         (features.motionReveal ? kFeatureReveal : 0);
    // A switch counts as on whenever its control is not exactly 0.
    for (int i = 0; i < controls.featureSwitchCount && i < FrameControls::kMaxFeatureSwitches; ++i)
        if (controls.featureSwitches[i] != 0.f) set |= kFirstEffectSwitch << i;
    // The mask drops what was not compiled in: inertia on without genericInertia loses
    // kFeatureInertia.
    features.mainFeatures = set & CompiledFeatures(config);
    return features;
}

}  // namespace zelto
