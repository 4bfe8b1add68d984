// Input stabilisation: smooths the input's alpha over time before anything else reads the
// frame, and the reveal field that compares consecutive stabilised frames. Both run in the
// "stab" stage, before the fields stage sets its own viewport, so each restores the host's.
//
// Sections: the run decision, the stabilisation pass, the reveal preparation and pass.
#include <algorithm>

#include "fields/temporal_weights.h"
#include "framework/fx_base.h"
#include "sdk/gl_scopes.h"

namespace zelto {

void FXBase::RunInputStabilisation(FrameContext& frame) {
    InputStabilisation& stab = stabilisation_;

    // ---- Decision. A restart after a pause begins cold: the pair's previous member is stale.
    const bool person = ParamValue("Scope") >= 0.5f;
    const float edgeSmooth = ParamValue("Edge_Smooth");
    const bool smoothing = person && edgeSmooth > 0.001f;
    const bool revealWanted =
        motionReveal && ParamValue("Motion_Mode") > 0.5f && ParamValue("Motion") > 0.001f;
    if (!smoothing && !revealWanted) {
        stab.active = false;
        reveal_.active = false;
        return;
    }
    if (!stab.active) {
        stab.warmUp.Restart();
        reveal_.warmUp.Restart();
    }
    if (revealWanted && !reveal_.active) reveal_.warmUp.Restart();
    stab.active = true;
    reveal_.active = revealWanted;

    // ---- Pass. The pair has the input texture's layout, so maxUV applies to it unchanged;
    // below full render scale it need not be larger than the internal size.
    const ffgl::TextureInfo& input = *frame.hostInput;
    int width = std::max(1, static_cast<int>(input.hardwareWidth));
    int height = std::max(1, static_cast<int>(input.hardwareHeight));
    if (frame.renderScale < 0.999f) {
        width = std::min(width, frame.internalWidth);
        height = std::min(height, frame.internalHeight);
    }
    if (width != stab.width || height != stab.height || !stab.pair.Present()) {
        stab.pair.Release();
        reveal_.pair.Release();  // the reveal always has the stabilised frames' size
        stab.width = 0;
        stab.height = 0;
        stab.warmUp.Restart();
        reveal_.warmUp.Restart();
        if (!stab.pair.Create(width, height, GL_RGBA8)) return;  // host input this frame; retried next
        // A cold frame still reads the previous colour where the current alpha is tiny.
        stab.pair.Clear();
        stab.width = width;
        stab.height = height;
    }
    const bool revealRuns = revealWanted && PrepareReveal(width, height);

    {
        ffglex::ScopedFramebuffer target(stab.pair.Next().Framebuffer());
        ffglex::ScopedViewport viewport(0, 0, width, height);
        ffglex::ScopedProgram program(inputStabiliserProgram_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(0, frame.inputTexture);
        units.Bind(1, stab.pair.Current().Texture());
        inputStabiliserProgram_.SetInt("inputTexture", 0);
        inputStabiliserProgram_.SetInt("prevTex", 1);
        // Unlike the mask field, "Edge_Smooth" applies whatever its value: at 0 the weight is 1.
        inputStabiliserProgram_.SetFloat("amin", SmoothingWeight(edgeSmooth, frameStep_));
        inputStabiliserProgram_.SetFloat("warm", stab.warmUp.Warm() ? 1.f : 0.f);
        quad_.Draw();
    }
    stab.pair.Flip();
    stab.warmUp.Step();
    frame.inputTexture = stab.pair.Current().Texture();

    if (revealRuns) RunReveal(frame);
}

bool FXBase::PrepareReveal(int width, int height) {
    RevealField& reveal = reveal_;
    if (!reveal.program.IsReady()) {
        // A failed build is remembered until the GL resources are released.
        if (reveal.buildFailed) return false;
        if (!BuildPassProgram(reveal.program, PassShader::kReveal)) {
            reveal.buildFailed = true;
            return false;
        }
    }
    if (motionReveal && !reveal.pair.Present()) {
        // Half floats, not 8 bits: an 8-bit trail multiplied by a decay near 1 rounds back to
        // itself (k x 0.99 rounds to k below 50/255) and would never fade, leaving part of the
        // effect on still parts of the picture for good.
        if (!reveal.pair.Create(width, height, GL_RGBA16F)) return false;  // released; retried next frame
        // The trail reads the current member even on cold frames.
        reveal.pair.Clear();
        reveal.warmUp.Restart();
    }
    return reveal.pair.Present();
}

void FXBase::RunReveal(const FrameContext& frame) {
    RevealField& reveal = reveal_;
    PingPongPair& stabilised = stabilisation_.pair;
    const int width = stabilised.Current().Width();
    const int height = stabilised.Current().Height();
    {
        ffglex::ScopedFramebuffer target(reveal.pair.Next().Framebuffer());
        ffglex::ScopedViewport viewport(0, 0, width, height);
        ffglex::ScopedProgram program(reveal.program.Program());
        ffglex::ScopedTextureUnits units;
        // After the flip the stabilised pair's other member is the previous frame.
        units.Bind(0, frame.inputTexture);
        units.Bind(1, stabilised.Member(1 - stabilised.Index()).Texture());
        units.Bind(2, reveal.pair.Current().Texture());
        reveal.program.SetInt("curTex", 0);
        reveal.program.SetInt("prevTex", 1);
        reveal.program.SetInt("histTex", 2);
        reveal.program.SetVec2("texel", 1.f / static_cast<float>(width), 1.f / static_cast<float>(height));
        reveal.program.SetFloat("thr", 0.14f - 0.11f * ParamValue("Motion_Sens"));
        reveal.program.SetFloat("decay", FrameDecay(ParamValue("Motion_Decay"), frameStep_));
        // Both frames compared must be valid stabilised frames: the stabilisation countdown
        // has already been stepped for this frame.
        const bool warm = reveal.warmUp.Warm() && stabilisation_.warmUp.Warm();
        reveal.program.SetFloat("warm", warm ? 1.f : 0.f);
        quad_.Draw();
    }
    reveal.pair.Flip();
    reveal.warmUp.Step();
}

}  // namespace zelto
