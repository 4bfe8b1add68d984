// The shader's names in GLSL 4.10 and inside the framework's program: what GLSL took, what a
// text declares, and how the translation renames the shader's identifiers (and only those it
// must) so that its text keeps its meaning. The GL tests (isf_dialect_gl_test) check the pixels.
#include <gtest/gtest.h>

#include <string>

#include "effects/isf/isf_shader.h"
#include "isf/compiler_log.h"
#include "isf/glsl_names.h"
#include "isf/reader.h"
#include "isf/translate.h"
#include "tools/zelto_isf/program_check.h"

namespace zelto::isf {
namespace {

// Both lookups are exact and case-sensitive: "input" is taken but "Input" is free, and "mix" is a
// built-in but "Mix" and "textures" are not. The built-in list also includes deprecated names such
// as texture2D and functions of other stages such as EmitVertex.
TEST(GlslNames, KnowWhatGlsl410TookAndWhatItBuildsIn) {
    for (const char* taken : {"sample", "input", "output", "filter", "smooth", "flat", "layout", "patch", "active",
                              "common", "partition", "buffer", "shared", "resource", "noperspective", "subroutine"})
        EXPECT_TRUE(IsTakenIn410(taken)) << taken;
    // Words newer shaders use as GLSL does, and plain names.
    for (const char* free : {"switch", "uint", "in", "float", "color", "samples", "Input"})
        EXPECT_FALSE(IsTakenIn410(free)) << free;
    for (const char* builtin : {"texture", "texture2D", "mix", "round", "distance", "mod", "EmitVertex", "usubBorrow"})
        EXPECT_TRUE(IsBuiltinFunction(builtin)) << builtin;
    for (const char* notBuiltin : {"luma", "snoise", "Mix", "textures"})
        EXPECT_FALSE(IsBuiltinFunction(notBuiltin)) << notBuiltin;
}

TEST(GlslNames, GlobalNamesAreTheDeclarationsOutsideFunctions) {
    // GlobalNames must see only file-scope declarations. Here that means uniforms, in/out
    // variables, a macro, a const array, a struct name, a function definition and a prototype. It
    // must skip the precision statement, a word inside a comment (notAName), struct members
    // (origin, direction), parameters (color, weight) and the local variable (local).
    const std::string text = R"(#version 410 core
precision highp float;
uniform vec2 resolution;
uniform sampler2D maskField; // a comment naming notAName
in vec2 i_uv;
out vec4 fragColor;
#define PI 3.14159
const float kLimit[2] = float[2](1.0, 2.0);
struct Ray { vec3 origin; vec3 direction; };
float luma(vec3 color, float weight)
{
    float local = dot(color, vec3(0.3));
    return local * weight;
}
vec4 snoise(vec2 p);
)";
    // A std::set, so the order in which GlobalNames finds the names does not matter.
    const std::set<std::string> expected = {"resolution", "maskField", "i_uv", "fragColor", "PI",
                                            "kLimit",     "Ray",       "luma", "snoise"};
    EXPECT_EQ(GlobalNames(text), expected);
}

// The user's code as translated: between its "#line <n> 1" and the "#line 100001 0" after it.
std::string UserPart(const std::string& text) {
    const std::size_t begin = text.find(" 1\n", text.find("#line "));
    return text.substr(begin, text.find("#line 100001 0") - begin);
}

// `inputs` is pasted right after the inputImage object inside the INPUTS array, so it must be
// empty or begin with a comma. If parsing fails, the failure is recorded and an empty Document is
// returned so the test can go on.
Document FilterWith(const std::string& inputs, const std::string& code) {
    ShaderBundle bundle;
    bundle.fragmentFileName = "Names.fs";
    bundle.fragmentText = R"(/*{"ISFVSN": "2", "INPUTS": [{"NAME": "inputImage", "TYPE": "image"})" + inputs + "]}*/\n" + code;
    Error error;
    std::optional<Document> document = ParseDocument(bundle, error);
    EXPECT_TRUE(document) << error.OneLine();
    return document ? *document : Document{};
}

// `present` and `absent` are substrings searched only in UserPart of the translation. `what`
// labels each failure.
struct RenameCase {
    const char* what;
    const char* inputs;
    const char* code;
    std::vector<const char*> present;  // in the translated user code
    std::vector<const char*> absent;
};

class IsfRenaming : public testing::TestWithParam<RenameCase> {};

TEST_P(IsfRenaming, KeepsTheShadersMeaning) {
    const RenameCase& c = GetParam();
    Error error;
    // The program's own names here are luma, time, PI and fragColor. A shader identifier that
    // meets one of them takes the isfUser_ prefix, except where it is a struct member, as the
    // cases below show.
    const auto translation = Translate(FilterWith(c.inputs, c.code), {"luma", "time", "PI", "fragColor"}, error);
    ASSERT_TRUE(translation) << error.OneLine();
    const std::string user = UserPart(translation->fragmentSource);
    // The absent entries often start with a space, for example " sample". "isfUser_sample" still
    // contains "sample", so only a leading space tells an unrenamed word apart from a renamed one.
    for (const char* part : c.present) EXPECT_NE(user.find(part), std::string::npos) << c.what << ": " << part << "\n" << user;
    for (const char* part : c.absent) EXPECT_EQ(user.find(part), std::string::npos) << c.what << ": " << part << "\n" << user;
}

// These cases fix several rules. Words 4.10 reserves are renamed everywhere, members included. A
// shader's own definition of a built-in is renamed, while its real calls stay or move to texture.
// Inputs keep their names. ISF names map to isf forms (TIME to isfTime), so a user's isfTime
// becomes isfUser_isfTime. Shadowing locals are renamed only in their scope. A return value is
// wrapped in the function's built-in type, so "return 0;" in a float function becomes "return
// float((0));". Built-ins with undefined cases call isf forms, while exp stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsfRenaming,
    testing::Values(
        RenameCase{"a word 4.10 took, as a variable and a member",
                   "",
                   "struct S { float sample; };\nvoid main() { S s; float sample = 1.0; s.sample = sample; }",
                   {"float isfUser_sample;", "float isfUser_sample = 1.0;", "s.isfUser_sample = isfUser_sample;"},
                   {" sample"}},
        RenameCase{"a name of the program around it, and one as a struct member",
                   "",
                   "struct T { float time; };\nfloat luma(vec3 c) { return c.g; }\n"
                   "void main() { T t; t.time = luma(vec3(1.0)); gl_FragColor = vec4(t.time); }",
                   {"float time;", "float isfUser_luma(vec3 c)", "t.time = isfUser_luma(", "vec4(t.time)",
                    "isfFragColor"},
                   {" luma("}},
        RenameCase{"a built-in the shader defines for itself, as a function and as a macro",
                   "",
                   "#define mod(a, b) (a - b * floor(a / b))\nvec4 texture(vec2 uv) { return vec4(uv, 0.0, 1.0); }\n"
                   "void main() { gl_FragColor = texture(vec2(mod(3.0, 2.0))) + texture2D(inputImage, vec2(0.5)); }",
                   {"#define isfUser_mod(a, b)", "vec4 isfUser_texture(vec2 uv)", "isfUser_texture(vec2(isfUser_mod(",
                    "+ texture(isfImage_inputImage, vec2(0.5))"},
                   {" mod(", " texture(vec2"}},
        RenameCase{"inputs are variables: a swizzle and a parameter keep their names",
                   R"(, {"NAME": "r", "TYPE": "float"}, {"NAME": "center", "TYPE": "point2D"})",
                   "float d(vec2 center, vec2 pt) { return distance(center, pt); }\n"
                   "void main() { vec4 pixel = IMG_THIS_PIXEL(inputImage); gl_FragColor = vec4(pixel.r * r, d(center, "
                   "isf_FragNormCoord), 0.0, 1.0); }",
                   {"float d(vec2 center, vec2 pt)", "pixel.r * r", "d(center,"},
                   {"isfUser_r", "isfUser_center"}},
        RenameCase{"ISF's names, pow, and the shader's own names that begin like the translation's",
                   "",
                   "#define PI 3.0\nfloat isfTime = 1.0;\nvoid main() { gl_FragColor = vec4(pow(-PI, 2.0) + TIME + "
                   "isfTime + RENDERSIZE.x + float(PASSINDEX)); }",
                   {"#define isfUser_PI 3.0", "float isfUser_isfTime", "isfPow(-isfUser_PI, 2.0) + isfTime + "
                    "isfUser_isfTime + isfRenderSize.x + float(isfPassIndex)"},
                   {" pow(", "TIME", "RENDERSIZE"}},
        RenameCase{"a local or a parameter named like a built-in hides it in its own scope only",
                   "",
                   "float wrap(float x, float mod) { return x - mod * floor(x / mod); }\n"
                   "void main() { float distance = distance(isf_FragNormCoord, vec2(0.5));\n"
                   "gl_FragColor = vec4(distance, wrap(distance, 0.5), mod(distance, 0.25), 1.0); }",
                   {"float wrap(float x, float isfUser_mod)", "x - isfUser_mod * floor(x / isfUser_mod)",
                    "float isfUser_distance = distance(isf_FragNormCoord, vec2(0.5))",
                    "vec4(isfUser_distance, wrap(isfUser_distance, 0.5), isfMod(isfUser_distance, 0.25)"},
                   {"isfUser_distance(", "isfUser_mod(", " mod("}},
        RenameCase{"a return value becomes the function's built-in type explicitly",
                   "",
                   "float zero() { return 0; }\nivec2 cell(float x) { return ivec2(x, 1); }\nstruct S { float a; };\n"
                   "S make() { return S(1.0); }\nvoid main() { if (zero() > 0.5) return; gl_FragColor = vec4(zero()); }",
                   {"float zero() { return float((0)); }", "return ivec2((ivec2(x, 1)));", "S make() { return S(1.0); }",
                    "if (zero() > 0.5) return;"},
                   {}},
        RenameCase{"calls of built-ins with undefined cases reach the pinned forms; other names stay",
                   "",
                   "void main() { float a = atan(1.0, 2.0) + atan(0.5) + log(2.0) + log2(2.0) + sqrt(2.0) +\n"
                   "inversesqrt(2.0) + asin(0.5) + acos(0.5) + smoothstep(0.0, 1.0, 0.5) + clamp(2.0, 0.0, 1.0) +\n"
                   "round(0.5) + exp(1.0);\ngl_FragColor = vec4(normalize(vec2(a)), mod(a, 2.0), 1.0); }",
                   {"isfAtan(1.0, 2.0) + isfAtan(0.5) + isfLog(2.0) + isfLog2(2.0) + isfSqrt(2.0)",
                    "isfInversesqrt(2.0) + isfAsin(0.5) + isfAcos(0.5) + isfSmoothstep(0.0, 1.0, 0.5) + "
                    "isfClamp(2.0, 0.0, 1.0)",
                    "isfRound(0.5) + exp(1.0)", "vec4(isfNormalize(vec2(a)), isfMod(a, 2.0), 1.0)"},
                   {" atan(", " log(", " sqrt(", " clamp(", " round("}}));

