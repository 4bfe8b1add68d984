// The optional effect memory: history frames of the input, the pre-pass that draws an
// effect's smooth part at reduced size, and the state passes that feed an effect's own
// previous output back to it. Korvo enables none of them.
#pragma once

#include <string>

#include "frame/frame_context.h"
#include "frame/framework_config.h"
#include "frame/pass_program.h"
#include "frame/ping_pong.h"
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

// The effect's side of its pre-pass and state programs, which are built like its main program.
class EffectPrograms {
public:
    virtual ~EffectPrograms() = default;
    virtual bool BuildEffectProgram(ffglex::Shader& program, const std::string& composedSource) = 0;
    // The standard and parameter uniforms the main program also receives.
    virtual void SendEffectUniforms(const ffglex::Shader& program) = 0;
};

class MemoryPasses {
public:
    // Builds, in this order, the state, pre-pass and history programs the configuration asks for.
    bool Init(const FrameworkConfig& config, const PassProgramBuilder& builder, const ffglex::ScreenQuad& quad,
              EffectPrograms& effect);
    // (Re)creates the targets whose size this frame changes: the only place they are made.
    void Resize(const FrameContext& frame);
    void RunHistory(const FrameContext& frame, const FrameControls& controls, GLuint input);
    void RunPrePass(const FrameContext& frame, const FieldTextures& fields);
    void RunStatePasses(const FrameContext& frame, const FieldTextures& fields);
    // The history, state and pre-pass textures for the main program, when allocated.
    void BindForMainPass(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units, const FrameContext& frame) const;
    void Release();

    struct History {
        ffglex::RenderTarget targets[4];
        int width = 0;
        int height = 0;
        int writeIndex = 0;
        double captureTimes[4] = {0, 0, 0, 0};
        double lastCapture = -1.0;
        bool refill = false;  // made again this frame: every slot is captured
    };
    struct PrePass {
        ffglex::RenderTarget target;
        int width = 0;
        int height = 0;
    };
    struct State {
        PingPongPair pair;
        int width = 0;
        int height = 0;
        double clock = -1.0;
        float stepSeconds = 1.0f / 60.0f;
        bool reset = false;  // made again this frame: starts from transparent black
    };
    const History& HistoryFrames() const { return history_; }
    const PrePass& PrePassTarget() const { return prePass_; }
    const State& StateTargets() const { return state_; }
    int ProgramsHeld() const;

private:
    void BindEffectInputs(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units, const FrameContext& frame,
                          const FieldTextures& fields);
    void BindStateAndPreTextures(const ffglex::Shader& program, ffglex::ScopedTextureUnits& units) const;

    const ffglex::ScreenQuad* quad_ = nullptr;
    EffectPrograms* effect_ = nullptr;
    static inline const MemorySettings kNothingEnabled{};
    const MemorySettings* settings_ = &kNothingEnabled;  // the instance's, from Init on
    ffglex::Shader historyProgram_;
    ffglex::Shader preProgram_;
    ffglex::Shader stateProgram_;
    History history_;
    PrePass prePass_;
    State state_;
};

}  // namespace zelto
