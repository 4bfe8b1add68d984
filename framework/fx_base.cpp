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

void FXBase::SetupFramework(const FrameworkOptions& options) {
    FrameworkConfig& config = config_;
    config.make3D = options.make3D;
    config.autoMaterial = std::clamp(options.autoMaterial, 0, kDebrisMaterialCount - 1);
    config.scope = options.scope;
    config.brandEnabled = options.brand;
    config.memory = options.memory;
    config.memory.historyCount = std::clamp(config.memory.historyCount, 0, 4);
    config.memory.stateIterations = std::max(1, config.memory.stateIterations);
    featureSwitches_ = options.featureSwitches;
    AddFrameworkParameters(options.source, options.inertia, config);
    ResolveControlIndices();

    CompositionSwitches switches;
    switches.genericInertia = config.genericInertia;
    switches.make3D = config.make3D;
    switches.motionReveal = config.motionReveal;
    switches.brandEnabled = config.brandEnabled;
    SetFragmentShader(ComposeMainText(options.source, switches, options.builtins));
    ResolveFeatureSwitches();
    mainVariants_.Setup(switches, FragmentText(), featureSwitches_);
    if (config.memory.preEnabled) config.preSource = ComposePreText(options.source);
    if (config.memory.stateEnabled) config.stateSource = ComposeStateText(options.source);
}

void FXBase::ResolveFeatureSwitches() {
    auto indexOf = [this](std::string_view name) {
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (ParamAt(i)->GetName() == name) return static_cast<int>(i);
        return -1;
    };
    studio3DIndex_ = indexOf("Studio_3D");
    // A switch names one of the effect's parameters; one that does not exist is dropped.
    std::vector<std::string> known;
    for (const std::string& name : featureSwitches_) {
        const int index = indexOf(name);
        if (index < 0 || known.size() == static_cast<std::size_t>(kMaxEffectSwitches)) continue;
        featureSwitchIndices_[known.size()] = index;
        known.push_back(name);
    }
    featureSwitches_ = std::move(known);
}

std::string_view FXBase::PassFragmentText(PassShader) const { return {}; }

void FXBase::AddEffectUniforms(ffglex::UniformLayout& layout) const {
    const FrameworkConfig& config = config_;
    FrameworkSamplers samplers;
    samplers.motionField = config.motionAnalysis;
    samplers.inertiaField = config.genericInertia;
    samplers.revealField = config.motionReveal;
    samplers.history = config.memory.historyCount > 0;
    samplers.stateTex = config.memory.stateEnabled;
    samplers.preTex = config.memory.preEnabled;
    AddFrameworkUniforms(layout, samplers);
}

bool FXBase::BuildEffectProgram(ffglex::Shader& program, const std::string& composedSource) {
    return program.Compile(EffectVertexText(), BuildFragmentText(composedSource), EffectLayout());
}

bool FXBase::BeginMainVariant(ffglex::Shader& program, const std::string& composedText) {
    return program.CompileInBackground(VertexText(), BuildFragmentText(composedText), EffectLayout());
}

void FXBase::SendEffectUniforms(const ffglex::Shader& program) {
    SendDefaultUniforms(program);
    SendParams(program);
}

ffgl::Value FXBase::InitGLResources() {
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    maxTextureSize_ = maxTextureSize;

    // In pass order; the first program that fails ends the initialisation, and the SDK's GL
    // release then gives back what was built.
    const FrameworkConfig& config = config_;
    const PassProgramBuilder& builder = *this;
    FramePasses& passes = passes_;
    const bool built = passes.mask.Init(config, builder, quad_) && passes.motion.Init(config, builder, quad_) &&
                       passes.memory.Init(config, builder, quad_, *this) &&
                       passes.physics.Init(config, builder, quad_) &&
                       passes.stabilisation.Init(config, builder, quad_);
    if (!built) return ffgl::kFailure;
    passes.main.Init(config, builder, quad_);
    passes.debris.Init(config, builder, quad_);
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
    mainVariants_.Release();
    passes_.debris.Release();
    optionalProgramsBegun_ = false;
    backgroundLinksSettled_ = false;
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
