// The uniforms the framework gives every effect program (the main program and the pre-pass
// and state programs built like it), as indices into the SDK's effect layout.
#pragma once

#include "sdk/effect.h"
#include "sdk/shader.h"

namespace zelto {

// The framework's uniforms in every effect program (main, pre-pass and state), after the SDK's
// standard ones; AddFrameworkUniforms appends them in this order with the samplers' units.
namespace effect_uniforms {
enum : int {
    kMaxUV = ffglqs::uniforms::kStandardCount,
    kFieldTexel,
    kBeatClock,
    kInertiaPre,  // fxInertiaPre
    kEchoAge,
    kEchoCount,
    kStateTexel,
    kStateDt,
    kStateIter,
    kPreTexel,
};
}  // namespace effect_uniforms

// Which of the framework's samplers an effect program reads, from the effect's switches.
struct FrameworkSamplers {
    bool motionField = false;
    bool inertiaField = false;
    bool revealField = false;
    bool history = false;
    bool stateTex = false;
    bool preTex = false;
};
void AddFrameworkUniforms(ffglex::UniformLayout& layout, const FrameworkSamplers& samplers);

}  // namespace zelto
