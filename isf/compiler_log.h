// A GL driver's or glslang's message about a translated shader, in the author's terms.
#pragma once

#include <string>
#include <string_view>

#include "isf/document.h"

namespace zelto::isf {

// Positions "S:L" ("1:12(5)", "ERROR: 1:12:") and "S(L)" of the shader's own text become
// "Bright.fs:12" (source 1) or "Bright.vs:12" (source 2), of the translation's own text
// "translation:12"; renamed identifiers lose the translation's prefix. Lines are kept; empty
// lines go.
std::string InAuthorsTerms(std::string_view log, const Document& document);

}  // namespace zelto::isf
