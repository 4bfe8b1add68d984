// What GLSL itself means by a name, for the translation of ISF shaders (written for GLSL
// 1.10-1.20 and GLSL ES 1.00) into GLSL 4.10 core: the words 4.10 took from shaders of those
// versions, the names of built-in functions, and the global names a text declares.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace zelto::isf {

// A keyword or reserved word of GLSL 4.10 that a GLSL 1.x or ES 1.00 shader may have used as
// an identifier ("sample", "input", "filter", "smooth", "layout", "buffer", ...). Words that
// newer shaders use as keywords themselves ("switch", "uint", "in") are not among them.
bool IsTakenIn410(std::string_view word);

// A built-in function of any GLSL version up to 4.10 ("mix", "texture2D", "texture", "round").
bool IsBuiltinFunction(std::string_view word);

// Every name a GLSL text declares at global scope: functions, variables, uniforms, inputs and
// outputs, structs, and every macro it defines. Declarations inside functions and parameter
// lists are not global and are left out. The text is expected to compile; nothing is checked.
std::set<std::string> GlobalNames(std::string_view text);

}  // namespace zelto::isf
