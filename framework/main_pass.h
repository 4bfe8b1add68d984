// The main pass and the blit. The main pass draws the effect's main program (the general one
// or a variant for this frame's features) with every input of the frame bound into the frame's
// main target: the host's framebuffer, the blit's scaled target, or the debris colour target.
// The blit upscales a scaled target into the host's framebuffer.
#pragma once

#include <string_view>

#include "pass_core/late_program.h"
#include "pass_core/pass_family.h"
#include "pass_core/shared_target_pool.h"
#include "framework/effect_hooks.h"
#include "framework/effect_inputs.h"
#include "framework/main_variants.h"

namespace zelto {

class MainPass : public EffectProgramFamily {
public:
    using EffectProgramFamily::EffectProgramFamily;

    bool Init(const PassSetup& setup) override;
    // The program for this frame's features: a linked variant, or the general program.
    Prepared Prepare(FrameState& state) override;
    // Draws that program into state.mainTarget (cleared first, at its size) or, when null, into
    // the framebuffer the host bound, at its viewport; the effect's hooks around the draw.
    void Run(FrameState& state) override;
    void Release() override { variants_.Release(); }
    int ProgramsHeld() const override { return variants_.VariantsHeld(); }  // the general one is the SDK's

    // The main program is specialised per set of features in use; off, the general program
    // always draws (for comparisons and diagnosis).
    bool variantsEnabled = true;
    const MainVariants& Variants() const { return variants_; }

private:
    const FrameworkConfig* config_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;
    MainVariants variants_;
    const ffglex::Shader* program_ = nullptr;  // this frame's
};

class BlitPass : public PassFamily {
public:
    static constexpr std::string_view kProgram = "blit copy";

    bool Init(const PassSetup& setup) override;
    // Starts linking the copy program in the background: off at instantiation unless
    // "Render_Scale" starts below full.
    void StartPrograms() override;
    bool SettleLinks() override;
    // Below render scale 0.999 and unless debris took the main pass: a pool target at the
    // internal size, which becomes the frame's main target. Without its program (a failed build
    // is remembered until Release) or target the frame renders at full size.
    Prepared Prepare(FrameState& state) override;
    // The scaled target upscaled into the host's framebuffer at the host viewport.
    void Run(FrameState& state) override;
    void Release() override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }

    const ffglex::RenderTarget* ScaledTarget() const { return SharedTargetPool::Target(scaledTarget_); }
    SharedTargetPool::Handle ScaledTargetHandle() const { return scaledTarget_; }
    int ScaledWidth() const { return scaledWidth_; }
    int ScaledHeight() const { return scaledHeight_; }
    bool BlitFailed() const { return program_.Failed(); }

private:
    bool ProgramReady();

    const PassProgramBuilder* builder_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;
    LateProgram program_;
    SharedTargetPool::Handle scaledTarget_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
};

}  // namespace zelto
