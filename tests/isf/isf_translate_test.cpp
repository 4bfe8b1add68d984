// GLSL translation: ISF built-ins become the framework's effect source, the programs compile
// and link (glslang), and errors name the user's file and line.
#include <gtest/gtest.h>

#include "effects/isf/isf_shader.h"
#include "isf/reader.h"
#include "isf/translate.h"
#include "tools/zelto_isf/program_check.h"

namespace zelto::isf {
namespace {

// The fixture folder comes from the build as ZELTO_ISF_TEST_SHADERS, and every shader name in
// these tests is joined onto it.
const std::filesystem::path kShaders = ZELTO_ISF_TEST_SHADERS;

// Keeps the loaded document beside its translation, so one call gives a test both.
struct Translated {
    Document document;
    Translation translation;
};

// Loads and translates one fixture. A failure in either step is recorded as a non-fatal
// expectation and an empty result comes back, so the calling test goes on and fails on its own
// checks instead of dereferencing an empty optional.
Translated TranslateFile(const char* name) {
    Error error;
    const auto document = LoadDocument(kShaders / name, error);
    EXPECT_TRUE(document) << error.OneLine();
    if (!document) return {};
    // File-based translations get FrameworkProgramNames(), while the hand-built documents at the
    // end of this file pass an empty set.
    const auto translation = Translate(*document, FrameworkProgramNames(), error);
    EXPECT_TRUE(translation) << error.OneLine();
    return {*document, translation ? *translation : Translation{}};
}

// The shader as the ISF-host plugin makes it from its payload, or null (and the reason).
std::shared_ptr<const IsfShader> PluginShader(const char* name, Error& error, const char* vertexText = nullptr) {
    // Reads the .fs and its companion files. When vertexText is given, it replaces the vertex
    // shader text before IsfShader is built, which is how the vertex refusal test injects a broken
    // shader.
    auto bundle = ReadShaderFiles(kShaders / name, error);
    if (!bundle) return nullptr;
    if (vertexText != nullptr) bundle->vertexText = vertexText;
    return IsfShader::FromBundle(*bundle, error);
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Each search restarts one character past the last hit, so overlapping hits count: "aa" occurs
    // twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The user's code as translated: between its "#line <n> 1" and the "#line 100001 0" after it.
std::string UserPart(const std::string& text) {
    const std::size_t begin = text.find(" 1\n", text.find("#line "));
    return text.substr(begin, text.find("#line 100001 0") - begin);
}

// Parameterised by the fixture file name.
class IsfTranslatedPrograms : public testing::TestWithParam<const char*> {};

// The framework's composed main program and the pass program, as the plugin builds them.
TEST_P(IsfTranslatedPrograms, CompileAndLink) {
    Error error;
    const auto shader = PluginShader(GetParam(), error);
    ASSERT_TRUE(shader) << error.OneLine();
    // CheckPrograms compiles and links the programs the plugin would use, and fills error when
    // they fail.
    EXPECT_TRUE(isf_tool::CheckPrograms(shader, error)) << error.OneLine();
}

// Every fixture listed here must get through translation and the program check without error.
INSTANTIATE_TEST_SUITE_P(Shaders, IsfTranslatedPrograms,
                         testing::Values("All Inputs.fs", "Version One.fs", "Gradient Generator.fs", "Cross Fade.fs",
                                         "Wobble.fs", "Stamp.fs", "Framework Names.fs", "FFT Probe.fs"));

TEST(IsfTranslate, GivesTheFrameworkOneEntryPointAndRenamesTheShadersMain) {
    const std::string& text = TranslateFile("All Inputs.fs").translation.fragmentSource;
    // Only the framework's entry point keeps the name main; the shader's own main survives exactly
    // once as isfMain(void).
    EXPECT_EQ(Count(text, "void main()"), 1u);
    EXPECT_EQ(Count(text, "void isfMain(void)"), 1u);
    EXPECT_NE(text.find("fragColor"), std::string::npos);
    EXPECT_NE(text.find("i_uv"), std::string::npos);
    // What ISF writes and reads under GLSL 1 names is renamed.
    EXPECT_EQ(Count(UserPart(text), "gl_FragColor"), 0u);
    EXPECT_EQ(Count(UserPart(text), "gl_FragCoord"), 0u);
    // Counted in the whole text, not only the user part: no IMG_ name may be left anywhere.
    EXPECT_EQ(Count(text, "IMG_"), 0u);
    // The image functions appear as per-image names (isfPixel_, isfSize_, isfNormPixel_ followed
    // by the image name), and the fragment coordinate is read as isfFragCoord.
    EXPECT_NE(text.find("isfPixel_inputImage( isfFragCoord.xy"), std::string::npos);
    EXPECT_NE(text.find("vec2 size = isfSize_inputImage;"), std::string::npos);
    EXPECT_NE(text.find("isfNormPixel_history(isf_FragNormCoord)"), std::string::npos);
}

// Each input is a uniform of its own GLSL type under its own name, which the effect sets.
TEST(IsfTranslate, DeclaresEachInputAsAUniformOfItsType) {
    const Translation translation = TranslateFile("All Inputs.fs").translation;
    const std::string& text = translation.fragmentSource;
    for (const char* declaration : {"uniform float amount;", "uniform float spread;", "uniform bool invert;",
                                    "uniform bool flash;", "uniform int mode;", "uniform vec2 center;",
                                    "uniform vec4 tint;"})
        EXPECT_EQ(Count(text, declaration), 1u) << declaration;
    // Here inputIndex is one more than the position in this list (0 gives 1, 6 gives 7), so the
    // two numbers cannot stand in for each other.
    ASSERT_EQ(translation.inputs.size(), 7u);
    EXPECT_EQ(translation.inputs[0].name, "amount");
    EXPECT_EQ(translation.inputs[0].inputIndex, 1);
    EXPECT_EQ(translation.inputs[6].name, "tint");
    EXPECT_EQ(translation.inputs[6].inputIndex, 7);
    EXPECT_EQ(Count(text, "#define"), 0u);  // no input is a macro
}

TEST(IsfTranslate, ConvertsVersionOneNames) {
    // Checked on the user part only: the version one spellings must be gone, with varying turned
    // into in and texture2D calls into texture.
    const std::string text = UserPart(TranslateFile("Version One.fs").translation.fragmentSource);
    EXPECT_EQ(Count(text, "vv_"), 0u);
    EXPECT_EQ(Count(text, "texture2D"), 0u);
    EXPECT_EQ(Count(text, "varying"), 0u);
    EXPECT_NE(text.find("in vec2 unusedCoordinate;"), std::string::npos);
    EXPECT_NE(text.find("texture(isfImage_inputImage, isf_FragNormCoord)"), std::string::npos);
}

TEST(IsfTranslate, MarksTheUsersLinesWithTheirFileLines) {
    const Translated t = TranslateFile("All Inputs.fs");
    EXPECT_NE(t.translation.fragmentSource.find("\n#line 20 1\n"), std::string::npos);
    const Translated wobble = TranslateFile("Wobble.fs");
    EXPECT_NE(wobble.translation.vertexSource.find("\n#line 1 2\n"), std::string::npos);
    EXPECT_EQ(wobble.translation.vertexSource.rfind("#version 410 core", 0), 0u);
    EXPECT_NE(wobble.translation.vertexSource.find("out vec2 shifted;"), std::string::npos);
    EXPECT_NE(wobble.translation.vertexSource.find("uniform float wobble;"), std::string::npos);
    // All Inputs has no vertex shader, so no vertex source is produced at all.
    EXPECT_TRUE(t.translation.vertexSource.empty());
}

TEST(IsfTranslate, ListsTheImagesToBind) {
    const Translation cross = TranslateFile("Cross Fade.fs").translation;
    // Images follow declaration order; endImage is the second host input, so its index is 1.
    ASSERT_EQ(cross.images.size(), 2u);
    EXPECT_EQ(cross.images[0].samplerUniform, "isfImage_startImage");
    EXPECT_EQ(cross.images[1].samplerUniform, "isfImage_endImage");
    EXPECT_EQ(cross.images[1].source, ImageSource::HostInput);
    EXPECT_EQ(cross.images[1].index, 1);

    const Translation all = TranslateFile("All Inputs.fs").translation;
    ASSERT_EQ(all.images.size(), 2u);
    EXPECT_EQ(all.images[1].isfName, "history");
    // A pass target such as history is counted among pass targets from 0, and it carries the names
    // of its size and max-UV uniforms as well.
    EXPECT_EQ(all.images[1].source, ImageSource::PassTarget);
    EXPECT_EQ(all.images[1].index, 0);
    EXPECT_EQ(all.images[1].sizeUniform, "isfSize_history");
    EXPECT_EQ(all.images[1].maxUVUniform, "isfMaxUV_history");

    const Translation stamp = TranslateFile("Stamp.fs").translation;
    ASSERT_EQ(stamp.images.size(), 2u);
    // Stamp's second image is one shipped with the shader, marked Imported.
    EXPECT_EQ(stamp.images[1].source, ImageSource::Imported);
}

// An audioFFT input is an image of its FFT buffer, and no float uniform.
TEST(IsfTranslate, SamplesAudioFftInputsAsImagesOfTheirBins) {
    const Translated fft = TranslateFile("FFT Probe.fs");
    const Translation& translation = fft.translation;
    ASSERT_EQ(translation.images.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // index counts only the audioFFT images, 0 and 1, apart from the other inputs.
        EXPECT_EQ(translation.images[i].source, ImageSource::AudioFFT);
        EXPECT_EQ(translation.images[i].index, static_cast<int>(i));
    }
    EXPECT_EQ(translation.images[0].samplerUniform, "isfImage_spectrum");
    EXPECT_EQ(translation.images[1].sizeUniform, "isfSize_wide");
    const std::string& text = translation.fragmentSource;
    EXPECT_NE(text.find("uniform sampler2D isfImage_spectrum;"), std::string::npos);
    EXPECT_NE(text.find("isfNormPixel_spectrum( vec2(isf_FragNormCoord.x, 0.5))"), std::string::npos);
    EXPECT_NE(text.find("vec2 size = isfSize_spectrum;"), std::string::npos);
    // No float uniform is declared under the input's own name.
    EXPECT_EQ(Count(text, "uniform float spectrum"), 0u);
}

// file and line are what the Error must name, and reason is a substring of its message. A line of
// 0 is expected where the refusal is about a header input and names no source line.
struct RefusalCase {
    const char* shader;
    const char* file;
    int line;
    const char* reason;
};

class IsfTranslateRefusal : public testing::TestWithParam<RefusalCase> {};

// Refused by the translation itself, or by the program check, at the user's own line.
TEST_P(IsfTranslateRefusal, NamesFileLineAndReason) {
    const RefusalCase& c = GetParam();
    Error error;
    const auto shader = PluginShader(c.shader, error);
    // If PluginShader already failed, the translation itself refused and error is set. Otherwise
    // the program check must refuse. Either way the same error fields are checked.
    if (shader) {
        EXPECT_FALSE(isf_tool::CheckPrograms(shader, error));
    }
    EXPECT_EQ(error.file, c.file);
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.reason), std::string::npos) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Shaders, IsfTranslateRefusal,
    testing::Values(RefusalCase{"Unknown Image.fs", "Unknown Image.fs", 8, "\"noSuchImage\" is not an image"},
                    RefusalCase{"Undeclared Name.fs", "Undeclared Name.fs", 9, "brightnessThatDoesNotExist"},
                    RefusalCase{"Audio Bars.fs", "Audio Bars.fs", 0, "audio waveform inputs are not supported"}));

TEST(IsfTranslate, RefusesAVertexShaderErrorAtItsLine) {
    Error error;
    const auto shader =
        PluginShader("Wobble.fs", error, "void main()\n{\n    isf_vertShaderInit();\n    shifted = undefinedThing;\n}\n");
    ASSERT_TRUE(shader) << error.OneLine();
    EXPECT_FALSE(isf_tool::CheckPrograms(shader, error));
    // The error names the companion .vs file, not the .fs the shader was loaded from.
    EXPECT_EQ(error.file, "Wobble.vs");
    EXPECT_EQ(error.line, 4);
}

TEST(IsfTranslate, RefusesAShaderWithoutMain) {
    Document document;
    document.fileName = "Empty.fs";
    // The only "void main()" is inside a comment, so a search that did not skip comments would
    // find one.
    document.fragmentSource = "\n\nfloat f() { return 1.0; } // void main() in a comment is not one\n";
    document.fragmentFirstLine = 3;
    document.passes.emplace_back();
    Error error;
    EXPECT_FALSE(Translate(document, {}, error));
    EXPECT_EQ(error.file, "Empty.fs");
    EXPECT_NE(error.message.find("no main()"), std::string::npos);
}

// A transition with its two images but no "progress" input is refused, and the message quotes the
// missing name.
TEST(IsfTranslate, ATransitionNeedsProgress) {
    Document document;
    document.fileName = "T.fs";
    document.kind = ShaderKind::Transition;
    for (const char* name : {"startImage", "endImage"}) {
        Input image;
        image.name = name;
        image.type = InputType::Image;
        document.inputs.push_back(image);
    }
    document.fragmentSource = "void main() {}";
    document.passes.emplace_back();
    Error error;
    EXPECT_FALSE(Translate(document, {}, error));
    EXPECT_NE(error.message.find("\"progress\""), std::string::npos);
}

}  // namespace
}  // namespace zelto::isf
