/*
 * Builds the shared, read-only IsfShader in two stages. FromHeader translates a parsed document
 * against every name the framework's own main program declares. It rejects shaders that sample
 * more than kIsfMaxImages images or lack a main, then derives the host parameters. ReadyToDraw
 * copies such a shader and also decodes its IMPORTED images and compiles its pass sizes.
 * FromBundle chains header parsing with both stages and returns null, with the reason in error, at
 * the first failure.
 */
#include "effects/isf/isf_shader.h"

#include "isf/glsl_names.h"

#include "framework/fx_base.h"
#include "isf_glsl.h"

namespace zelto {
namespace {

constexpr std::string_view kShaderMain = "void main()";

// The translated text with its entry point renamed, then the ISF entry; empty without an entry.
std::string EffectSourceOf(const isf::Document& document, const isf::Translation& translation) {
    std::string source = translation.fragmentSource;
    const std::size_t position = source.find(kShaderMain);
    // The empty result is what FromHeader reports as a shader without "void main()".
    if (position == std::string::npos) return {};
    // Only the first occurrence of the text is replaced.
    source.replace(position, kShaderMain.size(), "void isfShaderMain()");
    const bool filter = document.kind == isf::ShaderKind::Filter;
    // The defines come before all the text, so both the translated source and the appended entry
    // see them; ISF_FILTER is 1 only for a filter document.
    return std::string("#define ISF_FILTER ") + (filter ? "1" : "0") + "\n#define ISF_MAIN_PROGRAM 1\n#define ISF_OUTPUT_FOR_HOST 1\n" + source +
           std::string(glsl::kIsfEntry, glsl::kIsfEntrySize);
}

// An effect of the framework with an empty shader of its own: what it composes around it is
// what every ISF shader meets.
class FrameworkAroundNothing : public FXBase {
public:
    FrameworkAroundNothing() {
        FrameworkOptions options;
        options.source = "void main() {}";
        options.make3D = true;
        SetupFramework(options);
    }
    // Composes the framework's full text around an empty shader, so the names found in it belong
    // to the framework alone.
    std::string MainText() const { return BuildFragmentText(FragmentText()); }
};

}  // namespace

std::shared_ptr<const IsfShader> IsfShader::FromBundle(const isf::ShaderBundle& bundle, isf::Error& error) {
    std::optional<isf::Document> document = isf::ParseDocumentHeader(bundle, error);
    if (!document) return nullptr;
    const std::shared_ptr<const IsfShader> translated = FromHeader(std::move(*document), error);
    return translated ? ReadyToDraw(*translated, bundle, error) : nullptr;
}

std::shared_ptr<const IsfShader> IsfShader::FromHeader(isf::Document document, isf::Error& error) {
    auto shader = std::make_shared<IsfShader>();
    shader->document = std::move(document);
    std::optional<isf::Translation> translation = isf::Translate(shader->document, FrameworkProgramNames(), error);
    if (!translation) return nullptr;
    shader->translation = std::move(*translation);
    // Resets error to the document's file name with an empty message, which the image-count and
    // entry checks below then fill in.
    error = isf::Error{shader->document.fileName, 0, {}};
    if (shader->translation.sampledImages > kIsfMaxImages) {
        error.message = "reads " + std::to_string(shader->translation.sampledImages) + " images (inputs, targets, " +
                        "IMPORTED and audioFFT); OpenGL 4.1 has texture units for at most " +
                        std::to_string(kIsfMaxImages);
        return nullptr;
    }
    shader->effectSource = EffectSourceOf(shader->document, shader->translation);
    if (shader->effectSource.empty()) {
        error.message = "the translated shader has no \"void main()\"";
        return nullptr;
    }
    shader->parameters = isf::HostParameters(shader->document);
    return shader;
}

std::shared_ptr<const IsfShader> IsfShader::ReadyToDraw(const IsfShader& translated, const isf::ShaderBundle& bundle,
                                                        isf::Error& error) {
    // Every member but the pass sizes, which are compiled anew (a compiled sizer is not copied).
    auto shader = std::make_shared<IsfShader>();
    shader->document = translated.document;
    shader->translation = translated.translation;
    shader->parameters = translated.parameters;
    shader->effectSource = translated.effectSource;
    if (!isf::DecodeImportedImages(bundle, shader->document, error)) return nullptr;
    // Decoding comes before compiling the sizer; on either failure no shader is returned, so
    // nothing with readyToDraw set escapes.
    if (!shader->sizer.Compile(shader->document, error)) return nullptr;
    shader->readyToDraw = true;
    return shader;
}

const std::set<std::string>& FrameworkProgramNames() {
    // Built once, on the first call, from a temporary effect and kept for the program's life; C++
    // initialises a function-local static only once, even across threads.
    static const std::set<std::string> names = isf::GlobalNames(FrameworkAroundNothing().MainText());
    return names;
}

}  // namespace zelto
