/*
 * Answers questions about GLSL names. Two tables are searched by binary search for reserved words
 * and built-in functions. GlobalNames strips comments and #version lines, lexes the rest and walks
 * the tokens while tracking brace and parenthesis depth. It records a name when the name follows a
 * type-like token at depth zero and precedes a declaring symbol. Nothing is kept between calls.
 */
#include "isf/glsl_names.h"

#include <algorithm>

#include "isf/glsl_rewriting.h"

namespace zelto::isf {
namespace {

// Sorted, for binary search.
constexpr std::string_view kTakenIn410[] = {
    "active",     "asm",         "atomic_uint", "buffer",     "cast",       "class",
    "coherent",                     "common",      "enum",        "extern",     "external",   "filter",
    "fixed",                        "flat",        "fvec2",       "fvec3",      "fvec4",      "goto",
    "half",                         "hvec2",       "hvec3",       "hvec4",      "iimage1D",   "iimage2D",
    "iimage3D",                     "image1D",     "image2D",     "image3D",    "imageBuffer", "imageCube",
    "inline",                       "input",       "interface",   "layout",     "long",       "namespace",
    "noinline",                     "noperspective", "output",    "packed",     "partition",  "patch",
    "precise",                      "public",      "readonly",    "resource",   "restrict",   "sample",
    "sampler3DRect",                "shared",      "short",       "sizeof",     "smooth",     "static",
    "subroutine",                   "superp",      "template",    "this",       "typedef",    "uimage1D",
    "uimage2D",                     "uimage3D",    "union",       "unsigned",   "using",      "volatile",
    "writeonly",
};

// Also kept in ascending byte order for Contains, so names beginning with an uppercase letter come
// first.
constexpr std::string_view kBuiltinFunctions[] = {
    "EmitStreamVertex", "EmitVertex", "EndPrimitive", "EndStreamPrimitive", "abs", "acos",
    "acosh", "all", "any", "asin", "asinh", "atan", "atanh", "barrier", "bitCount", "bitfieldExtract",
    "bitfieldInsert", "bitfieldReverse", "ceil", "clamp", "cos", "cosh", "cross", "dFdx", "dFdy", "degrees",
    "determinant", "distance", "dot", "equal", "exp", "exp2", "faceforward", "findLSB", "findMSB",
    "floatBitsToInt", "floatBitsToUint", "floor", "fma", "fract", "frexp", "ftransform", "fwidth",
    "greaterThan", "greaterThanEqual", "imulExtended", "intBitsToFloat", "interpolateAtCentroid",
    "interpolateAtOffset", "interpolateAtSample", "inverse", "inversesqrt", "isinf", "isnan", "ldexp", "length",
    "lessThan", "lessThanEqual", "log", "log2", "matrixCompMult", "max", "min", "mix", "mod", "modf", "noise1",
    "noise2", "noise3", "noise4", "normalize", "not", "notEqual", "outerProduct", "packDouble2x32",
    "packHalf2x16", "packSnorm2x16", "packSnorm4x8", "packUnorm2x16", "packUnorm4x8", "pow", "radians",
    "reflect", "refract", "round", "roundEven", "shadow1D", "shadow1DLod", "shadow1DProj", "shadow1DProjLod",
    "shadow2D", "shadow2DLod", "shadow2DProj", "shadow2DProjLod", "sign", "sin", "sinh", "smoothstep", "sqrt",
    "step", "tan", "tanh", "texelFetch", "texelFetchOffset", "texture", "texture1D", "texture1DLod",
    "texture1DProj", "texture1DProjLod", "texture2D", "texture2DLod", "texture2DProj", "texture2DProjLod",
    "texture2DRect", "texture3D", "texture3DLod", "texture3DProj", "texture3DProjLod", "textureCube",
    "textureCubeLod", "textureGather", "textureGatherOffset", "textureGatherOffsets", "textureGrad",
    "textureGradOffset", "textureLod", "textureLodOffset", "textureOffset", "textureProj", "textureProjGrad",
    "textureProjGradOffset", "textureProjLod", "textureProjLodOffset", "textureProjOffset", "textureQueryLod",
    "textureSize", "transpose", "trunc", "uaddCarry", "uintBitsToFloat", "umulExtended", "unpackDouble2x32",
    "unpackHalf2x16", "unpackSnorm2x16", "unpackSnorm4x8", "unpackUnorm2x16", "unpackUnorm4x8", "usubBorrow",
};

// std::binary_search assumes the array is ascending under string_view's comparison; an entry out
// of order can make a present word be reported absent.
template <std::size_t N>
bool Contains(const std::string_view (&sorted)[N], std::string_view word) {
    return std::binary_search(sorted, sorted + N, word);
}

using Kind = GlslToken::Kind;

}  // namespace

bool IsTakenIn410(std::string_view word) { return Contains(kTakenIn410, word); }

bool IsBuiltinFunction(std::string_view word) { return Contains(kBuiltinFunctions, word); }

std::set<std::string> GlobalNames(std::string_view text) {
    const std::string code = WithoutCommentsAndVersion(text);
    const std::vector<GlslToken> tokens = LexGlsl(code);
    std::set<std::string> names;
    int braces = 0;
    int parentheses = 0;
    // Points into `tokens`, which outlives the loop, and skips white space, so "#define  NAME"
    // still sees "define" as the previous token.
    const GlslToken* previous = nullptr;  // the last token that is not white space
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const GlslToken& token = tokens[i];
        if (token.kind == Kind::Space) continue;
        // Inside a directive only #define contributes a name; other directives, #if expressions
        // included, add nothing and leave the depth counters untouched.
        if (token.inDirective) {
            // "#define NAME": the identifier right after the directive's name.
            if (token.directive == "define" && token.kind == Kind::Identifier && previous != nullptr &&
                previous->kind == Kind::Identifier && previous->text == "define")
                names.emplace(token.text);
            previous = &token;
            continue;
        }
        // Counting braces and parentheses before the name test excludes a function body or
        // parameter list from the moment its opening symbol is seen.
        if (token.Is("{")) ++braces;
        if (token.Is("}")) --braces;
        if (token.Is("(")) ++parentheses;
        if (token.Is(")")) --parentheses;
        // "precision highp float;" declares nothing.
        const bool afterPrecision = previous != nullptr && (previous->text == "highp" || previous->text == "mediump" ||
                                                            previous->text == "lowp" || previous->text == "precision");
        // The first token of the text never qualifies, since it has no previous token.
        if (token.kind == Kind::Identifier && braces == 0 && parentheses == 0 && previous != nullptr && !afterPrecision) {
            const GlslToken* next = nullptr;
            // Looks ahead to the next token that is not white space; at the end of the text it
            // stays null and nothing is recorded.
            for (std::size_t k = i + 1; k < tokens.size() && next == nullptr; ++k)
                if (tokens[k].kind != Kind::Space) next = &tokens[k];
            // In "uniform float level;" the word "float" follows "uniform" but precedes an
            // identifier, so it is skipped, while "level" follows "float" and precedes ";" and is
            // recorded. In "vec4 f(vec2 p)" "f" is recorded, and "p", inside the parentheses, is
            // not.
            const bool afterType = previous->kind == Kind::Identifier || previous->Is("]");
            const bool declares = next != nullptr && (next->Is("(") || next->Is(";") || next->Is("=") ||
                                                      next->Is(",") || next->Is("[") || next->Is("{"));
            if (afterType && declares) names.emplace(token.text);
        }
        previous = &token;
    }
    return names;
}

}  // namespace zelto::isf
