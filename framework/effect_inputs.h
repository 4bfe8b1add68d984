// How the passes that draw the effect's programs (the pre-pass, the state passes and the main
// pass) bind what those programs read, the one way for all three: the frame's own inputs (its
// input picture with maxUV, and beatClock) and every family's (PassFamily::BindEffectInputs).
#pragma once

#include "pass_core/pass_family.h"

namespace zelto {

class EffectInputs {
public:
    virtual ~EffectInputs() = default;
    // Everything the program of `draw` (in use) reads of this frame, as its kind reads it.
    virtual void Bind(const FrameState& state, const EffectProgramDraw& draw) const = 0;
};

// The frame's own inputs in the effect programs: its input picture (the stabilised one when
// that pass ran) on units::kInput as inputTexture, with maxUV; and beatClock.
struct FrameInputUniforms {
    ffglex::Uniform maxUV, beatClock;

    void Declare(ffglex::UniformLayout& layout);
    void Bind(const FrameState& state, const EffectProgramDraw& draw) const;
};

}  // namespace zelto
