// FXBase: the framework's effect base class. An effect's constructor adds its own parameters
// and calls SetupFramework with its GLSL source; FXBase adds the framework parameters,
// composes the programs, builds the pass programs at GL initialisation, runs the frame
// pipeline and releases every GPU resource at GL release.
//
// Sections: construction and set-up (fx_base.cpp), framework parameters
// (framework_parameters.cpp), the frame pipeline (frame_pipeline.cpp).
#pragma once

#include <string>
#include <string_view>

#include "fields/analysis_fields.h"
#include "framework/composition.h"
#include "sdk/effect.h"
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

    // Programs the instance holds now (for tests and diagnostics).
    int ProgramsHeld() const;
    const AnalysisFields& Fields() const { return fields_; }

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

private:
    void AddFrameworkParameters(std::string_view source, bool make3D, int scopeKind);
    bool BuildPassProgram(ffglex::Shader& program, PassShader which);
    bool BuildEffectProgram(ffglex::Shader& program, const std::string& source);
    void DrawMainPass(const ffgl::TextureInfo& input, GLuint inputTexture);

    // Pass programs.
    ffglex::Shader maskProgram_;
    ffglex::Shader blurProgram_;
    ffglex::Shader motionProgram_;
    ffglex::Shader physicsProgram_;
    ffglex::Shader inputStabiliserProgram_;
    ffglex::Shader fieldStabiliserProgram_;
    ffglex::Shader inertiaProgram_;
    ffglex::Shader revealProgram_;
    ffglex::Shader historyProgram_;
    ffglex::Shader preProgram_;
    ffglex::Shader stateProgram_;
    ffglex::Shader blitProgram_;

    // Analysis fields and per-frame values.
    AnalysisFields fields_;
    float frameStep_ = 1.0f / 60.0f;
    double physicsClock_ = -1.0;
    float barCount_ = 0.f;
    float lastBarPhase_ = 0.f;
};

}  // namespace zelto
