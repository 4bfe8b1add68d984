// How the passes that draw the effect's programs (the pre-pass, the state passes and the main
// pass) bind what those programs read, the one way for all three: the frame's own inputs (its
// input picture with maxUV, and beatClock) and every family's (PassFamily::BindEffectInputs).
#pragma once

#include "pass_core/pass_family.h"
#include "framework/effect_hooks.h"

namespace zelto {

class EffectInputs {
public:
    virtual ~EffectInputs() = default;
    // Everything the program of `draw` (in use) reads of this frame, as its kind reads it.
    virtual void Bind(const FrameState& state, const EffectProgramDraw& draw) const = 0;
};

// A family that draws a program built like the effect's main program (the main pass, the
// pre-pass, the state passes).
class EffectProgramFamily : public PassFamily {
public:
    EffectProgramFamily(EffectHooks& effect, const EffectInputs& inputs) : effect_(&effect), inputs_(&inputs) {}

protected:
    // For a draw of `program` (in use) as a program of `kind`: everything it reads of the frame.
    void BindFrame(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units, const FrameState& state,
                   EffectProgramKind kind) const {
        inputs_->Bind(state, {program, units, kind});
    }
    // The size `program` (in use) draws at, its `resolution`.
    void SetResolution(const ffglex::Shader& program, int width, int height) const {
        program.SetVec2(effect_->Standard().resolution, static_cast<float>(width), static_cast<float>(height));
    }

    EffectHooks* effect_;
    const EffectInputs* inputs_;
};

// The frame's own inputs in the effect programs: its input picture (the stabilised one when
// that pass ran) on units::kInput as inputTexture, with maxUV; and beatClock.
struct FrameInputUniforms {
    ffglex::Uniform maxUV, beatClock;

    void Declare(ffglex::UniformLayout& layout);
    void Bind(const FrameState& state, const EffectProgramDraw& draw) const;
};

}  // namespace zelto