// "time" meets the program name passed below and "input" is a word 4.10 took, so both are renamed.
// "level" meets neither, so it keeps its name.
TEST(IsfRenaming, InputsTakeANewNameOnlyWhereTheyMeetTheProgram) {
    Error error;
    const auto translation =
        Translate(FilterWith(R"(, {"NAME": "time", "TYPE": "float"}, {"NAME": "input", "TYPE": "bool"},
                                {"NAME": "level", "TYPE": "long", "VALUES": [1, 2]})",
                             "void main() { gl_FragColor = vec4(time, input ? 1.0 : 0.0, float(level), 1.0); }"),
                  {"time"}, error);
    ASSERT_TRUE(translation) << error.OneLine();
    ASSERT_EQ(translation->inputs.size(), 3u);
    // translation->inputs keeps the declaration order and records each input's final name.
    EXPECT_EQ(translation->inputs[0].name, "isfUser_time");
    EXPECT_EQ(translation->inputs[1].name, "isfUser_input");
    EXPECT_EQ(translation->inputs[2].name, "level");
    const std::string& text = translation->fragmentSource;
    // Uniforms are declared outside the user's part, so the whole source is searched. The "long"
    // input is declared as an int uniform.
    for (const char* declaration : {"uniform float isfUser_time;", "uniform bool isfUser_input;", "uniform int level;"})
        EXPECT_NE(text.find(declaration), std::string::npos) << declaration;
    EXPECT_NE(UserPart(text).find("vec4(isfUser_time, isfUser_input ? 1.0 : 0.0, float(level), 1.0)"),
              std::string::npos);
}

