// Text-level GLSL helpers for the translation (internal to isf/).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelto::isf {

// Comments become spaces (their line breaks stay, so lines keep their numbers), and #version
// lines become empty lines.
std::string WithoutCommentsAndVersion(std::string_view source);

bool IsIdentifierStart(char c);
bool IsIdentifierChar(char c);

// Replaces every occurrence of `from` (template placeholders).
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Replaces every whole word `from` by `to`.
std::string ReplaceWord(std::string_view text, std::string_view from, std::string_view to);

// True when `word` occurs as a whole word.
bool ContainsWord(std::string_view text, std::string_view word);

}  // namespace zelto::isf
