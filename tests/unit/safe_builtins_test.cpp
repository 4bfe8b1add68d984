/*
 * Tests the pass that renames calls of certain GLSL built-ins to fx-prefixed guards, and the text
 * that defines those guards. A name counts as a call only when no letter, digit, '.' or '_'
 * precedes it, and blanks or tabs and then '(' follow on the same line. Matching is
 * case-sensitive, and comments are rewritten like code.
 */
#include "framework/safe_builtins.h"

#include <gtest/gtest.h>

namespace {

struct RewriteCase {
    const char* input;
    const char* expected;
    const char* why;
};

class RewriteTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, RewritesOnlyCallsThatStartAWord) {
    const RewriteCase& c = GetParam();
    EXPECT_EQ(zelto::RewriteSafeBuiltins(c.input), c.expected) << c.why;
}

// In log2(x) the 'log' is followed by '2', not a parenthesis, so only the log2 rule applies;
// inversesqrt keeps its name because its 'sqrt' follows a letter.
INSTANTIATE_TEST_SUITE_P(
    Rules, RewriteTest,
    testing::Values(
        RewriteCase{"x = pow(a, b);", "x = fxPow(a, b);", "plain call"},
        RewriteCase{"x = pow \t (a, b);", "x = fxPow \t (a, b);", "blanks and tabs before the parenthesis"},
        RewriteCase{"x = pow\n(a, b);", "x = pow\n(a, b);", "a line break stops the call test"},
        RewriteCase{"float y = sqrt", "float y = sqrt", "text ends after the name"},
        RewriteCase{"mypow(a) + v.pow(a) + _pow(a) + 2pow(a)", "mypow(a) + v.pow(a) + _pow(a) + 2pow(a)",
                    "preceded by a letter, '.', '_' or a digit"},
        RewriteCase{"log2(x) + log(x)", "fxLog2(x) + fxLog(x)", "log2 before log; log inside log2 is not a call"},
        RewriteCase{"inversesqrt(x) + sqrt(x)", "inversesqrt(x) + fxSqrt(x)", "inversesqrt stays"},
        RewriteCase{"fxPow(a, b) + Pow(a)", "fxPow(a, b) + Pow(a)", "case-sensitive; replacements not matched again"},
        RewriteCase{"smoothstep(0.,1.,normalize(v).x) // atan(y, x)",
                    "fxSmoothstep(0.,1.,fxNormalize(v).x) // fxAtan(y, x)", "comments are treated like code"},
        RewriteCase{"pow(pow(a,b),c)", "fxPow(fxPow(a,b),c)", "nested calls"},
        RewriteCase{"", "", "empty text"},
        RewriteCase{"(sqrt(a))", "(fxSqrt(a))", "after a parenthesis"}));

TEST(GuardedBuiltins, StartWithALineBreakAndDefineEveryGuard) {
    const std::string text = zelto::GuardedBuiltinsText();
    ASSERT_FALSE(text.empty());
    // The leading line break means the guards never join the last line of whatever text they are
    // appended to.
    EXPECT_EQ(text.front(), '\n');
    for (const char* name : {"fxPow", "fxSqrt", "fxLog", "fxLog2", "fxAtan", "fxNormalize", "fxSmoothstep"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    // The guards call the real built-ins, so the library is never rewritten.
    EXPECT_EQ(text.find("fxPow(max"), std::string::npos);
}

}  // namespace