// The shader's macros end with its text: what the framework composes after it keeps its meaning.
TEST(IsfRenaming, UndefinesTheShadersMacrosAfterItsText) {
    Error error;
    // clamp is a built-in, so the shader's macro becomes isfUser_clamp. GAIN meets nothing, so it
    // keeps its name, even though no program names are passed.
    const auto translation = Translate(FilterWith("", "#define clamp(x) x\n#define GAIN 2.0\nvoid main() {}"), {}, error);
    ASSERT_TRUE(translation) << error.OneLine();
    const std::string& text = translation->fragmentSource;
    // Later searches start at the end marker, so only #undef lines that follow the user's text
    // count.
    const std::size_t after = text.find("#line 100001 0");
    EXPECT_NE(text.find("#undef isfUser_clamp\n", after), std::string::npos);
    EXPECT_NE(text.find("#undef GAIN\n", after), std::string::npos);
}

// Only host pictures read at nothing but the fragment's own pixel may be read without a copy.
TEST(IsfRenaming, KnowsWhichPicturesAreReadOnlyAtThePixel) {
    Error error;
    // inputImage is read only by IMG_THIS_PIXEL. maskImage is read both at the pixel and at a
    // fixed coordinate. lookImage is passed by its own name to texture2D.
    const auto translation = Translate(
        FilterWith(R"(, {"NAME": "maskImage", "TYPE": "image"}, {"NAME": "lookImage", "TYPE": "image"})",
                   "void main() { gl_FragColor = IMG_THIS_PIXEL(inputImage) * IMG_THIS_NORM_PIXEL(maskImage)"
                   " + IMG_NORM_PIXEL(maskImage, vec2(0.5)) + texture2D(lookImage, vec2(0.5)); }"),
        {}, error);
    ASSERT_TRUE(translation) << error.OneLine();
    // images follows the declaration order, with inputImage first.
    ASSERT_EQ(translation->images.size(), 3u);
    EXPECT_TRUE(translation->images[0].readAtPixelOnly);
    EXPECT_FALSE(translation->images[1].readAtPixelOnly);  // also read at a coordinate
    EXPECT_FALSE(translation->images[2].readAtPixelOnly);  // its sampler is named
}

