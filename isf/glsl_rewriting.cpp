#include "isf/glsl_rewriting.h"

#include <cctype>

namespace zelto::isf {

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string WithoutCommentsAndVersion(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    std::size_t i = 0;
    while (i < source.size()) {
        if (source.compare(i, 2, "//") == 0) {
            while (i < source.size() && source[i] != '\n') {
                out += ' ';
                ++i;
            }
        } else if (source.compare(i, 2, "/*") == 0) {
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
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string ReplaceWord(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsIdentifierStart(text[i]) && (i == 0 || !IsIdentifierChar(text[i - 1]))) {
            std::size_t end = i;
            while (end < text.size() && IsIdentifierChar(text[end])) ++end;
            const std::string_view word = text.substr(i, end - i);
            out += word == from ? to : word;
            i = end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool ContainsWord(std::string_view text, std::string_view word) {
    std::size_t position = text.find(word);
    while (position != std::string_view::npos) {
        const bool startsWord = position == 0 || !IsIdentifierChar(text[position - 1]);
        const std::size_t end = position + word.size();
        const bool endsWord = end >= text.size() || !IsIdentifierChar(text[end]);
        if (startsWord && endsWord) return true;
        position = text.find(word, position + 1);
    }
    return false;
}

}  // namespace zelto::isf
