#include "framework/effect_uniforms.h"

#include <string>

#include "pass_core/texture_units.h"

namespace zelto {

void AddFrameworkUniforms(ffglex::UniformLayout& layout, const FrameworkSamplers& samplers) {
    for (const char* name : {"maxUV", "fieldTexel", "beatClock", "fxInertiaPre", "echoAge", "echoCount", "stateTexel",
                             "stateDt", "stateIter", "preTexel"})
        layout.Add(name);
    // Units never change, so each program gets them once, when it is obtained.
    layout.AddSampler("inputTexture", units::kInput);
    layout.AddSampler("maskField", units::kMaskField);
    layout.AddSampler("physField", units::kPhysField);
    if (samplers.motionField) layout.AddSampler("motionField", units::kMotionField);
    if (samplers.inertiaField) layout.AddSampler("inertiaField", units::kInertiaField);
    // The reveal sampler always names its unit: left at its default it would read the input
    // on unit 0 as motion. Without a reveal field the unit is empty and reads no motion.
    if (samplers.revealField) layout.AddSampler("revealField", units::kRevealField);
    if (samplers.history)
        for (int i = 0; i < 4; ++i) layout.AddSampler("echoTex" + std::to_string(i), units::kEchoFirst + i);
    if (samplers.stateTex) layout.AddSampler("stateTex", units::kStateTex);
    if (samplers.preTex) layout.AddSampler("preTex", units::kPreTex);
}

}  // namespace zelto