// A compiler's message names what the author wrote.
TEST(IsfRenaming, ErrorsNameTheAuthorsIdentifiers) {
    ShaderBundle bundle;
    bundle.fragmentFileName = "Typo.fs";
    bundle.fragmentText = "/*{\"ISFVSN\": \"2\"}*/\nvoid main()\n{\n    float sample = 1.0;\n    float sample = 2.0;\n}\n";
    Error error;
    const auto shader = IsfShader::FromBundle(bundle, error);
    ASSERT_TRUE(shader) << error.OneLine();
    EXPECT_FALSE(isf_tool::CheckPrograms(shader, error));
    EXPECT_EQ(error.line, 5);
    EXPECT_NE(error.message.find("'sample' : redefinition"), std::string::npos) << error.message;
}

// A driver's message in the author's terms: its file and line, its names.
TEST(IsfRenaming, DriverMessagesNameTheAuthorsFilesAndIdentifiers) {
    Document document;
    document.fileName = "Glow.fs";
    document.vertexFileName = "Glow.vs";
    const std::string log =
        "Fragment Shader error: 1:12(5): error: `isfUser_sample' undeclared\n"
        "0:100040(3): error: in the translation\n"
        "0:7(2): warning: `isf_FragNormCoord' used uninitialized\n"
        "0:9(21): error: `isfUser_brightness' undeclared\n"  // Mesa: every position in source 0
        "Vertex Shader error: 0:4(1): error: `isfUser_input' undeclared\n"
        "2(7) : error C1008: undefined variable \"isfUser_filter\"\n\n";
    EXPECT_EQ(InAuthorsTerms(log, document),
              "Fragment Shader error: Glow.fs:12: error: `sample' undeclared\n"
              "translation:40: error: in the translation\n"
              "Glow.fs:9: error: `brightness' undeclared\n"
              "Vertex Shader error: Glow.vs:4: error: `input' undeclared\n"
              "Glow.vs:7 : error C1008: undefined variable \"filter\"");
}

}  // namespace
}  // namespace zelto::isf
