// The main pass and the blit. The main pass draws the effect's main program (the general one
// or a variant) with every framework input bound into the frame's main target: the host's
// framebuffer, the blit's scaled target, or the debris colour target. The blit upscales a
// scaled target into the host's framebuffer.
#pragma once

#include <string_view>

#include "pass_core/pass_family.h"
#include "pass_core/shared_target_pool.h"
#include "framework/effect_hooks.h"
#include "sdk/shader.h"

namespace zelto {

class MainPass : public PassFamily {
public:
    explicit MainPass(EffectHooks& effect) : effect_(&effect) {}

    bool Init(const PassSetup& setup) override;
    bool Prepare(const FrameState& state) override { return state.mainProgram != nullptr; }
    // Draws state.mainProgram into state.mainTarget (cleared first, at its size) or, when null,
    // into the framebuffer the host bound, at its viewport; the effect's hooks around the draw.
    void Run(FrameState& state) override;
    void Release() override {}
    int ProgramsHeld() const override { return 0; }  // the main programs are the SDK's and the variants'

private:
    EffectHooks* effect_;
    const FrameworkConfig* config_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;
};

class BlitPass : public PassFamily {
public:
    static constexpr std::string_view kProgram = "blit copy";

    bool Init(const PassSetup& setup) override;
    // Starts linking the copy program in the background: off at instantiation unless
    // "Render_Scale" starts below full.
    void StartPrograms() override;
    bool SettleLinks() override;
    // Below render scale 0.999 and unless the debris pass took the main pass: a pool target at
    // the internal size, which becomes the frame's main target. Without its program (a failed
    // build is remembered until Release) or target the frame renders at full size.
    bool PrepareTarget(FrameState& state);
    bool Prepare(const FrameState& state) override { return state.route == MainRoute::kScaled; }
    // The scaled target upscaled into the host's framebuffer at the host viewport.
    void Run(FrameState& state) override;
    void Release() override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }

    const ffglex::RenderTarget* ScaledTarget() const { return SharedTargetPool::Target(scaledTarget_); }
    SharedTargetPool::Handle ScaledTargetHandle() const { return scaledTarget_; }
    int ScaledWidth() const { return scaledWidth_; }
    int ScaledHeight() const { return scaledHeight_; }
    bool BlitFailed() const { return failed_; }

private:
    bool ProgramReady();

    const PassProgramBuilder* builder_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;
    ffglex::Shader program_;
    bool failed_ = false;
    SharedTargetPool::Handle scaledTarget_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
};

}  // namespace zelto
