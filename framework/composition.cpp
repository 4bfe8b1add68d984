/*
 * Assembles fragment texts from an effect's GLSL by string edits. The effect's first main is
 * renamed, and the framework's declarations and library are placed before it. The framework's
 * entry point or wrapper then supplies the program's one main. Parts passed through
 * RewriteSafeBuiltins are rewritten, while the define header and GuardedBuiltinsText stay ahead of
 * them unchanged.
 */
#include "framework/composition.h"

#include "framework/safe_builtins.h"
#include "shaders_glsl.h"

namespace zelto {
namespace {

constexpr std::string_view kEffectMain = "void main()";

std::string Text(const char* data, std::size_t size) { return std::string(data, size); }

// Replaces the first occurrence of `from` (when there is one) by `to`.
void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
    const std::size_t position = text.find(from);
    if (position != std::string::npos) text.replace(position, from.size(), to);
}

// Replaces every occurrence, resuming just after each replacement.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t position = text.find(from);
    while (position != std::string::npos) {
        text.replace(position, from.size(), to);
        // Searching again from after the inserted text stops a replacement that contains `from`
        // from being replaced a second time; "i_uv, i_uv" becomes "fxUV, fxUV".
        position = text.find(from, position + to.size());
    }
}

// The pre-pass and state variants differ only in their define and their entry point.
std::string ComposeMemoryPassText(std::string_view effectSource, std::string_view define,
                                  const std::string& entryPoint) {
    std::string source(effectSource);
    // Renamed so that the entry point appended after it is the only main; the effect source here
    // keeps its i_uv, since RedirectEffectSource is not applied to it.
    ReplaceFirst(source, kEffectMain, "void fxUnusedMainZelto()");
    const std::string header = std::string(define) + "\n" +
                               Text(glsl::kMemoryPassDeclarations, glsl::kMemoryPassDeclarationsSize);
    return header + GuardedBuiltinsText() +
           RewriteSafeBuiltins(CommonLibraryText() + source + entryPoint);
}

}  // namespace

std::string SwitchBlock(const CompositionSwitches& switches) {
    std::string block;
    // Each switch becomes 1 or 0 so that a shader can test it with #if; make3D true gives the line
    // "#define FX_MAKE_3D 1".
    block += "#define FX_GENERIC_INERTIA ";
    block += switches.genericInertia ? "1" : "0";
    block += "\n#define FX_MAKE_3D ";
    block += switches.make3D ? "1" : "0";
    block += "\n#define FX_MOTION_REVEAL ";
    block += switches.motionReveal ? "1" : "0";
    block += "\n#define FX_BRAND ";
    block += switches.brandEnabled ? "1" : "0";
    block += "\n";
    block += Text(glsl::kMainDeclarations, glsl::kMainDeclarationsSize);
    return block;
}

std::string CommonLibraryText() {
    return Text(glsl::kZeltofxCommon, glsl::kZeltofxCommonSize) +
           Text(glsl::kVolume3d, glsl::kVolume3dSize) + Text(glsl::kBrandKit, glsl::kBrandKitSize);
}

std::string RedirectEffectSource(std::string_view effectSource) {
    std::string source(effectSource);
    // Only the first match is renamed, so a second "void main()" in the source stays as it is.
    ReplaceFirst(source, kEffectMain, "void fxMainZelto()");
    ReplaceAll(source, "i_uv", "fxUV");
    return source;
}

std::string ComposeMainText(std::string_view effectSource, const CompositionSwitches& switches,
                            EffectBuiltins builtins) {
    const std::string wrapper = Text(glsl::kWrapperMain, glsl::kWrapperMainSize);
    const std::string head = SwitchBlock(switches) + GuardedBuiltinsText();
    // With built-ins as written, the library and the wrapper are rewritten separately, and the
    // redirected effect source sits between them untouched.
    if (builtins == EffectBuiltins::kAsWritten) {
        return head + RewriteSafeBuiltins(CommonLibraryText()) + RedirectEffectSource(effectSource) +
               RewriteSafeBuiltins(wrapper);
    }
    return head + RewriteSafeBuiltins(CommonLibraryText() + RedirectEffectSource(effectSource) + wrapper);
}

std::string ComposePreText(std::string_view effectSource) {
    return ComposeMemoryPassText(effectSource, "#define FX_PRE 1",
                                 Text(glsl::kPreEntry, glsl::kPreEntrySize));
}

std::string ComposeStateText(std::string_view effectSource) {
    return ComposeMemoryPassText(effectSource, "#define FX_STATE 1",
                                 Text(glsl::kStateEntry, glsl::kStateEntrySize));
}

}  // namespace zelto
