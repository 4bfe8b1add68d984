/*
 * Text helpers for the translation. Comment and #version removal keeps every byte offset and line
 * number, and there is plain and whole-word text search. The lexer's tokens are views into the
 * text it is given, so that text must outlive them.
 */
#include "isf/glsl_rewriting.h"

#include <cctype>

namespace zelto::isf {

// Casting to unsigned char keeps bytes above 127 from reaching <cctype> as negative values.
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string WithoutCommentsAndVersion(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    std::size_t i = 0;
    while (i < source.size()) {
        // The line break ending a // comment is left for the else branch to copy, so the line
        // count is unchanged.
        if (source.compare(i, 2, "//") == 0) {
            while (i < source.size() && source[i] != '\n') {
                out += ' ';
                ++i;
            }
        } else if (source.compare(i, 2, "/*") == 0) {
            // Each marker becomes two spaces and every character in between becomes one space or
            // its own line break, so the output has the source's length. An unclosed comment runs
            // to the end of the text.
            out += "  ";
            i += 2;
            while (i < source.size() && source.compare(i, 2, "*/") != 0) {
                out += source[i] == '\n' ? '\n' : ' ';
                ++i;
            }
            if (i < source.size()) {
                out += "  ";
                i += 2;
            }
        } else {
            out += source[i++];
        }
    }
    // Blank "#version" lines: the composed program has its own.
    std::size_t lineStart = 0;
    // This second pass runs over the comment-free text, so a commented-out #version is never
    // considered. A line whose first non-blank is "#", then optional blanks, then "version" is
    // overwritten with spaces up to its line break.
    while (lineStart < out.size()) {
        std::size_t lineEnd = out.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = out.size();
        const std::size_t first = out.find_first_not_of(" \t\r", lineStart);
        if (first != std::string::npos && first < lineEnd && out.compare(first, 1, "#") == 0) {
            const std::size_t word = out.find_first_not_of(" \t", first + 1);
            if (word != std::string::npos && word < lineEnd && out.compare(word, 7, "version") == 0) {
                for (std::size_t k = lineStart; k < lineEnd; ++k) out[k] = ' ';
            }
        }
        lineStart = lineEnd + 1;
    }
    return out;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement containing `from` is not
    // replaced again: "a" to "aa" in "aa" gives "aaaa".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool ContainsWord(std::string_view text, std::string_view word) {
    std::size_t position = text.find(word);
    while (position != std::string_view::npos) {
        const bool startsWord = position == 0 || !IsIdentifierChar(text[position - 1]);
        const std::size_t end = position + word.size();
        const bool endsWord = end >= text.size() || !IsIdentifierChar(text[end]);
        if (startsWord && endsWord) return true;
        // A match inside a longer identifier, as "sample" in "resample", is skipped, and the
        // search restarts one character later.
        position = text.find(word, position + 1);
    }
    return false;
}

std::vector<GlslToken> LexGlsl(std::string_view text) {
    std::vector<GlslToken> tokens;
    bool inDirective = false;
    bool lineStart = true;  // only white space since the last line break
    std::string_view directive;
    bool expectDirectiveName = false;
    std::size_t i = 0;
    while (i < text.size()) {
        GlslToken token;
        const std::size_t start = i;
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            token.kind = GlslToken::Kind::Space;
            bool endsDirective = false;
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
                if (text[i] == '\n') {
                    std::size_t before = i;
                    while (before > 0 && text[before - 1] == '\r') --before;
                    const bool continued = before > 0 && text[before - 1] == '\\';
                    if (!continued) endsDirective = true;
                }
                ++i;
            }
            token.text = text.substr(start, i - start);
            token.inDirective = inDirective;
            token.directive = directive;
            tokens.push_back(token);
            // The space run holding the ending line break is still tagged as part of the
            // directive; the state resets after it.
            if (endsDirective) {
                inDirective = false;
                directive = {};
                lineStart = true;
            }
            continue;
        }
        if (IsIdentifierStart(c)) {
            token.kind = GlslToken::Kind::Identifier;
            while (i < text.size() && IsIdentifierChar(text[i])) ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            token.kind = GlslToken::Kind::Number;
            while (i < text.size()) {
                const char d = text[i];
                // A sign continues a number only right after e or E and not in a hex literal. So
                // "2.5e-3" is one token, while "0x1E-3" lexes as "0x1E", "-", "3".
                const bool exponentSign = (d == '+' || d == '-') && (text[i - 1] == 'e' || text[i - 1] == 'E') &&
                                          text.substr(start, 2) != "0x" && text.substr(start, 2) != "0X";
                if (!(IsIdentifierChar(d) || d == '.' || exponentSign)) break;
                ++i;
            }
        } else {
            token.kind = GlslToken::Kind::Symbol;
            ++i;
            // A "#" starts a directive only when nothing but white space precedes it on its line;
            // every other token clears lineStart.
            if (c == '#' && lineStart) {
                inDirective = true;
                expectDirectiveName = true;
            }
        }
        token.text = text.substr(start, i - start);
        if (expectDirectiveName && token.kind == GlslToken::Kind::Identifier) {
            directive = token.text;
            expectDirectiveName = false;
        }
        token.inDirective = inDirective;
        token.directive = directive;
        tokens.push_back(token);
        lineStart = false;
    }
    return tokens;
}

}  // namespace zelto::isf
