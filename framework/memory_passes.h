// The optional effect memory, three pass families: history frames of the input, the pre-pass
// that draws an effect's smooth part at reduced size, and the state passes that feed an
// effect's own previous output back to it. Korvo enables none of them. The pre-pass and state
// programs are built like the effect's main program.
#pragma once

#include <string>
#include <string_view>

#include "pass_core/pass_family.h"
#include "pass_core/ping_pong.h"
#include "framework/effect_hooks.h"
#include "framework/effect_inputs.h"
#include "sdk/gl_scopes.h"

namespace zelto {

// w = max(8, round(size * scale)) per side, then capped at 1920 x 1080 pixels of area.
void MemorySize(int viewportWidth, int viewportHeight, float scale, int& width, int& height);
// The pre-pass size rule: at least min(ih, 720) rows, capped at max(4096, pixelCap) pixels,
// or the fixed size when one is set.
void PrePassSize(int internalWidth, int internalHeight, float scale, double pixelCap, int fixedWidth,
                 int fixedHeight, int& width, int& height);

// The history frames, newest first, as the main program reads them.
constexpr int kHistorySlots = 4;

class HistoryPass : public PassFamily {
public:
    static constexpr std::string_view kProgram = "history copy";

    bool Init(const PassSetup& setup) override;
    // The targets at the viewport's memory size; made again (and all captured) when it changes.
    Prepared Prepare(FrameState& state) override;
    // Captures the input every interval ("Delay" when the effect has one).
    void Run(FrameState& state) override;
    void Release() override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }
    // The main program reads the frames as echoTex0 to echoTex3, with echoAge and echoCount.
    void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) override;
    void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const override;

    struct Frames {
        ffglex::RenderTarget targets[kHistorySlots];
        int width = 0;
        int height = 0;
        int writeIndex = 0;
        double captureTimes[kHistorySlots] = {0, 0, 0, 0};
        double lastCapture = -1.0;
        bool refill = false;  // made again this frame: every slot is captured
    };
    const Frames& HistoryFrames() const { return frames_; }

private:
    struct EffectUniforms {
        ffglex::Uniform echoAge, echoCount;
    };

    const ffglex::ScreenQuad* quad_ = nullptr;
    int count_ = 0;  // 0..4, 0 is off
    float scale_ = 0.5f;
    float interval_ = 0.1f;
    ffglex::Shader program_;
    ffglex::Uniform maxUV_;  // the copy's
    EffectUniforms inEffect_;
    Frames frames_;
};

// The pre-pass and the state passes: a program built like the effect's main program from the
// effect's own text (its fxPre, its fxState), when the effect enables it.
class MemoryProgramPass : public EffectProgramFamily {
public:
    // Builds the program from the configuration's composed text when the effect enables the pass.
    bool Init(const PassSetup& setup) final;
    // Nothing when the effect does not enable the pass; else its targets, as PrepareTargets says.
    Prepared Prepare(FrameState& state) final;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }

protected:
    // `enabled` and `source` name the pass's switch in the effect's memory settings and its
    // composed text in the configuration.
    MemoryProgramPass(EffectHooks& effect, const EffectInputs& inputs, bool MemorySettings::*enabled,
                      std::string FrameworkConfig::*source)
        : EffectProgramFamily(effect, inputs), enabled_(enabled), source_(source) {}
    virtual Prepared PrepareTargets(const FrameState& state) = 0;
    // One draw of the program into `framebuffer`, at the viewport the caller set: the effect's
    // uniforms, everything a program of `kind` reads, `resolution`, then what `setOwn` sets.
    template <typename SetOwn>
    void Draw(const FrameState& state, EffectProgramKind kind, GLuint framebuffer, int resolutionWidth,
              int resolutionHeight, SetOwn&& setOwn) {
        ffglex::ScopedFramebuffer target(framebuffer);
        ffglex::ScopedProgram program(program_.Program());
        ffglex::ScopedTextureUnits units;
        effect_->SendEffectUniforms(program_);
        BindFrame(program_, units, state, kind);
        SetResolution(program_, resolutionWidth, resolutionHeight);
        setOwn(program_);
        quad_->Draw();
    }

    const ffglex::ScreenQuad* quad_ = nullptr;
    const MemorySettings* settings_ = nullptr;
    ffglex::Shader program_;
    bool drawn_ = false;  // this frame

private:
    bool MemorySettings::*enabled_;
    std::string FrameworkConfig::*source_;
};

class PrePass : public MemoryProgramPass {
public:
    PrePass(EffectHooks& effect, const EffectInputs& inputs)
        : MemoryProgramPass(effect, inputs, &MemorySettings::preEnabled, &FrameworkConfig::preSource) {}

    void Run(FrameState& state) override;
    void Release() override;
    // The state and main programs read the pre-pass as preTex, with preTexel.
    void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) override;
    void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const override;

    struct Target {
        ffglex::RenderTarget target;
        int width = 0;
        int height = 0;
    };
    const Target& PrePassTarget() const { return target_; }

private:
    Prepared PrepareTargets(const FrameState& state) override;

    ffglex::Uniform preTexel_;
    Target target_;
};

class StatePass : public MemoryProgramPass {
public:
    StatePass(EffectHooks& effect, const EffectInputs& inputs)
        : MemoryProgramPass(effect, inputs, &MemorySettings::stateEnabled, &FrameworkConfig::stateSource) {}

    // Its iterations, each reading the last; reads the pre-pass when there is one.
    void Run(FrameState& state) override;
    void Release() override;
    // The state program (each iteration the last one's result) and the main program read the
    // state as stateTex, with stateTexel and stateDt; the state program its iteration as stateIter.
    void DeclareEffectInputs(const FrameworkConfig& config, ffglex::UniformLayout& layout) override;
    void BindEffectInputs(const FrameState& state, const EffectProgramDraw& draw) const override;

    struct Targets {
        PingPongPair pair;
        int width = 0;
        int height = 0;
        double clock = -1.0;
        float stepSeconds = 1.0f / 60.0f;
        bool reset = false;  // made again this frame: starts from transparent black
    };
    const Targets& StateTargets() const { return targets_; }

private:
    struct EffectUniforms {
        ffglex::Uniform stateTexel, stateDt, stateIter;
    };

    Prepared PrepareTargets(const FrameState& state) override;

    EffectUniforms inEffect_;
    Targets targets_;
};

}  // namespace zelto
