#include "effects/isf/isf_effect.h"

#include <algorithm>
#include <cmath>

#include "isf/compiler_log.h"
#include "pass_core/texture_units.h"
#include "sdk/log.h"
#include "sdk/params.h"

namespace zelto {
namespace {

using isf::HostParameterKind;

// Any non-colour input, and any colour with another range, is a standard slider. The component
// picks the channel and is clamped, so component 5 maps to alpha.
ffgl::ParameterType ComponentType(const isf::Input& input, const isf::HostParameter& parameter) {
    // Colours are shown as colour channels when they keep the usual 0..1 range.
    if (input.type != isf::InputType::Color || parameter.minimum != 0.f || parameter.maximum != 1.f)
        return ffgl::kTypeStandard;
    constexpr ffgl::ParameterType kChannels[4] = {ffgl::kTypeRed, ffgl::kTypeGreen, ffgl::kTypeBlue,
                                                  ffgl::kTypeAlpha};
    return kChannels[std::clamp(parameter.component, 0, 3)];
}

// Chooses the host control by parameter kind. A ranged parameter, or any unlisted kind, looks up
// its document input to choose its channel type.
std::shared_ptr<ffglqs::Param> MakeParam(const isf::Document& document, const isf::HostParameter& parameter) {
    using ffglqs::ParamOption;
    using ffglqs::ParamRange;
    switch (parameter.kind) {
        case HostParameterKind::Boolean:
            return ParamRange::Create(parameter.name, parameter.defaultValue, {0.f, 1.f}, ffgl::kTypeBoolean);
        case HostParameterKind::Event:
            // An event always starts at 0, whatever its default.
            return ParamRange::Create(parameter.name, 0.f, {0.f, 1.f}, ffgl::kTypeEvent);
        case HostParameterKind::Option:
            return ParamOption::Create(parameter.name, parameter.optionLabels,
                                       static_cast<int>(std::lround(parameter.defaultValue)));
        case HostParameterKind::Buffer:
            return ffglqs::ParamBuffer::Create(parameter.name, static_cast<unsigned>(parameter.bins));
        case HostParameterKind::Ranged:
        default: {
            const isf::Input& input = document.inputs[static_cast<std::size_t>(parameter.inputIndex)];
            return ParamRange::Create(parameter.name, parameter.defaultValue, {parameter.minimum, parameter.maximum},
                                      ComponentType(input, parameter));
        }
    }
}

}  // namespace

IsfEffect::IsfEffect(std::shared_ptr<const IsfShader> shader) : isf_(std::move(shader)) {
    const isf::Document& document = isf_->document;
    // The kind's own images are the inputs a frame needs; the shader's further images may come.
    const int kindsOwnInputs = document.kind == isf::ShaderKind::Transition ? 2
                               : document.kind == isf::ShaderKind::Filter   ? 1
                                                                            : 0;
    // The minimum is 2 for a transition, 1 for a filter and 0 for a generator. The maximum grows
    // to the shader's host inputs, so a filter reading 3 host images accepts 1 to 3.
    SetMinInputs(kindsOwnInputs);
    SetMaxInputs(std::max(kindsOwnInputs, isf_->translation.hostInputs));
    for (const isf::HostParameter& parameter : isf_->parameters) {
        // The count is taken before AddParam, so it is the index this parameter is about to get.
        if (parameter.kind == HostParameterKind::Event) eventParams_.push_back(static_cast<int>(GetNumParams()));
        std::shared_ptr<ffglqs::Param> param = MakeParam(document, parameter);
        // The shader reads each input as one uniform of its own type (isf_effect_frame.cpp).
        param->SetShaderUniform(false);
        AddParam(std::move(param));
    }
    // For each translated input uniform, finds the lowest-indexed host parameter made from the
    // same document input. SendInputValues then reads a point's or colour's components at first +
    // 0, 1, 2...
    for (const isf::InputUniform& input : isf_->translation.inputs) {
        int first = 0;
        while (isf_->parameters[static_cast<std::size_t>(first)].inputIndex != input.inputIndex) ++first;
        inputFirstParams_.push_back(first);
    }
    // Both event vectors run parallel to eventParams_, with one slot per event parameter.
    eventPending_.assign(eventParams_.size(), 0);
    eventNow_.assign(eventParams_.size(), 0);
    // One value per document input; ReadInputValues refills it each frame for the pass sizer.
    inputValues_.assign(document.inputs.size(), 0.0);

    // Only a shader with its own vertex source replaces the framework's vertex text.
    if (!isf_->translation.vertexSource.empty()) SetVertexShader(isf_->translation.vertexSource);
    FrameworkOptions options;
    options.source = isf_->effectSource;
    options.make3D = true;
    options.scope = ScopeKind::kFullFrame;
    // "Full Frame" compiles the scope's blend out of the main program: a CPU rasteriser would
    // otherwise pay for its two input reads on every pixel whatever the scope.
    if (document.kind == isf::ShaderKind::Filter) options.featureSwitches = {"Scope"};
    // The author's GLSL keeps its meaning, and the shader's own names (an "inertia" of its own)
    // decide nothing of the framework's.
    options.builtins = EffectBuiltins::kAsWritten;
    options.inertia = InertiaHandling::kFramework;
    SetupFramework(options);
    // The framework named every parameter after its host name; the shader's own show their labels.
    for (std::size_t i = 0; i < isf_->parameters.size(); ++i)
        SetParamDisplayName(static_cast<unsigned>(i), isf_->parameters[i].label);
    targets_.Configure(document.passes);
}

// Assembles the vertex text, the pass fragment and the main fragment built around FragmentText,
// with no GL calls.
IsfProgramTexts IsfEffect::ComposedTexts() const {
    IsfProgramTexts texts;
    texts.vertex = std::string(VertexText());
    texts.passFragment = IsfPassText();
    texts.mainFragment = BuildFragmentText(FragmentText());
    return texts;
}

std::string IsfEffect::InputNamedLikeAControl() const {
    // The shader's parameters come first; the framework's controls follow.
    const auto shaderParameters = static_cast<unsigned>(isf_->parameters.size());
    // Matches a name only against the framework's controls, which are the indices from the
    // shader's parameter count upward.
    auto isControl = [&](const std::string& name) {
        for (unsigned i = shaderParameters; i < GetNumParams(); ++i)
            if (ParamAt(i)->GetName() == name) return true;
        return false;
    };
    for (const isf::Input& input : isf_->document.inputs)
        if (isControl(input.name)) return input.name;
    // Host parameter names can differ from their input's name; a clash is still reported under the
    // input's name.
    for (const isf::HostParameter& parameter : isf_->parameters)
        if (isControl(parameter.name)) return isf_->document.inputs[static_cast<std::size_t>(parameter.inputIndex)].name;
    return {};
}

bool IsfEffect::FieldsWanted(const FrameFeatures& f) const {
    return f.personScope || f.inertia || f.motionMode || f.studio3D || f.debris;
}

std::string IsfEffect::IsfPassText() const { return BuildFragmentText(isf_->translation.fragmentSource); }

std::string IsfEffect::IsfAloneText() const {
    // The define is prepended before BuildFragmentText wraps the source, so it comes ahead of the
    // shader's own text.
    return BuildFragmentText("#define ISF_OUTPUT_FOR_HOST 1\n" + isf_->translation.fragmentSource);
}

void IsfEffect::AddEffectUniforms(ffglex::UniformLayout& layout) {
    FXBase::AddEffectUniforms(layout);
    // The base uniforms go in first; IsfUniforms then records where the translation's uniforms
    // land in the same layout.
    uniforms_ = IsfUniforms::AddTo(layout, isf_->translation);
}

bool IsfEffect::NeedsPassProgram() const {
    const auto& passes = isf_->document.passes;
    // With one pass and no target, the main program alone draws the shader.
    return passes.size() > 1 || !passes.back().target.empty();
}

ffgl::Value IsfEffect::InitGL(const ffgl::Viewport& viewport) {
    if (!isf_->readyToDraw) return ffgl::kFailure;  // made for the parameter prototype: nothing to draw with
    if (!ImagesFitThisGpu()) return ffgl::kFailure;
    // The driver's reason for a program it refuses reaches the host's log, in the author's terms.
    ffglex::ScopedLogCapture compilerLog;
    // The scope above captures compiler messages during the base initialisation; on failure they
    // are rewritten in the shader's own terms.
    const ffgl::Value result = FXBase::InitGL(viewport);
    if (result != ffgl::kSuccess && !compilerLog.Text().empty())
        ffglex::LogToHost("Zelto ISF: " + isf_->document.fileName + " cannot run on this GPU's driver:\n" +
                          isf::InAuthorsTerms(compilerLog.Text(), isf_->document));
    return result;
}

bool IsfEffect::ImagesFitThisGpu() const {
    // The last pass samples the shader's images and the framework's fields in one program.
    GLint programUnits = 16;
    GLint allUnits = 80;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &programUnits);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &allUnits);
    const int images = isf_->translation.sampledImages;
    // Both limits must hold: the images plus the framework's fields within one program, and the
    // effect-image base plus the images within the combined count.
    if (images + kIsfMainProgramFields <= programUnits && units::kEffectImagesFirst + images <= allUnits) return true;
    ffglex::LogToHost("Zelto ISF: " + isf_->document.fileName + " reads " + std::to_string(images) +
                      " images, and the framework " + std::to_string(kIsfMainProgramFields) +
                      " more in the same program: this GPU samples at most " + std::to_string(programUnits) +
                      " images in one program (and has " + std::to_string(allUnits) + " texture units in all)");
    return false;
}

