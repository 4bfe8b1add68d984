// What a document gives the host and the GPU: host parameters with their stable names, pass
// sizes from WIDTH/HEIGHT expressions, plugin names and IDs from file names.
#include <gtest/gtest.h>

#include "isf/host_parameters.h"
#include "isf/pass_size.h"
#include "isf/plugin_identity.h"
#include "isf/reader.h"

namespace zelto::isf {
namespace {

Document Parse(const std::string& header) {
    ShaderBundle bundle;
    bundle.fragmentFileName = "Values.fs";
    bundle.fragmentText = "/*" + header + "*/\nvoid main() {}\n";
    Error error;
    const auto document = ParseDocument(bundle, error);
    EXPECT_TRUE(document) << error.OneLine();
    return document ? *document : Document{};
}

// ---------------------------------------------------------------- host parameters
TEST(IsfHostParameters, FollowTheInputsInOrderWithStableNames) {
    Error error;
    const auto document = LoadDocument(std::filesystem::path(ZELTO_ISF_TEST_SHADERS) / "All Inputs.fs", error);
    ASSERT_TRUE(document) << error.OneLine();
    // Vector inputs split into one parameter per component with _x/_y or _r/_g/_b/_a suffixes, so
    // seven inputs give these eleven names, in input order.
    const auto parameters = HostParameters(*document);
    std::vector<std::string> names;
    for (const auto& parameter : parameters) names.push_back(parameter.name);
    EXPECT_EQ(names, (std::vector<std::string>{"amount", "spread", "invert", "flash", "mode", "center_x", "center_y",
                                               "tint_r", "tint_g", "tint_b", "tint_a"}));
    const HostParameter& amount = parameters[0];
    EXPECT_EQ(amount.kind, HostParameterKind::Ranged);
    EXPECT_EQ(amount.label, "Amount");
    EXPECT_FLOAT_EQ(amount.minimum, -2.f);
    EXPECT_FLOAT_EQ(amount.maximum, 6.f);
    EXPECT_FLOAT_EQ(amount.defaultValue, 1.5f);
    // No DEFAULT: the middle of the range.
    EXPECT_FLOAT_EQ(parameters[1].defaultValue, 2.f);
    EXPECT_EQ(parameters[2].kind, HostParameterKind::Boolean);
    // invert must carry a false DEFAULT, since in DefaultsWithoutDefault a bool without one starts
    // at 1.
    EXPECT_FLOAT_EQ(parameters[2].defaultValue, 0.f);
    EXPECT_EQ(parameters[3].kind, HostParameterKind::Event);
    // long: the label index of the DEFAULT value 5.
    EXPECT_EQ(parameters[4].kind, HostParameterKind::Option);
    EXPECT_EQ(parameters[4].optionLabels, (std::vector<std::string>{"Two", "Five", "Nine"}));
    EXPECT_FLOAT_EQ(parameters[4].defaultValue, 1.f);
    EXPECT_FLOAT_EQ(parameters[6].maximum, 2.f);
    EXPECT_FLOAT_EQ(parameters[6].defaultValue, 0.5f);
    // Both center components point at the same input through inputIndex, with component 1 picking
    // y. The label is the name followed by the component, "center y".
    EXPECT_EQ(parameters[6].inputIndex, 6);
    EXPECT_EQ(parameters[6].component, 1);
    EXPECT_EQ(parameters[6].label, "center y");
    // parameters[9] is tint_b, component 2 of tint.
    EXPECT_FLOAT_EQ(parameters[9].defaultValue, 0.25f);
}

// An audioFFT input is one buffer of FFT bins under its own name: MAX bins when MAX is a
// sane count, else the default, never more than the maximum.
TEST(IsfHostParameters, AudioFftInputsAreBuffersOfTheirBins) {
    // Covers each way MAX can be given. 32 is used as is, and 3.6 is rounded to 4. Zero, negative,
    // non-numeric and missing all fall back to kDefaultFftBins, and 1e9 is capped at kMaxFftBins.
    const Document document = Parse(R"({"INPUTS": [
        {"NAME": "given", "TYPE": "audioFFT", "MAX": 32, "LABEL": "Spectrum"},
        {"NAME": "absent", "TYPE": "audioFFT"},
        {"NAME": "rounded", "TYPE": "audioFFT", "MAX": 3.6},
        {"NAME": "zero", "TYPE": "audioFFT", "MAX": 0},
        {"NAME": "negative", "TYPE": "audioFFT", "MAX": -8},
        {"NAME": "text", "TYPE": "audioFFT", "MAX": "many"},
        {"NAME": "huge", "TYPE": "audioFFT", "MAX": 1e9},
        {"NAME": "after", "TYPE": "float"}]})");
    const auto parameters = HostParameters(document);
    const std::pair<const char*, int> expected[] = {{"given", 32},    {"absent", kDefaultFftBins},
                                                    {"rounded", 4},   {"zero", kDefaultFftBins},
                                                    {"negative", kDefaultFftBins}, {"text", kDefaultFftBins},
                                                    {"huge", kMaxFftBins}};
    // Each audioFFT input makes exactly one Buffer parameter, and the float after them still
    // follows as one more.
    ASSERT_EQ(parameters.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(parameters[i].name, expected[i].first);
        EXPECT_EQ(parameters[i].kind, HostParameterKind::Buffer) << expected[i].first;
        EXPECT_EQ(parameters[i].bins, expected[i].second) << expected[i].first;
        // No input comes before them, so inputIndex equals the position.
        EXPECT_EQ(parameters[i].inputIndex, static_cast<int>(i));
    }
    EXPECT_EQ(parameters[0].label, "Spectrum");
    EXPECT_EQ(parameters.back().kind, HostParameterKind::Ranged);
    EXPECT_EQ(kDefaultFftBins, 256);
}

