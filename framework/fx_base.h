// FXBase: the framework's effect base class. An effect's constructor adds its own parameters
// and calls SetupFramework with its GLSL source; FXBase adds the framework parameters,
// composes the programs, builds the pass programs at GL initialisation, runs the frame
// pipeline and releases every GPU resource at GL release.
//
// Sections: construction, set-up and GL resources (fx_base.cpp), framework parameters
// (framework_parameters.cpp), the frame pipeline and main pass (frame_pipeline.cpp), the
// memory passes (memory_passes.cpp), the analysis-field passes (fields/*.cpp).
#pragma once

#include <string>
#include <string_view>

#include "fields/analysis_fields.h"
#include "fields/input_stabilisation.h"
#include "framework/composition.h"
#include "framework/frame_context.h"
#include "framework/memory_passes.h"
#include "framework/shared_target_pool.h"
#include "diagnostics/perf_log.h"
#include "sdk/effect.h"
#include "sdk/gl_scopes.h"
#include "sdk/shader.h"

namespace zelto {

// The framework's own pass programs; an effect never replaces them, but tests can swap a
// pass's fragment text through PassFragmentText to force a build failure.
enum class PassShader {
    kMask,
    kSeparableBlur,
    kMotionField,
    kPhysics,
    kInputStabilise,
    kFieldStabilise,
    kInertiaLowPass,
    kReveal,
    kHistoryCopy,
    kBlitCopy,
};

class FXBase : public ffglqs::Effect {
public:
    FXBase();
    ~FXBase() override;

    ffgl::Value InitGLResources() override;
    ffgl::Value RenderFrame(const ffgl::ProcessFrame& frame) override;
    void ReleaseGLResources() override;

    virtual void BeforeMainDraw() {}
    virtual void AfterMainDraw() {}
    virtual void AfterFields() {}
    virtual void BindBrand(GLuint program) {}
    virtual void UnbindBrand() {}

    // Switches and settings, fixed at construction.
    int autoMaterial = 0;
    bool motionAnalysis = false;
    bool motionReveal = false;
    bool genericInertia = false;
    bool brandEnabled = false;
    bool stateEnabled = false;
    float stateScale = 1.0f;
    int stateIterations = 1;
    bool preEnabled = false;
    float preScale = 0.5f;
    double prePixelCap = 1036800.0;
    int preFixedWidth = 0;
    int preFixedHeight = 0;
    int historyCount = 0;
    float historyScale = 0.5f;
    float historyInterval = 0.1f;
    std::string preSource;
    std::string stateSource;

    // What the instance holds now, for tests and diagnostics.
    int ProgramsHeld() const;
    const AnalysisFields& Fields() const { return fields_; }
    const InputStabilisation& Stabilisation() const { return stabilisation_; }
    const RevealField& Reveal() const { return reveal_; }
    const HistoryMemory& History() const { return history_; }
    const PrePassMemory& PrePass() const { return prePass_; }
    const StateMemory& State() const { return state_; }
    SharedTargetPool::Handle ScaledTarget() const { return scaledTarget_; }
    int ScaledWidth() const { return scaledWidth_; }
    int ScaledHeight() const { return scaledHeight_; }
    bool BlitFailed() const { return blitFailed_; }
    float FrameStep() const { return frameStep_; }
    float BarCount() const { return barCount_; }
    // The values of the last frame RenderFrame computed.
    const FrameContext& LastFrame() const { return frame_; }

protected:
    // Called once, at the end of the effect's constructor, after its own parameters.
    void SetupFramework(std::string_view source, bool make3D, int autoMaterialIndex, int scopeKind);

    // Called from an effect's constructor before SetupFramework.
    void EnableState(float scale = 1.0f, int iterations = 1);
    void EnablePre(float scale = 0.5f, double pixelCap = 1036800.0, int fixedWidth = 0,
                   int fixedHeight = 0);
    void EnableHistory(int count, float scale = 0.5f, float intervalSeconds = 0.1f);

