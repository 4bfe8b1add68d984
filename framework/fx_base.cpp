#include "framework/fx_base.h"

#include <algorithm>

#include "diagnostics/pass_timing.h"
#include "frame/field_size.h"
#include "sdk/plugin_dispatch.h"

namespace zelto {

FXBase::FXBase()
    : ffglqs::Effect(/*supportTopLeftTextureOrientation=*/false), perfLog_(ffglex::RegisteredPluginName()) {
    SetMinInputs(1);
    SetMaxInputs(1);
}

FXBase::~FXBase() = default;

void FXBase::SetupFramework(std::string_view source, bool make3D, int autoMaterialIndex, int scopeKind) {
    autoMaterial = std::clamp(autoMaterialIndex, 0, 9);
    passes_.debris.SetAutoMaterial(autoMaterial);
    AddFrameworkParameters(source, make3D, scopeKind);
    ResolveControlIndices();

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

std::string_view FXBase::PassFragmentText(PassShader) const { return {}; }

void FXBase::AddEffectUniforms(ffglex::UniformLayout& layout) const {
    FrameworkSamplers samplers;
    samplers.motionField = motionAnalysis;
    samplers.inertiaField = genericInertia;
    samplers.revealField = motionReveal;
    samplers.history = historyCount > 0;
    samplers.stateTex = stateEnabled;
    samplers.preTex = preEnabled;
    AddFrameworkUniforms(layout, samplers);
}

bool FXBase::BuildEffectProgram(ffglex::Shader& program, const std::string& composedSource) {
    return program.Compile(EffectVertexText(), BuildFragmentText(composedSource), EffectLayout());
}

void FXBase::SendEffectUniforms(const ffglex::Shader& program) {
    SendDefaultUniforms(program);
    SendParams(program);
}

ffgl::Value FXBase::InitGLResources() {
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    maxTextureSize_ = maxTextureSize;

    MemorySettings memory;
    memory.historyCount = historyCount;
    memory.historyScale = historyScale;
    memory.historyInterval = historyInterval;
    memory.preEnabled = preEnabled;
    memory.preScale = preScale;
    memory.prePixelCap = prePixelCap;
    memory.preFixedWidth = preFixedWidth;
    memory.preFixedHeight = preFixedHeight;
    memory.stateEnabled = stateEnabled;
    memory.stateScale = stateScale;
    memory.stateIterations = stateIterations;

    // In pass order; the first program that fails ends the initialisation, and the SDK's GL
    // release then gives back what was built.
    const PassProgramBuilder& builder = *this;
    FramePasses& passes = passes_;
    const bool built = passes.mask.Init(builder, quad_) &&
                       (!motionAnalysis || passes.motion.Init(builder, quad_)) &&
                       passes.memory.Init(builder, quad_, *this, memory, stateSource, preSource) &&
                       passes.physics.Init(builder, quad_, genericInertia) &&
                       passes.stabilisation.Init(builder, quad_, motionReveal);
    if (!built) return ffgl::kFailure;
    passes.main.Init(builder, quad_);
    PassTimingAttach();
    timingAttached_ = true;
    return ffgl::kSuccess;
}

void FXBase::ReleaseGLResources() {
    passes_.stabilisation.Release();
    passes_.mask.Release();
    passes_.motion.Release();
    passes_.physics.Release();
    passes_.memory.Release();
    passes_.main.Release();
    passes_.debris.Release();
    fieldHeight_ = 0;
    perfLog_.ReleaseGLResources();
    if (timingAttached_) PassTimingDetach();
    timingAttached_ = false;
}

int FXBase::ProgramsHeld() const {
    return passes_.stabilisation.ProgramsHeld() + passes_.mask.ProgramsHeld() +
           (passes_.motion.ProgramReady() ? 1 : 0) + passes_.physics.ProgramsHeld() +
           passes_.memory.ProgramsHeld() + (passes_.main.BlitProgramReady() ? 1 : 0);
}

}  // namespace zelto
