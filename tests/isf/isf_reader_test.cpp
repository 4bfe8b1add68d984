// Reading ISF documents: both format versions, every input type, passes, IMPORTED images, the
// reasons (and lines) of refused headers.
#include <gtest/gtest.h>

#include "isf/reader.h"

namespace zelto::isf {
namespace {

// The build supplies the test shader folder as ZELTO_ISF_TEST_SHADERS, and every file-based test
// below resolves its names against it.
const std::filesystem::path kShaders = ZELTO_ISF_TEST_SHADERS;

// On refusal this records a non-fatal failure carrying the error's one-line form, then answers a
// default Document so the calling test still runs and fails on its own checks.
Document Load(const char* name) {
    Error error;
    const auto document = LoadDocument(kShaders / name, error);
    EXPECT_TRUE(document) << error.OneLine();
    return document ? *document : Document{};
}

// Expects the load to be refused, names the shader if it was not, and answers the filled-in error
// for the test to inspect.
Error LoadError(const char* name) {
    Error error;
    EXPECT_FALSE(LoadDocument(kShaders / name, error)) << name;
    return error;
}

TEST(IsfReader, ReadsTheHeaderOfAVersionTwoFile) {
    const Document document = Load("All Inputs.fs");
    EXPECT_EQ(document.formatVersion, 2);
    EXPECT_EQ(document.fileName, "All Inputs.fs");
    EXPECT_EQ(document.credit, "ZeltoFX tests");
    EXPECT_EQ(document.categories, (std::vector<std::string>{"Test", "Color"}));
    EXPECT_EQ(document.kind, ShaderKind::Filter);
    // ASSERT ends the test here, so the loop and indexing below never reach inputs that are
    // absent.
    ASSERT_EQ(document.inputs.size(), 8u);
    // The types follow the header's order, so this also checks that the reader keeps inputs in the
    // order the file declares them.
    const InputType types[] = {InputType::Image, InputType::Float, InputType::Float, InputType::Bool,
                               InputType::Event, InputType::Long,  InputType::Point2D, InputType::Color};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(document.inputs[i].type, types[i]) << i;
    EXPECT_EQ(document.inputs[1].label, "Amount");
    EXPECT_EQ(document.inputs[1].minimum, std::vector<double>{-2.0});
    EXPECT_EQ(document.inputs[1].maximum, std::vector<double>{6.0});
    EXPECT_EQ(document.inputs[1].defaultValue, std::vector<double>{1.5});
    // inputs[2] is a float without a DEFAULT, and the reader leaves defaultValue empty rather than
    // filling one in.
    EXPECT_TRUE(document.inputs[2].defaultValue.empty());
    // A long with explicit VALUES and LABELS keeps both as given, paired by index.
    EXPECT_EQ(document.inputs[5].values, (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(document.inputs[5].labels, (std::vector<std::string>{"Two", "Five", "Nine"}));
    // A point2D's bounds carry two components and a colour's default carries four, RGBA.
    EXPECT_EQ(document.inputs[6].maximum, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(document.inputs[7].defaultValue, (std::vector<double>{1.0, 0.5, 0.25, 1.0}));
    ASSERT_EQ(document.passes.size(), 2u);
    EXPECT_EQ(document.passes[0].target, "history");
    EXPECT_TRUE(document.passes[0].persistent);
    EXPECT_TRUE(document.passes[0].floatTarget);
    EXPECT_EQ(document.passes[0].widthExpression, "floor($WIDTH/4.0)");
    // The last pass has no TARGET, so its target is empty and it is not persistent.
    EXPECT_TRUE(document.passes[1].target.empty());
    EXPECT_FALSE(document.passes[1].persistent);
    // The GLSL begins on the header's closing line (line 20 of the file).
    EXPECT_EQ(document.fragmentFirstLine, 20);
    // find('v') gives the first 'v' anywhere in the source, so equality means no 'v' comes before
    // "vec4 shade".
    EXPECT_EQ(document.fragmentSource.find("vec4 shade"), document.fragmentSource.find('v'));
}

TEST(IsfReader, ConvertsVersionOneKeys) {
    const Document document = Load("Version One.fs");
    EXPECT_EQ(document.formatVersion, 1);
    ASSERT_EQ(document.passes.size(), 2u);
    // PERSISTENT_BUFFERS {"trail": {...}} becomes the properties of the pass that renders trail.
    EXPECT_TRUE(document.passes[0].persistent);
    EXPECT_TRUE(document.passes[0].floatTarget);
    EXPECT_EQ(document.passes[0].widthExpression, "$WIDTH/2.0");
    // Only a width was given for trail, so heightExpression stays empty.
    EXPECT_TRUE(document.passes[0].heightExpression.empty());
}

TEST(IsfReader, ClassifiesFiltersTransitionsAndGenerators) {
    EXPECT_EQ(Load("Wobble.fs").kind, ShaderKind::Filter);
    EXPECT_EQ(Load("Cross Fade.fs").kind, ShaderKind::Transition);
    EXPECT_EQ(Load("Gradient Generator.fs").kind, ShaderKind::Generator);
}

TEST(IsfReader, ReadsTheVertexShaderBeside) {
    const Document document = Load("Wobble.fs");
    // The vertex file is found beside the fragment file with the same stem, Wobble.fs giving
    // Wobble.vs.
    EXPECT_EQ(document.vertexFileName, "Wobble.vs");
    EXPECT_NE(document.vertexSource.find("isf_vertShaderInit"), std::string::npos);
    // Cross Fade has no vertex file beside it, which is not an error: vertexSource just stays
    // empty.
    EXPECT_TRUE(Load("Cross Fade.fs").vertexSource.empty());
}

TEST(IsfReader, DecodesImportedImages) {
    const Document document = Load("Stamp.fs");
    ASSERT_EQ(document.imported.size(), 1u);
    const ImportedImage& stamp = document.imported[0];
    EXPECT_EQ(stamp.name, "stamp");
    EXPECT_EQ(stamp.fileName, "stamp.png");
    // The sizes are asserted first, because a 2 by 1 picture must hold exactly 8 RGBA bytes for
    // the comparison below.
    ASSERT_EQ(stamp.width, 2);
    ASSERT_EQ(stamp.height, 1);
    // stamp.png holds opaque red, then blue at alpha 128, straight.
    EXPECT_EQ(stamp.rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(IsfReader, NamesTheLineOfAJsonSyntaxError) {
    const Error error = LoadError("Broken Json.fs");
    EXPECT_EQ(error.file, "Broken Json.fs");
    EXPECT_EQ(error.line, 5);  // the entry after the missing comma
    // The message is only required to mention JSON somewhere.
    EXPECT_NE(error.message.find("JSON"), std::string::npos);
}

// One refused header: the fragment text to parse and a piece its error message must contain.
struct HeaderCase {
    const char* text;
    const char* reason;  // a part of the message
};

// Each HeaderCase in the INSTANTIATE list below runs RefusesWithItsReason once.
class IsfHeaderRefusal : public testing::TestWithParam<HeaderCase> {};

TEST_P(IsfHeaderRefusal, RefusesWithItsReason) {
    // ParseDocument works on text in memory, so no file is needed; the file name only labels the
    // error.
    ShaderBundle bundle;
    bundle.fragmentFileName = "Case.fs";
    bundle.fragmentText = GetParam().text;
    Error error;
    EXPECT_FALSE(ParseDocument(bundle, error));
    EXPECT_EQ(error.file, "Case.fs");
    EXPECT_NE(error.message.find(GetParam().reason), std::string::npos) << error.message;
    // OneLine must stay on a single line even for the long multi-part reason in the last case.
    EXPECT_EQ(error.OneLine().find('\n'), std::string::npos);
}

// Each case breaks a single rule: no header, an unclosed comment, non-object JSON, a duplicate
// name, an unknown type, a bad identifier, a long with no range, a non-array PASSES, an IMPORTED
// path absent on disk or not given, and an IMPORTED name taken by a pass TARGET.
INSTANTIATE_TEST_SUITE_P(
    Headers, IsfHeaderRefusal,
    testing::Values(HeaderCase{"void main() {}", "no ISF header"},
                    HeaderCase{"/*{ \"ISFVSN\": \"2\" ", "never closed"},
                    HeaderCase{"/*[1, 2]*/ void main() {}", "not an object"},
                    HeaderCase{"/*{\"INPUTS\": [{\"NAME\": \"a\", \"TYPE\": \"float\"}, {\"NAME\": \"a\", \"TYPE\": \"bool\"}]}*/",
                               "two inputs are named \"a\""},
                    HeaderCase{"/*{\"INPUTS\": [{\"NAME\": \"a\", \"TYPE\": \"texture\"}]}*/", "unknown TYPE \"texture\""},
                    HeaderCase{"/*{\"INPUTS\": [{\"NAME\": \"bad name\", \"TYPE\": \"float\"}]}*/", "not a GLSL identifier"},
                    HeaderCase{"/*{\"INPUTS\": [{\"NAME\": \"m\", \"TYPE\": \"long\"}]}*/", "neither VALUES nor MIN and MAX"},
                    HeaderCase{"/*{\"PASSES\": {\"TARGET\": \"a\"}}*/", "PASSES must be an array"},
                    HeaderCase{"/*{\"IMPORTED\": {\"tex\": {\"PATH\": \"missing.png\"}}}*/", "\"missing.png\" is missing"},
                    HeaderCase{"/*{\"IMPORTED\": {\"tex\": {}}}*/", "has no PATH"},
                    // A common slip: the author meant a buffer the pass keeps.
                    HeaderCase{"/*{\"PASSES\": [{\"TARGET\": \"trail\"}, {}], \"IMPORTED\": [{\"NAME\": \"trail\"}]}*/",
                               "a pass renders to a TARGET of that name: an image a pass keeps from frame to frame is "
                               "not IMPORTED, give its pass \"PERSISTENT\": true"}));

// Without VALUES a long gets every integer from MIN to MAX inclusive, here 1, 2 and 3, each
// labelled with its number as text.
TEST(IsfReader, ALongWithoutValuesRunsFromMinToMax) {
    ShaderBundle bundle;
    bundle.fragmentFileName = "Long.fs";
    bundle.fragmentText = "/*{\"INPUTS\": [{\"NAME\": \"m\", \"TYPE\": \"long\", \"MIN\": 1, \"MAX\": 3}]}*/ void main() {}";
    Error error;
    const auto document = ParseDocument(bundle, error);
    ASSERT_TRUE(document) << error.OneLine();
    EXPECT_EQ(document->inputs[0].values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(document->inputs[0].labels, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(IsfReader, AMissingFileIsRefusedByName) {
    Error error;
    EXPECT_FALSE(LoadDocument(kShaders / "No Such Shader.fs", error));
    // error.file holds only the file name, not the full path built from kShaders.
    EXPECT_EQ(error.file, "No Such Shader.fs");
    EXPECT_NE(error.message.find("cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace zelto::isf
