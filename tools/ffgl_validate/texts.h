// The texts of the validator's messages: requests named by their function code, numbers as
// hexadecimal, times and shares.
#pragma once

#include <cstdint>
#include <string>

namespace ffgl_validate {

std::string CodeText(std::uint32_t code);  // "code 17 (process frame)"
std::string Hex(std::uint64_t value);      // "0xFFFFFFFF"
std::string Formatted(double value);       // "%g": "1e+07", "nan"
std::string Milliseconds(double seconds);  // "12.3 ms"
std::string Percent(double share);         // 0.125: "12.5%"
std::string FloatText(double value);       // "NaN", "+Inf", "-Inf", or "%g"
// One argument as a POSIX shell reads it back: as it is when it is plain, in single quotes else.
std::string ShellQuoted(const std::string& argument);

}  // namespace ffgl_validate
