// Rewrites calls of seven GLSL built-ins whose results are undefined at the edges of their
// domain (pow, sqrt, log, log2, atan, normalize, smoothstep) into calls of the guarded fx
// functions, which give defined results there.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// Applies the rules in order (smoothstep, normalize, sqrt, pow, atan, log2, log), each over
// the whole text. A name counts when it starts a word (not after a letter, digit, "." or "_")
// and is followed, after blanks or tabs only, by "(".
std::string RewriteSafeBuiltins(std::string_view text);

// The guarded fx functions, placed ahead of the rewritten text (and never rewritten).
std::string GuardedBuiltinsText();

}  // namespace zelto
