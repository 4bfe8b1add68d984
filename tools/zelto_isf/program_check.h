// Compiles and links a translated ISF shader's programs on the CPU (glslang), so a shader that
// would not compile or link in the plugin is refused before a plugin is written.
#pragma once

#include <string>

#include "isf/document.h"
#include "isf/error.h"
#include "isf/translate.h"

namespace zelto::isf_tool {

// The programs the plugin builds from the translation: its SDK header and parameter uniforms
// before the fragment text, the translation's vertex shader or the SDK's. On failure `error`
// holds the first compiler or linker message, at the user's own file and line when it is there.
// The complete vertex and fragment texts the check compiles.
std::string CheckedFragmentText(const isf::Document& document, const isf::Translation& translation);
std::string CheckedVertexText(const isf::Translation& translation);

bool CheckPrograms(const isf::Document& document, const isf::Translation& translation, isf::Error& error);

}  // namespace zelto::isf_tool
