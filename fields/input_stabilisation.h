// Input stabilisation: smooths the input's alpha over time before anything else reads the
// frame, and the reveal field that compares consecutive stabilised frames. Both run in the
// "stab" stage with viewports of their own, and hand the host's viewport back.
#pragma once

#include <string_view>

#include "pass_core/pass_family.h"
#include "pass_core/ping_pong.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class InputStabilisationPass : public PassFamily {
public:
    static constexpr std::string_view kProgram = "input stabilise";
    static constexpr std::string_view kRevealProgram = "reveal";

    // Starts linking the stabiliser in the background (off at instantiation unless "Scope" is
    // "Person"). Without the configuration's motion reveal the reveal never runs.
    bool Init(const PassSetup& setup) override;
    // Starts linking the reveal program in the background, ahead of its first use.
    void StartPrograms() override;
    bool SettleLinks() override;
    // This frame's decision, and the pair at the input's layout when the pass runs: the only
    // place its targets are made. The reveal's program and pair are prepared here as well.
    // Never stops the frame: without its targets or program the frame goes unstabilised.
    bool Prepare(const FrameState& state) override;
    // Runs what Prepare decided; sets the input every later pass reads (the stabilised frame
    // when the pass ran this frame, else the host's) and the reveal field.
    void Run(FrameState& state) override;
    void Release() override;

    const PingPongPair& Pair() const { return pair_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const WarmUp& StabilisationWarmUp() const { return warmUp_; }
    bool Active() const { return active_; }

    // The current reveal field: r how much moved lately. Not present when the reveal never ran.
    const ffglex::RenderTarget& RevealField() const { return revealPair_.Current(); }
    const PingPongPair& RevealPair() const { return revealPair_; }
    const WarmUp& RevealWarmUp() const { return revealWarmUp_; }
    bool RevealActive() const { return revealActive_; }
    bool RevealBuildFailed() const { return revealBuildFailed_; }
    int ProgramsHeld() const override { return (program_.Holds() ? 1 : 0) + (revealProgram_.Holds() ? 1 : 0); }

private:
    void RunPasses(const FrameContext& frame, const FrameControls& controls);
    bool StabiliserReady();
    bool PrepareReveal(int width, int height);
    void RunReveal(const FrameContext& frame, const FrameControls& controls);

    const FrameworkConfig* config_ = nullptr;

    const PassProgramBuilder* builder_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;

    ffglex::Shader program_;  // linked in the background from Init
    bool stabiliserFailed_ = false;
    PingPongPair pair_;  // RGBA8 at the input's hardware size (limited below render scale 0.999)
    int width_ = 0;      // recorded size of the pair
    int height_ = 0;
    WarmUp warmUp_;
    bool active_ = false;  // runs this frame (and did on the previous one, before Resize)
    bool runs_ = false;    // Resize decided the pass runs and its pair exists

    ffglex::Shader revealProgram_;  // linked in the background from the first frame (BeginReveal)
    bool revealBuildFailed_ = false;
    PingPongPair revealPair_;  // RGBA16F (so trails fade to 0), the stabilised pair's size
    WarmUp revealWarmUp_;
    bool revealActive_ = false;  // wanted this frame
    bool revealRuns_ = false;
};

}  // namespace zelto
