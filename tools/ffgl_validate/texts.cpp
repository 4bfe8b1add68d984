/*
 * Formats the values that validator messages show: function codes with a readable name from a
 * fixed table, hexadecimal numbers, %g numbers, milliseconds, percentages, floats with NaN and
 * infinities spelled out, and arguments quoted for a POSIX shell. Number formatting goes through
 * one fixed-size snprintf buffer.
 */
#include "tools/ffgl_validate/texts.h"

#include <cmath>
#include <cstdio>

#include "sdk/ffgl_abi.h"

namespace ffgl_validate {
namespace {

struct NamedCode {
    ffgl::FunctionCode code;
    const char* name;
};

// Searched linearly by CodeName; when two entries share a code, the first one wins.
constexpr NamedCode kCodeNames[] = {
    {ffgl::kGetInfo, "plugin information"},
    {ffgl::kDeinitialise, "deinitialise"},
    {ffgl::kGetNumParameters, "parameter count"},
    {ffgl::kGetParameterName, "parameter name"},
    {ffgl::kGetParameterDefault, "parameter default"},
    {ffgl::kGetParameterDisplay, "parameter display text"},
    {ffgl::kSetParameter, "set parameter"},
    {ffgl::kGetParameter, "get parameter"},
    {ffgl::kGetPluginCaps, "capability"},
    {ffgl::kGetExtendedInfo, "extended information"},
    {ffgl::kGetParameterType, "parameter type"},
    {ffgl::kGetInputStatus, "input status"},
    {ffgl::kProcessOpenGL, "process frame"},
    {ffgl::kInstantiateGL, "instantiate"},
    {ffgl::kDeinstantiateGL, "deinstantiate"},
    {ffgl::kSetTime, "set time"},
    {ffgl::kConnect, "connect"},
    {ffgl::kDisconnect, "disconnect"},
    {ffgl::kResize, "resize"},
    {ffgl::kGetNumElements, "element count"},
    {ffgl::kGetParameterUsage, "parameter usage"},
    {ffgl::kGetPluginShortName, "short name"},
    {ffgl::kInitialise, "initialise"},
    {ffgl::kGetElementName, "element name"},
    {ffgl::kGetElementDefault, "element value"},
    {ffgl::kSetElementValue, "set element value"},
    {ffgl::kSetBeatInfo, "beat information"},
    {ffgl::kSetHostInfo, "host information"},
    {ffgl::kSetSampleRate, "sample rate"},
    {ffgl::kGetRange, "parameter range"},
    {ffgl::kGetThumbnail, "thumbnail"},
    {ffgl::kGetNumFileExtensions, "file extension count"},
    {ffgl::kGetFileExtension, "file extension"},
    {ffgl::kGetParameterVisibility, "parameter visibility"},
    {ffgl::kGetParameterEvents, "parameter events"},
    {ffgl::kGetNumElementSeparators, "option separator count"},
    {ffgl::kGetElementSeparator, "option separator"},
    {ffgl::kEnablePluginCap, "enable capability"},
    {ffgl::kGetParameterGroup, "parameter group"},
    {ffgl::kGetParameterDisplayName, "parameter display name"},
};

// A code missing from the table is still printed, as "code N (unknown code)".
const char* CodeName(std::uint32_t code) {
    for (const NamedCode& entry : kCodeNames) {
        if (entry.code == code) return entry.name;
    }
    return "unknown code";
}

// The 32-byte buffer bounds the output: snprintf truncates longer text and always terminates it,
// so a huge value under "%.1f ms" is cut short rather than overflowing.
std::string Printed(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string CodeText(std::uint32_t code) {
    return "code " + std::to_string(code) + " (" + CodeName(code) + ")";
}

std::string Hex(std::uint64_t value) {
    char text[32];
    // The cast matches %llX on every platform; digits are uppercase with no padding, so 255 gives
    // "0xFF".
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Formatted(double value) { return Printed("%g", value); }
std::string Milliseconds(double seconds) { return Printed("%.1f ms", seconds * 1000.0); }
// The share is a fraction, and %% prints a literal percent sign: 0.125 gives "12.5%".
std::string Percent(double share) { return Printed("%.1f%%", share * 100.0); }

std::string FloatText(double value) {
    // %g spells non-finite values as the C library chooses ("nan", "inf"), so they are written out
    // here to keep messages uniform.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    return Formatted(value);
}

std::string ShellQuoted(const std::string& argument) {
    // Plain means non-empty and made only of these characters; an empty argument is quoted as ''
    // so the shell still sees one argument.
    const bool plain = !argument.empty() && argument.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                       "0123456789_-+=./:,@%") == std::string::npos;
    if (plain) return argument;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace ffgl_validate
