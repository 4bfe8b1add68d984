/*
 * Builds the framework's effect around its pipeline. The constructor fixes exactly one input and
 * creates the pipeline. SetupFramework, run from the effect's constructor, copies the options into
 * a config, clamps them, adds the framework's parameters, resolves the control indices and feature
 * switches, composes the main program's text (and the pre and state texts when enabled), and hands
 * the finished config to the pipeline. GL initialisation, each frame and the release are passed to
 * the pipeline; each frame first reads the controls and host timing into a HostFrame.
 */
#include "framework/fx_base.h"

#include <algorithm>

#include "framework/composition.h"
#include "sdk/plugin_dispatch.h"

namespace zelto {

FXBase::FXBase()
    : ffglqs::Effect(/*supportTopLeftTextureOrientation=*/false),
      pipeline_(*this, ffglex::RegisteredPluginName()) {
    SetMinInputs(1);
    SetMaxInputs(1);
}

FXBase::~FXBase() = default;

void FXBase::SetupFramework(const FrameworkOptions& options) {
    FrameworkConfig config;
    // Assigning the options to the config's FrameworkOptions base copies every option field; the
    // source view is then emptied, so the config keeps only the composed texts.
    static_cast<FrameworkOptions&>(config) = options;
    config.source = {};  // composed below, not kept
    // Out-of-range values are pulled into range: an autoMaterial of 12 becomes
    // kDebrisMaterialCount - 1, and -3 becomes 0. stateIterations is at least 1.
    config.autoMaterial = std::clamp(options.autoMaterial, 0, kDebrisMaterialCount - 1);
    config.memory.historyCount = std::clamp(config.memory.historyCount, 0, kHistorySlots);
    config.memory.stateIterations = std::max(1, config.memory.stateIterations);
    // The order matters. Indices can only be resolved once every parameter exists, and the
    // composed main text reads config.Switches(), which depends on what AddFrameworkParameters and
    // the feature switches set.
    AddFrameworkParameters(options.source, config);
    ResolveControlIndices();
    config.featureSwitches = ResolveFeatureSwitches(options.featureSwitches);

    SetFragmentShader(ComposeMainText(options.source, config.Switches(), options.builtins));
    // Read back after SetFragmentShader, so mainSource is the composed text and not the effect's
    // own source.
    config.mainSource = FragmentText();
    if (config.memory.preEnabled) config.preSource = ComposePreText(options.source);
    if (config.memory.stateEnabled) config.stateSource = ComposeStateText(options.source);
    pipeline_.Setup(config);
}

std::vector<std::string> FXBase::ResolveFeatureSwitches(const std::vector<std::string>& names) {
    // A switch names one of the effect's parameters; one that does not exist is dropped.
    std::vector<std::string> known;
    for (const std::string& name : names) {
        const ffglqs::Param* param = FindParam(name);
        // A name is skipped when no parameter matches or the limit is reached. A name given twice
        // is found twice and takes two slots.
        if (param == nullptr || known.size() == static_cast<std::size_t>(FrameControls::kMaxFeatureSwitches)) continue;
        // Finds the parameter's position by pointer. The slot written is known.size() before the
        // push, so indices and names stay aligned.
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (ParamAt(i) == param) indices_.featureSwitches[known.size()] = static_cast<int>(i);
        known.push_back(name);
    }
    indices_.featureSwitchCount = static_cast<int>(known.size());
    return known;
}

void FXBase::AddEffectUniforms(ffglex::UniformLayout& layout) { pipeline_.DeclareEffectInputs(layout); }

bool FXBase::BuildEffectProgram(ffglex::Shader& program, const std::string& composedText, EffectProgram kind) {
    // Main variants compile in the background with VertexText; every other kind compiles at once
    // with EffectVertexText.
    if (kind == EffectProgram::kMainVariant)
        return program.CompileInBackground(VertexText(), BuildFragmentText(composedText), EffectLayout());
    return program.Compile(EffectVertexText(), BuildFragmentText(composedText), EffectLayout());
}

void FXBase::SendEffectUniforms(const ffglex::Shader& program) {
    SendDefaultUniforms(program);
    SendParams(program);
}

ffgl::Value FXBase::InitGLResources() {
    // The first family that fails ends the initialisation; the SDK's GL release then gives
    // back what was built.
    return pipeline_.InitGL(quad_) ? ffgl::kSuccess : ffgl::kFailure;
}

ffgl::Value FXBase::RenderFrame(const ffgl::ProcessFrame& frame) {
    // The controls are read fresh each frame, before the host's viewport, time and bar phase are
    // gathered for the pipeline.
    ReadControls(controls_);
    HostFrame host;
    host.declaredWidth = static_cast<int>(HostViewport().width);
    host.declaredHeight = static_cast<int>(HostViewport().height);
    host.time = HostTime();
    host.timeUnitSeconds = HostTimeUnitSeconds();
    host.barPhase = HostBarPhase();
    return pipeline_.RenderFrame(frame, host, controls_);
}

void FXBase::ReleaseGLResources() { pipeline_.ReleaseGL(); }

}  // namespace zelto
