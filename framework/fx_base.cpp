#include "framework/fx_base.h"

#include <algorithm>

#include "diagnostics/pass_timing.h"
#include "sdk/plugin_dispatch.h"
#include "shaders_glsl.h"

namespace zelto {

FXBase::FXBase()
    : ffglqs::Effect(/*supportTopLeftTextureOrientation=*/false),
      perfLog_(ffglex::RegisteredPluginName()) {
    SetMinInputs(1);
    SetMaxInputs(1);
}

FXBase::~FXBase() = default;

void FXBase::SetupFramework(std::string_view source, bool make3D, int autoMaterialIndex,
                            int scopeKind) {
    autoMaterial = std::clamp(autoMaterialIndex, 0, 9);
    AddFrameworkParameters(source, make3D, scopeKind);

    CompositionSwitches switches;
    switches.genericInertia = genericInertia;
    switches.make3D = make3D;
    switches.motionReveal = motionReveal;
    switches.brandEnabled = brandEnabled;
    SetFragmentShader(ComposeMainText(source, switches));
    if (preEnabled) preSource = ComposePreText(source);
    if (stateEnabled) stateSource = ComposeStateText(source);
}

void FXBase::EnableState(float scale, int iterations) {
    stateEnabled = true;
    stateScale = scale;
    stateIterations = std::max(1, iterations);
}

void FXBase::EnablePre(float scale, double pixelCap, int fixedWidth, int fixedHeight) {
    preEnabled = true;
    preScale = scale;
    prePixelCap = pixelCap;
    preFixedWidth = fixedWidth;
    preFixedHeight = fixedHeight;
}

void FXBase::EnableHistory(int count, float scale, float intervalSeconds) {
    historyCount = std::clamp(count, 0, 4);
    historyScale = scale;
    historyInterval = intervalSeconds;
}

std::string_view FXBase::PassFragmentText(PassShader which) const {
    switch (which) {
        case PassShader::kMask: return {glsl::kMask, glsl::kMaskSize};
        case PassShader::kSeparableBlur: return {glsl::kSeparableBlur, glsl::kSeparableBlurSize};
        case PassShader::kMotionField: return {glsl::kMotionField, glsl::kMotionFieldSize};
        case PassShader::kPhysics: return {glsl::kPhysics, glsl::kPhysicsSize};
        case PassShader::kInputStabilise: return {glsl::kInputStabilise, glsl::kInputStabiliseSize};
        case PassShader::kFieldStabilise: return {glsl::kFieldStabilise, glsl::kFieldStabiliseSize};
        case PassShader::kInertiaLowPass: return {glsl::kInertiaLowpass, glsl::kInertiaLowpassSize};
        case PassShader::kReveal: return {glsl::kReveal, glsl::kRevealSize};
        case PassShader::kHistoryCopy: return {glsl::kHistoryCopy, glsl::kHistoryCopySize};
        case PassShader::kBlitCopy: return {glsl::kCopy, glsl::kCopySize};
    }
    return {};
}

bool FXBase::BuildPassProgram(ffglex::Shader& program, PassShader which) {
    return program.Compile(std::string_view(glsl::kFieldVertex, glsl::kFieldVertexSize),
                           PassFragmentText(which));
}

bool FXBase::BuildEffectProgram(ffglex::Shader& program, const std::string& source) {
    return program.Compile(std::string_view(glsl::kSdkEffectVertex, glsl::kSdkEffectVertexSize),
                           BuildFragmentText(source));
}

ffgl::Value FXBase::InitGLResources() {
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    maxTextureSize_ = maxTextureSize > 0 ? maxTextureSize : kMaxFieldHeight;
    // In this order; the first program that fails ends the initialisation.
    const bool built =
        BuildPassProgram(maskProgram_, PassShader::kMask) &&
        BuildPassProgram(blurProgram_, PassShader::kSeparableBlur) &&
        (!motionAnalysis || BuildPassProgram(motionProgram_, PassShader::kMotionField)) &&
        (!stateEnabled || BuildEffectProgram(stateProgram_, stateSource)) &&
        (!preEnabled || BuildEffectProgram(preProgram_, preSource)) &&
        (historyCount <= 0 || BuildPassProgram(historyProgram_, PassShader::kHistoryCopy)) &&
        BuildPassProgram(physicsProgram_, PassShader::kPhysics) &&
        BuildPassProgram(inputStabiliserProgram_, PassShader::kInputStabilise) &&
        BuildPassProgram(fieldStabiliserProgram_, PassShader::kFieldStabilise) &&
        (!genericInertia || BuildPassProgram(inertiaProgram_, PassShader::kInertiaLowPass));
    if (!built) return ffgl::kFailure;
    PassTimingAttach();
    timingAttached_ = true;
    return ffgl::kSuccess;
}

void FXBase::ReleaseGLResources() {
    for (ffglex::Shader* program :
         {&maskProgram_, &blurProgram_, &motionProgram_, &physicsProgram_, &inertiaProgram_,
          &inputStabiliserProgram_, &fieldStabiliserProgram_, &reveal_.program, &historyProgram_,
          &preProgram_, &stateProgram_, &blitProgram_})
        program->Release();

    fields_.Release();
    stabilisation_.pair.Release();
    stabilisation_.width = 0;
    stabilisation_.height = 0;
    stabilisation_.active = false;
    reveal_.pair.Release();
    reveal_.active = false;
    reveal_.buildFailed = false;
    ReleaseMemory();

    SharedTargetPool::Release(scaledTarget_);
    SharedTargetPool::Release(debrisTarget_);
    perfLog_.ReleaseGLResources();
    if (timingAttached_) PassTimingDetach();
    timingAttached_ = false;
    scaledWidth_ = 0;
    scaledHeight_ = 0;
    blitFailed_ = false;
}

int FXBase::ProgramsHeld() const {
    int held = 0;
    for (const ffglex::Shader* program :
         {&maskProgram_, &blurProgram_, &motionProgram_, &physicsProgram_, &inertiaProgram_,
          &inputStabiliserProgram_, &fieldStabiliserProgram_, &reveal_.program, &historyProgram_,
          &preProgram_, &stateProgram_, &blitProgram_})
        held += program->IsReady() ? 1 : 0;
    return held;
}

float FXBase::ParamValue(std::string_view name, float fallback) const {
    const ffglqs::Param* param = FindParam(name);
    return param != nullptr ? param->GetValue() : fallback;
}

}  // namespace zelto