TEST(IsfHostParameters, DefaultsWithoutDefault) {
    const Document document = Parse(R"({"INPUTS": [
        {"NAME": "b", "TYPE": "bool"},
        {"NAME": "f", "TYPE": "float"},
        {"NAME": "l", "TYPE": "long", "VALUES": [0, 1, 2, 3, 4]},
        {"NAME": "p", "TYPE": "point2D", "DEFAULT": [320, 0.5]}]})");
    const auto parameters = HostParameters(document);
    ASSERT_EQ(parameters.size(), 5u);
    EXPECT_FLOAT_EQ(parameters[0].defaultValue, 1.f);  // bool: true
    EXPECT_FLOAT_EQ(parameters[1].defaultValue, 0.5f);
    EXPECT_FLOAT_EQ(parameters[2].defaultValue, 2.f);  // the middle label
    // A point2D without MIN/MAX whose DEFAULT is in pixels gets a range that holds it.
    EXPECT_FLOAT_EQ(parameters[3].maximum, 640.f);
    // Here 640 is twice the default of 320. The y component, already within 0..1, keeps a maximum
    // of 1.
    EXPECT_FLOAT_EQ(parameters[3].defaultValue, 320.f);
    EXPECT_FLOAT_EQ(parameters[4].maximum, 1.f);
}

// ---------------------------------------------------------------- pass sizes
struct SizeCase {
    const char* width;
    const char* height;
    double level;  // the value of the float input "level"
    // The pass-0 size the two expressions must give at 640 x 360.
    PassSize expected;
};

class IsfPassSize : public testing::TestWithParam<SizeCase> {};

TEST_P(IsfPassSize, EvaluatesTheExpressionsAt640x360) {
    const SizeCase& c = GetParam();
    // Pass 0 has target "a" with the two size expressions. Pass 1 is empty and must render at the
    // render size.
    const Document document = Parse(std::string(R"({"INPUTS": [{"NAME": "inputImage", "TYPE": "image"},
        {"NAME": "level", "TYPE": "float"}], "PASSES": [{"TARGET": "a", "WIDTH": ")") + c.width +
                                    R"(", "HEIGHT": ")" + c.height + R"("}, {}]})");
    PassSizer sizer;
    Error error;
    ASSERT_TRUE(sizer.Compile(document, error)) << error.OneLine();
    // Evaluate takes the pass index, the render size and one value per input in declaration order:
    // inputImage gets 0.0 and level gets c.level.
    const PassSize size = sizer.Evaluate(0, 640, 360, {0.0, c.level});
    EXPECT_EQ(size.width, c.expected.width);
    EXPECT_EQ(size.height, c.expected.height);
    const PassSize last = sizer.Evaluate(1, 640, 360, {0.0, c.level});
    EXPECT_EQ(last.width, 640);
    EXPECT_EQ(last.height, 360);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, IsfPassSize,
    testing::Values(SizeCase{"$WIDTH", "$HEIGHT", 0, {640, 360}},
                    SizeCase{"floor($WIDTH/4.0)", "floor($HEIGHT/7.0)", 0, {160, 51}},
                    SizeCase{"$WIDTH/3.0", "ceil($HEIGHT/7.0)", 0, {213, 52}},
                    SizeCase{"max(floor($WIDTH*0.02),1.0)", "1", 0, {12, 1}},
                    SizeCase{"$WIDTH*level", "$HEIGHT*level+1", 0.25, {160, 91}},
                    SizeCase{"$WIDTH * $level", "$level * 100", 0.25, {160, 25}},  // inputs as $name
                    SizeCase{"round(pow(2, 5))", "min($WIDTH, $HEIGHT)", 0, {32, 360}},
                    SizeCase{"0", "-5", 0, {1, 1}},                 // at least one pixel
                    SizeCase{"$WIDTH*1000", "512", 0, {16384, 512}},  // at most 16384
                    SizeCase{"$WIDTH/level", "$HEIGHT", 0, {640, 360}}));  // not finite: the render size