ffgl::Value IsfEffect::InitGLResources() {
    if (!isf_->readyToDraw) return ffgl::kFailure;
    if (FXBase::InitGLResources() != ffgl::kSuccess)
        return ffgl::kFailure;
    const unsigned char transparent[4] = {0, 0, 0, 0};
    // The 1x1 transparent texel stands for any unfed input and for a generator's picture.
    if (!standInTexture_.Create(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, transparent)) return ffgl::kFailure;
    standIn_.handle = standInTexture_.Name();
    if (!CreateImportedTextures() || !straightInputs_.Init(isf_->translation.hostInputs)) return ffgl::kFailure;
    const auto hostInputs = static_cast<std::size_t>(isf_->translation.hostInputs);
    // The per-host-input vectors are sized once here and refilled each frame in AfterFields.
    fedPictures_.assign(hostInputs, nullptr);
    picturesToCopy_.assign(hostInputs, nullptr);
    hostPictureRead_.assign(hostInputs, 0);
    readAtPixelOnly_.assign(hostInputs, 0);
    // Only host-input images set whether the shader reads that input solely at its own pixel;
    // every other input keeps 0.
    for (const isf::ImageBinding& image : isf_->translation.images)
        if (image.source == isf::ImageSource::HostInput)
            readAtPixelOnly_[static_cast<std::size_t>(image.index)] = image.readAtPixelOnly;
    passSizes_.assign(isf_->document.passes.size(), isf::PassSize{});
    // Shader parameters come first, so a buffer parameter's control has the same index as its host
    // parameter.
    for (std::size_t i = 0; i < isf_->parameters.size(); ++i) {
        if (isf_->parameters[i].kind != HostParameterKind::Buffer) continue;
        const auto* buffer = dynamic_cast<const ffglqs::ParamBuffer*>(ParamAt(static_cast<unsigned>(i)));
        if (buffer == nullptr || !fftTextures_.Add(isf_->parameters[i].inputIndex, buffer)) return ffgl::kFailure;
    }
    if (NeedsPassProgram()) {
        // The pass program shares the effect's vertex text and layout.
        const std::string_view vertex = VertexText();
        // The effect layout serves the passes too: what a pass does not use resolves to nothing.
        if (!passProgram_.Compile(vertex, IsfPassText(), EffectLayout())) return ffgl::kFailure;
    }
    return ffgl::kSuccess;
}

