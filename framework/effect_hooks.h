// What the frame pipeline asks of the effect it runs, in one interface: the programs built like
// the effect's main program, and the effect's own points in the frame. FXBase answers the
// first part for every effect; an effect overrides the hooks it needs.
#pragma once

#include <string>
#include <string_view>

#include "pass_core/frame_context.h"
#include "pass_core/pass_family.h"
#include "sdk/effect.h"
#include "sdk/ffgl_abi.h"
#include "sdk/shader.h"

namespace zelto {

// The programs built like the effect's main program.
enum class EffectProgram {
    kMemoryPass,   // a pre-pass or state program: the SDK's vertex shader, built at once
    kMainVariant,  // a variant of the main program: its vertex shader, linked in the background
};

class EffectHooks {
public:
    virtual ~EffectHooks() = default;

    // ---- Programs built like the main program, from a composed text.
    virtual bool BuildEffectProgram(ffglex::Shader& program, const std::string& composedText, EffectProgram kind) = 0;
    // The general main program, which the SDK built and sent the standard and parameter uniforms to.
    virtual const ffglex::Shader& GeneralMainProgram() const = 0;
    // The standard and parameter uniforms the main program receives, to `program` (in use).
    virtual void SendEffectUniforms(const ffglex::Shader& program) = 0;
    // The standard uniforms' handles in the layout every such program shares.
    virtual const ffglqs::StandardUniforms& Standard() const = 0;
    // A replacement for the fragment text of the framework's program `name` (a pass family's
    // k...Program); empty keeps the pass's own. Tests replace one to force a build failure.
    virtual std::string_view PassFragmentText(std::string_view name) const { return {}; }

    // ---- The effect's points in the frame.
    // The picture the framework analyses when the host gives no input (a source's frames);
    // without one such a frame fails.
    virtual const ffgl::TextureInfo* StandInInput() const { return nullptr; }
    // Whether the analysis fields (mask, motion, physics) run this frame. Always, unless an
    // effect whose own source reads none of them knows that this frame's features need none.
    virtual bool FieldsWanted(const FrameFeatures& features) const { return true; }
    // After the analysis fields, before the memory passes: passes of the effect's own.
    virtual void AfterFields(const FrameState& state) {}
    // Around the main draw, with `program` (the general main program or a variant of it) in
    // use and the framework's inputs bound.
    virtual void BeforeMainDraw(const ffglex::Shader& program, const FrameState& state) {}
    virtual void AfterMainDraw(const FrameState& state) {}
    // The brand kit's textures, for effects that enable it.
    virtual void BindBrand(GLuint program) {}
    virtual void UnbindBrand() {}
};

// The effect's own passes after the analysis fields (EffectHooks::AfterFields), as a family of
// the frame, so that they take their place in its one table.
class EffectAfterFields final : public PassFamily {
public:
    explicit EffectAfterFields(EffectHooks& effect) : effect_(&effect) {}

    bool Init(const PassSetup&) override { return true; }
    Prepared Prepare(FrameState&) override { return Prepared::kRuns; }
    void Run(FrameState& state) override { effect_->AfterFields(state); }
    void Release() override {}
    int ProgramsHeld() const override { return 0; }

private:
    EffectHooks* effect_;
};

}  // namespace zelto
