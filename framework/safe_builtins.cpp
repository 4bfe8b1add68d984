/*
 * Rewrites shader text rule by rule in table order: each rule scans the whole text for one
 * built-in name and swaps it for its fx name only where the name starts a word and a "(" follows
 * after blanks or tabs. The guarded definitions come from an embedded text that is returned
 * unchanged.
 */
#include "framework/safe_builtins.h"

#include <cctype>

#include "shaders_glsl.h"

namespace zelto {
namespace {

struct Rule {
    std::string_view builtin;
    std::string_view replacement;
};

constexpr Rule kRules[] = {
    {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},               {"atan", "fxAtan"},           {"log2", "fxLog2"},
    {"log", "fxLog"},
};

bool ContinuesWord(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_';
}

void ApplyRule(std::string& text, const Rule& rule) {
    std::size_t position = text.find(rule.builtin);
    while (position != std::string::npos) {
        // A letter, digit, "_" or "." just before the name means another identifier or a member
        // access, so mypow( and v.sqrt( stay as they are.
        const bool wordStart = position == 0 || !ContinuesWord(text[position - 1]);
        if (wordStart) {
            std::size_t next = position + rule.builtin.size();
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
            if (next < text.size() && text[next] == '(') {
                text.replace(position, rule.builtin.size(), rule.replacement);
                // The search resumes past the inserted name, so "pow (x)" becomes "fxPow (x)". The
                // capitalised fx names cannot match a later lowercase rule.
                position += rule.replacement.size() - 1;  // the last inserted character
            }
        }
        position = text.find(rule.builtin, position + 1);
    }
}

}  // namespace

std::string RewriteSafeBuiltins(std::string_view source) {
    std::string text(source);
    for (const Rule& rule : kRules) ApplyRule(text, rule);
    return text;
}

std::string GuardedBuiltinsText() {
    return std::string(glsl::kGuardedBuiltins, glsl::kGuardedBuiltinsSize);
}

}  // namespace zelto
