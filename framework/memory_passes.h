// The optional effect memory, three pass families: history frames of the input, the pre-pass
// that draws an effect's smooth part at reduced size, and the state passes that feed an
// effect's own previous output back to it. Korvo enables none of them. The pre-pass and state
// programs are built like the effect's main program.
#pragma once

#include <string_view>

#include "pass_core/pass_family.h"
#include "pass_core/ping_pong.h"
#include "framework/effect_hooks.h"
#include "sdk/gl_scopes.h"
#include "sdk/render_target.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

// w = max(8, round(size * scale)) per side, then capped at 1920 x 1080 pixels of area.
void MemorySize(int viewportWidth, int viewportHeight, float scale, int& width, int& height);
// The pre-pass size rule: at least min(ih, 720) rows, capped at max(4096, pixelCap) pixels,
// or the fixed size when one is set.
void PrePassSize(int internalWidth, int internalHeight, float scale, double pixelCap, int fixedWidth,
                 int fixedHeight, int& width, int& height);

// The memory textures on a program built like the main program (the main program, the state
// program), with their uniforms.
void BindMemoryTextures(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units, const MemoryTextures& memory);

class HistoryPass : public PassFamily {
public:
    static constexpr std::string_view kProgram = "history copy";

    bool Init(const PassSetup& setup) override;
    // The targets at the viewport's memory size; made again (and all captured) when it changes.
    bool Prepare(const FrameState& state) override;
    // Captures the input every interval ("Delay" when the effect has one); adds the frames.
    void Run(FrameState& state) override;
    void Release() override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }

    struct Frames {
        ffglex::RenderTarget targets[MemoryTextures::kHistorySlots];
        int width = 0;
        int height = 0;
        int writeIndex = 0;
        double captureTimes[MemoryTextures::kHistorySlots] = {0, 0, 0, 0};
        double lastCapture = -1.0;
        bool refill = false;  // made again this frame: every slot is captured
    };
    const Frames& HistoryFrames() const { return frames_; }

private:
    const ffglex::ScreenQuad* quad_ = nullptr;
    int count_ = 0;  // 0..4, 0 is off
    float scale_ = 0.5f;
    float interval_ = 0.1f;
    ffglex::Shader program_;
    Frames frames_;
};

class PrePass : public PassFamily {
public:
    explicit PrePass(EffectHooks& effect) : effect_(&effect) {}

    bool Init(const PassSetup& setup) override;
    bool Prepare(const FrameState& state) override;
    void Run(FrameState& state) override;
    void Release() override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }

    struct Target {
        ffglex::RenderTarget target;
        int width = 0;
        int height = 0;
    };
    const Target& PrePassTarget() const { return target_; }

private:
    EffectHooks* effect_;
    const ffglex::ScreenQuad* quad_ = nullptr;
    const MemorySettings* settings_ = nullptr;
    ffglex::Shader program_;
    Target target_;
};

class StatePass : public PassFamily {
public:
    explicit StatePass(EffectHooks& effect) : effect_(&effect) {}

    bool Init(const PassSetup& setup) override;
    bool Prepare(const FrameState& state) override;
    // Its iterations, each reading the last; reads the pre-pass when there is one.
    void Run(FrameState& state) override;
    void Release() override;
    int ProgramsHeld() const override { return program_.Holds() ? 1 : 0; }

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
    EffectHooks* effect_;
    const ffglex::ScreenQuad* quad_ = nullptr;
    const MemorySettings* settings_ = nullptr;
    ffglex::Shader program_;
    Targets targets_;
};

}  // namespace zelto