    // The fragment text of one of the framework's passes.
    virtual std::string_view PassFragmentText(PassShader which) const;

    // The current value of the first parameter of that name; `fallback` when there is none.
    float ParamValue(std::string_view name, float fallback = 0.f) const;

    // Debris: whether it can run this frame (acquiring its colour target), and its passes.
    bool PrepareDebris(int internalWidth, int internalHeight);
    void RenderDebris(const FrameContext& frame);

private:
    void AddFrameworkParameters(std::string_view source, bool make3D, int scopeKind);
    bool BuildPassProgram(ffglex::Shader& program, PassShader which);
    bool BuildEffectProgram(ffglex::Shader& program, const std::string& source);

    // Frame pipeline (frame_pipeline.cpp).
    enum class MainRoute { kDirect, kScaled, kDebris };
    void BeginFrame(const ffgl::TextureInfo& input, FrameContext& frame);
    void UpdateFrameStep(double hostTime);
    MainRoute RunMainPass(FrameContext& frame);
    // Draws the main program into `offscreen` (cleared first, at its size) or, when null, into
    // the framebuffer bound by the host with its viewport.
    void DrawMainProgram(const FrameContext& frame, const ffglex::RenderTarget* offscreen);
    void Blit(const FrameContext& frame);


    // Analysis fields (fields/*.cpp). The stabilisation may replace frame.inputTexture.
    void RunInputStabilisation(FrameContext& frame);
    bool PrepareReveal(int width, int height);
    void RunReveal(const FrameContext& frame);
    void RunMaskField(const FrameContext& frame);
    void RunMotionField(const FrameContext& frame);
    void RunPhysics(const FrameContext& frame);

    // Memory passes (memory_passes.cpp).
    void RunHistory(const FrameContext& frame);
    void RunPrePass(const FrameContext& frame);
    void RunStatePasses(const FrameContext& frame);
    void BindEffectInputs(ffglex::Shader& program, ffglex::ScopedTextureUnits& units,
                          const FrameContext& frame);
    // Binds the history, state and pre-pass textures an effect enabled and has allocated.
    void BindMemoryTextures(ffglex::Shader& program, ffglex::ScopedTextureUnits& units,
                            const FrameContext& frame);
    // The current state member and the pre-pass texture, when enabled and allocated.
    void BindStateAndPreTextures(ffglex::Shader& program, ffglex::ScopedTextureUnits& units);
    void ReleaseMemory();

    // Pass programs.
    ffglex::Shader maskProgram_;
    ffglex::Shader blurProgram_;
    ffglex::Shader motionProgram_;
    ffglex::Shader physicsProgram_;
    ffglex::Shader inputStabiliserProgram_;
    ffglex::Shader fieldStabiliserProgram_;
    ffglex::Shader inertiaProgram_;
    ffglex::Shader historyProgram_;
    ffglex::Shader preProgram_;
    ffglex::Shader stateProgram_;
    ffglex::Shader blitProgram_;

    // Analysis fields, stabilisation and reveal.
    AnalysisFields fields_;
    InputStabilisation stabilisation_;
    RevealField reveal_;

    // Memory passes.
    HistoryMemory history_;
    PrePassMemory prePass_;
    StateMemory state_;

    // Per-frame values kept across frames.
    FrameContext frame_;
    int maxTextureSize_ = kMaxFieldHeight;  // the context's, read at GL initialisation
    float frameStep_ = 1.0f / 60.0f;
    double physicsClock_ = -1.0;
    float barCount_ = 0.f;
    float lastBarPhase_ = 0.f;

    // Scaled output.
    SharedTargetPool::Handle scaledTarget_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    bool blitFailed_ = false;

    PerfLog perfLog_;
    bool timingAttached_ = false;  // holds the pass-timing queries of its context

    // Debris colour target, from the shared pool.
    SharedTargetPool::Handle debrisTarget_ = nullptr;
};

}  // namespace zelto