TEST(IsfPassSize, RefusesWhatDoesNotParseOrIsUnknown) {
    // Each expression is either malformed ("$WIDTH/", "floor(") or names something that is neither
    // a size variable nor an input ("$DEPTH", "unknownInput").
    for (const char* expression : {"$WIDTH/", "$DEPTH", "unknownInput*2", "floor("}) {
        const Document document =
            Parse(std::string(R"({"PASSES": [{"TARGET": "a", "WIDTH": ")") + expression + R"("}, {}]})");
        PassSizer sizer;
        Error error;
        EXPECT_FALSE(sizer.Compile(document, error)) << expression;
        // Messages count passes from 1, although Evaluate indexes them from 0.
        EXPECT_NE(error.message.find("pass 1 WIDTH"), std::string::npos) << error.message;
    }
}

TEST(IsfPassSize, AnInputNamedLikeAFunctionDoesNotStopTheOthers) {
    // An input named sign, which is also a function name, must not stop k from being read. With
    // sign 0.25 and k 0.5 at 100 x 100, the size is 100*0.5 = 50 by 100*0.25 = 25.
    const Document document = Parse(R"({"INPUTS": [{"NAME": "sign", "TYPE": "float"}, {"NAME": "k", "TYPE": "float"}],
        "PASSES": [{"TARGET": "a", "WIDTH": "$WIDTH*k", "HEIGHT": "$HEIGHT*$sign"}, {}]})");
    PassSizer sizer;
    Error error;
    ASSERT_TRUE(sizer.Compile(document, error)) << error.OneLine();
    EXPECT_EQ(sizer.Evaluate(0, 100, 100, {0.25, 0.5}).width, 50);
    EXPECT_EQ(sizer.Evaluate(0, 100, 100, {0.25, 0.5}).height, 25);  // as "$sign" it is a variable
}

TEST(IsfPassSize, KnowsWhetherItDependsOnInputs) {
    PassSizer bySize;
    PassSizer byInput;
    Error error;
    ASSERT_TRUE(bySize.Compile(Parse(R"({"PASSES": [{"TARGET": "a", "WIDTH": "$WIDTH/2.0"}, {}]})"), error));
    ASSERT_TRUE(byInput.Compile(
        Parse(R"({"INPUTS": [{"NAME": "k", "TYPE": "float"}], "PASSES": [{"TARGET": "a", "WIDTH": "$WIDTH*k"}, {}]})"),
        error));
    // Only an expression that reads an input depends on inputs; one that uses $WIDTH alone does
    // not.
    EXPECT_FALSE(bySize.DependsOnInputs());
    EXPECT_TRUE(byInput.DependsOnInputs());
}

// ---------------------------------------------------------------- plugin identity
struct IdentityCase {
    const char* fileName;
    const char* name;
    const char* id;
};

class IsfPluginIdentity : public testing::TestWithParam<IdentityCase> {};

// The IDs are fixed here on purpose (computed apart from this code): a change of the
// derivation would break saved projects.
TEST_P(IsfPluginIdentity, IsDerivedFromTheFileName) {
    EXPECT_EQ(PluginNameFromFileName(GetParam().fileName), GetParam().name);
    EXPECT_EQ(PluginIdFromFileName(GetParam().fileName), GetParam().id);
    EXPECT_TRUE(IsValidPluginName(PluginNameFromFileName(GetParam().fileName)));
    EXPECT_TRUE(IsValidPluginId(PluginIdFromFileName(GetParam().fileName)));
}

// Names drop the folder and extension and are cut to 16 characters ("CMYK Halftone-Lo").
// Whitespace, tabs included, is collapsed and trimmed, and non-ASCII bytes are dropped ("Caf Noir"
// keeps its space). "Exactly Sixteen" loses its trailing space and has 15 characters. "ISF" is
// used when nothing is left.
INSTANTIATE_TEST_SUITE_P(
    FileNames, IsfPluginIdentity,
    testing::Values(IdentityCase{"Bright.fs", "Bright", "NCF2"},
                    IdentityCase{"folder/Bright.fs", "Bright", "NCF2"},
                    IdentityCase{"CMYK Halftone-Lookaround.fs", "CMYK Halftone-Lo", "XF2G"},
                    IdentityCase{"  Many   spaces\there .fs", "Many spaces here", "8MQT"},
                    IdentityCase{"Caf\xC3\xA9 Noir.fs", "Caf Noir", "PDZ3"},
                    IdentityCase{"Exactly Sixteen .fs", "Exactly Sixteen", "RNK4"},
                    IdentityCase{"\xC3\xA9\xC3\xA9.fs", "ISF", "JB9T"}));

// A valid name has 1 to 16 characters and no tab; "Seventeen chars!!" has 17. A valid ID has
// exactly 4 characters and no control character.
TEST(IsfPluginIdentity, ChecksOverrides) {
    EXPECT_TRUE(IsValidPluginName("My Glow"));
    EXPECT_FALSE(IsValidPluginName(""));
    EXPECT_FALSE(IsValidPluginName("Seventeen chars!!"));
    EXPECT_FALSE(IsValidPluginName("Tab\there"));
    EXPECT_TRUE(IsValidPluginId("GL0W"));
    EXPECT_FALSE(IsValidPluginId("GLO"));
    EXPECT_FALSE(IsValidPluginId("GLOWS"));
    EXPECT_FALSE(IsValidPluginId("G\x01OW"));
}

}  // namespace
}  // namespace zelto::isf
