// A GL driver's or glslang's message about a translated shader, in the author's terms.
#pragma once

#include <string>
#include <string_view>

#include "isf/document.h"

namespace zelto::isf {

// Positions "S:L" ("1:12(5)", "ERROR: 1:12:") and "S(L)" of the shader's own text become
// "Bright.fs:12" (source 1) or "Bright.vs:12" (source 2), of the translation's text after it
// "translation:12". A driver that reports source 0 for every position (Mesa) is read by the
// line: below kTranslationLine it is the user's, in the stage the log is about (the SDK's
// "Vertex Shader error:" or "Fragment Shader error:" before it). Renamed identifiers lose the
// translation's prefix; warnings and empty lines go.
std::string InAuthorsTerms(std::string_view log, const Document& document);

}  // namespace zelto::isf
