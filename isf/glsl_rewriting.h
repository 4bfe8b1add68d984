// Text-level GLSL helpers for the translation (internal to isf/): comments and #version lines
// taken out, and a lexer that cuts a text into the tokens the translation renames.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto::isf {

// Comments become spaces (their line breaks stay, so lines keep their numbers), and #version
// lines become empty lines.
std::string WithoutCommentsAndVersion(std::string_view source);

bool IsIdentifierStart(char c);
bool IsIdentifierChar(char c);

// Replaces every occurrence of `from` (template placeholders).
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// True when `word` occurs as a whole word.
bool ContainsWord(std::string_view text, std::string_view word);

// One token of a comment-free GLSL text. Concatenating the tokens gives the text back.
struct GlslToken {
    enum class Kind { Identifier, Number, Symbol, Space };
    Kind kind = Kind::Space;
    std::string_view text;
    // Part of a preprocessor line ("#define A B"); `directive` is its name ("define").
    bool inDirective = false;
    std::string_view directive;

    bool Is(std::string_view symbol) const { return kind == Kind::Symbol && text == symbol; }
};

// Identifiers, numbers (1, 2.5e-3, .5, 0x1F, 3u), one-character symbols and runs of white
// space (line breaks included; a backslash-continued directive line counts as one line).
std::vector<GlslToken> LexGlsl(std::string_view text);

}  // namespace zelto::isf
