/*
 * Checks the shader text that zelto's composition builds. It covers the switch block of #defines
 * and declarations opening the Korvo effect's fragment text, the guarded built-ins right after it,
 * and the order of library, effect and wrapper. It also checks how the effect's first main and its
 * i_uv reads are renamed. A probe subclass of FXBase runs SetupFramework on chosen source to show
 * how the inertia switch follows that text. The pre and state pass texts are composed from the
 * source without the i_uv redirect.
 */
#include "framework/composition.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/korvo/tavo_korvo.h"
#include "framework/safe_builtins.h"

namespace {

using zelto::CompositionSwitches;

// Overlapping matches count too, since each search resumes one character after the last match:
// "aaa" holds "aa" twice.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Korvo's switches as this test fixes them: generic inertia, 3D and motion reveal on, brand off,
// followed by the shared declarations.
TEST(Composition, KorvoMainTextOpensWithTheExactSwitchBlock) {
    TAVO_Korvo korvo;
    const std::string& text = korvo.FragmentText();
    const std::string expected =
        "#define FX_GENERIC_INERTIA 1\n"
        "#define FX_MAKE_3D 1\n"
        "#define FX_MOTION_REVEAL 1\n"
        "#define FX_BRAND 0\n"
        "vec2 fxUV;\n"
        "vec2 fxUV0;\n"
        "uniform sampler2D revealField;\n"
        "uniform sampler2D inertiaField;\n"
        "uniform float fxInertiaPre;\n";
    // Asserted first so that substr below compares against a text at least as long as the block.
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // Then the guarded built-ins, unrewritten, then the rewritten library, effect and wrapper.
    EXPECT_EQ(text.substr(expected.size(), zelto::GuardedBuiltinsText().size()), zelto::GuardedBuiltinsText());
    // Korvo builds no pre or state pass, so both sources stay empty.
    EXPECT_TRUE(korvo.Config().preSource.empty());
    EXPECT_TRUE(korvo.Config().stateSource.empty());
}

TEST(Composition, KorvoMainTextOrderAndRenames) {
    TAVO_Korvo korvo;
    const std::string& text = korvo.FragmentText();
    // Markers are found by plain text search; the wrapper is taken as the last main because the
    // effect's own main has been renamed.
    const std::size_t library = text.find("ZeltoFX common");
    const std::size_t effect = text.find("TAVO helpers");
    const std::size_t effectMain = text.find("void fxMainZelto()");
    const std::size_t wrapper = text.rfind("void main()");
    ASSERT_NE(library, std::string::npos);
    ASSERT_NE(effect, std::string::npos);
    ASSERT_NE(effectMain, std::string::npos);
    ASSERT_NE(wrapper, std::string::npos);
    EXPECT_LT(library, effect);
    EXPECT_LT(effect, effectMain);
    EXPECT_LT(effectMain, wrapper);
    EXPECT_EQ(Count(text, "void main()"), 1u) << "only the wrapper's main remains";
    // The effect's texture coordinate is redirected; the wrapper's own i_uv reads stay.
    EXPECT_EQ(text.substr(effect, wrapper - effect).find("i_uv"), std::string::npos);
    // Every risky built-in call after the guards runs through its guard.
    const std::string rewritten = text.substr(library);
    // Rewriting again changes nothing only if, from the library onward, no call is left for the
    // rewrite to guard.
    EXPECT_EQ(zelto::RewriteSafeBuiltins(rewritten), rewritten);
}

// Only brandEnabled is set; the expected block shows the other three switches default to 0.
TEST(Composition, SwitchBlockFollowsTheSwitches) {
    CompositionSwitches switches;
    switches.brandEnabled = true;
    const std::string block = zelto::SwitchBlock(switches);
    // The block is cut at its first "vec2", so only the four #define lines are compared.
    EXPECT_EQ(block.substr(0, block.find("vec2")),
              "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 1\n");
}

// One row of the parameterized table: the input, the exact output, and the reason printed on
// failure.
struct RedirectCase {
    const char* source;
    const char* expected;
    const char* why;
};

class RedirectTest : public testing::TestWithParam<RedirectCase> {};

// The rename matches the exact text "void main()" once, while i_uv is replaced everywhere as plain
// text, as the cases below show.
TEST_P(RedirectTest, RenamesFirstMainAndEveryTextureCoordinate) {
    EXPECT_EQ(zelto::RedirectEffectSource(GetParam().source), GetParam().expected) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeSources, RedirectTest,
    testing::Values(
        RedirectCase{"void main() { x = i_uv; }", "void fxMainZelto() { x = fxUV; }", "plain effect"},
        RedirectCase{"void main() {}\nvoid main() {}", "void fxMainZelto() {}\nvoid main() {}",
                     "a second main stays (and fails to compile later)"},
        RedirectCase{"void main( ) {}", "void main( ) {}", "a differently spaced header is not renamed"},
        RedirectCase{"vec2 my_i_uv = i_uvx; // i_uv", "vec2 my_fxUV = fxUVx; // fxUV",
                     "plain text match: inside identifiers and comments too"},
        RedirectCase{"i_uvi_uv", "fxUVfxUV", "adjacent occurrences"},
        RedirectCase{"float f() { return 1.0; }", "float f() { return 1.0; }", "no main at all"}));

// A minimal FXBase that composes the given source at construction, optionally adding a Motion_Sens
// parameter before SetupFramework runs.
class SetupProbe : public zelto::FXBase {
public:
    SetupProbe(const char* source, bool ownMotionSens,
               zelto::InertiaHandling inertia = zelto::InertiaHandling::kFromSource) {
        if (ownMotionSens) AddParam(ffglqs::ParamRange::Create("Motion_Sens", 0.5f, {0.f, 1.f}));
        zelto::FrameworkOptions options;
        options.source = source;
        options.autoMaterial = 3;
        options.inertia = inertia;
        SetupFramework(options);
    }
};

// With kFromSource, a lower-case "inertia" anywhere (a comment too) or a bodyVel call turns
// generic inertia off; "Inertia2" leaves it on because the match is case-sensitive, and kFramework
// keeps it on whatever the text says.
TEST(Composition, GenericInertiaFollowsTheSourceText) {
    struct Case {
        const char* source;
        bool genericInertia;
        zelto::InertiaHandling handling = zelto::InertiaHandling::kFromSource;
    } cases[] = {
        {"void main() { fragColor = vec4(0.0); }", true},
        {"// no inertia here\nvoid main() { fragColor = vec4(0.0); }", false},
        {"void main() { vec2 v = bodyVel(i_uv); }", false},
        {"void main() { float Inertia2 = 0.0; }", true},  // case-sensitive
        // Text written elsewhere says nothing about the framework's inertia.
        {"void main() { float inertia = 0.0; }", true, zelto::InertiaHandling::kFramework},
    };
    for (const Case& c : cases) {
        SetupProbe probe(c.source, false, c.handling);
        EXPECT_EQ(probe.Config().genericInertia, c.genericInertia) << c.source;
        // The switch must be the very first line of the fragment text, so find has to return 0.
        EXPECT_EQ(probe.FragmentText().find(c.genericInertia ? "#define FX_GENERIC_INERTIA 1"
                                                             : "#define FX_GENERIC_INERTIA 0"),
                  0u);
    }
}

// The effect's main becomes fxUnusedMainZelto with i_uv left as is, pow is still guarded as fxPow,
// and a new main calls fxPre or fxState at i_uv / maxUV.
TEST(Composition, MemoryPassTextsUseTheUnchangedSource) {
    const std::string source = "vec4 fxPre(vec2 p) { return vec4(pow(p.x, 2.0)); }\nvoid main() { x = i_uv; }";
    const std::string pre = zelto::ComposePreText(source);
    const std::string header = "#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n";
    EXPECT_EQ(pre.substr(0, header.size()), header);
    EXPECT_NE(pre.find("void fxUnusedMainZelto() { x = i_uv; }"), std::string::npos);
    EXPECT_NE(pre.find("return vec4(fxPow(p.x, 2.0));"), std::string::npos);
    EXPECT_NE(pre.find("\nvoid main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), "
                       "vec4( 65000.0 ) ); }\n"),
              std::string::npos);
    // The pre header opens with FX_PRE instead of the four switches, so no inertia switch appears
    // anywhere.
    EXPECT_EQ(pre.find("FX_GENERIC_INERTIA"), std::string::npos);

    const std::string state = zelto::ComposeStateText(source);
    // rfind starting at 0 can only match at position 0, which makes this a starts-with check; the
    // state pass clamps from 0 where the pre pass allows -65000.
    EXPECT_EQ(state.rfind("#define FX_STATE 1\n", 0), 0u);
    EXPECT_NE(state.find("\nvoid main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), "
                         "vec4( 65000.0 ) ); }\n"),
              std::string::npos);
}

}  // namespace
