// Input stabilisation: smooths the input's alpha over time before anything else reads the
// frame, and the reveal field that compares consecutive stabilised frames. Both run in the
// "stab" stage with viewports of their own, and hand the host's viewport back.
#pragma once

#include <string_view>

#include "pass_core/late_program.h"
#include "pass_core/pass_family.h"
#include "pass_core/ping_pong.h"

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
    Prepared Prepare(FrameState& state) override;
    // Runs what Prepare decided; publishes the input every later pass reads (the stabilised
    // frame when the pass ran this frame, else the host's) and makes the reveal field.
    void Run(FrameState& state) override;
    void Release() override;
    int ProgramsHeld() const override { return (program_.Holds() ? 1 : 0) + (revealProgram_.Holds() ? 1 : 0); }
    // With the motion reveal, the main program reads the reveal field as revealField on this unit.
    static constexpr int kRevealFieldUnit = 6;
    void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) override;
    void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const override;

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
    bool RevealBuildFailed() const { return revealProgram_.Failed(); }

private:
    void RunPasses(const FrameContext& frame, const FrameControls& controls);
    bool PrepareReveal(int width, int height);
    void RunReveal(const FrameContext& frame, const FrameControls& controls);
    // Starts the reveal's build, in the background or at once.
    bool StartReveal(bool background);

    struct StabiliserUniforms {
        ffglex::Uniform amin, warm;
    };
    struct RevealUniforms {
        ffglex::Uniform texel, thr, decay, warm;
    };

    const FrameworkConfig* config_ = nullptr;
    const PassProgramBuilder* builder_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;

    LateProgram program_;  // linked in the background from Init
    StabiliserUniforms uniforms_;
    PingPongPair pair_;    // RGBA8 at the input's hardware size (limited below render scale 0.999)
    int width_ = 0;        // recorded size of the pair
    int height_ = 0;
    WarmUp warmUp_;
    bool active_ = false;  // runs this frame (and did on the previous one, before Prepare)
    bool runs_ = false;    // Prepare decided the pass runs and its pair exists

    LateProgram revealProgram_;  // linked in the background from the first frame (StartPrograms)
    RevealUniforms revealUniforms_;
    PingPongPair revealPair_;    // RGBA16F (so trails fade to 0), the stabilised pair's size
    WarmUp revealWarmUp_;
    bool revealActive_ = false;  // wanted this frame
    bool revealRuns_ = false;
};

}  // namespace zelto