bool IsfEffect::CreateImportedTextures() {
    for (const isf::ImportedImage& image : isf_->document.imported) {
        ffglex::Texture& texture = importedTextures_.emplace_back();
        // Each texture is appended before its upload, so ReleaseGLResources still frees it after a
        // failure.
        if (!texture.Create(image.width, image.height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr)) return false;
        // Rows arrive top first; GL's first row is the bottom one.
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
        const auto rows = static_cast<std::size_t>(image.height);
        // Short pixel data fails the whole initialisation: 4 x 3 pixels need 48 bytes.
        if (image.rgba.size() < rowBytes * rows) return false;
        // GL row 0 takes the image's last row: with 3 rows, GL row 0 gets source row 2.
        for (std::size_t row = 0; row < rows; ++row)
            texture.Update(0, static_cast<int>(row), image.width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                           image.rgba.data() + (rows - 1 - row) * rowBytes);
    }
    return true;
}

void IsfEffect::ReleaseGLResources() {
    // The main pass's texture-unit scope is dropped before any texture it bound is released.
    mainUnits_.reset();
    passProgram_.Release();
    targets_.Release();
    targetsReady_ = false;
    for (ffglex::Texture& texture : importedTextures_) texture.Release();
    importedTextures_.clear();
    fftTextures_.Release();
    straightInputs_.Release();
    standInTexture_.Release();
    standIn_.handle = 0;
    FXBase::ReleaseGLResources();
}

ffgl::Value IsfEffect::SetFloatParameter(unsigned index, float value) {
    // The base stores the value first; only a successful set is latched below.
    const ffgl::Value result = FXBase::SetFloatParameter(index, value);
    // A press shows for exactly one frame, however briefly the host held it.
    for (std::size_t i = 0; i < eventParams_.size(); ++i)
        if (eventParams_[i] == static_cast<int>(index) && result == ffgl::kSuccess && value > 0.5f)
            eventPending_[i] = 1;
    return result;
}

}  // namespace zelto
