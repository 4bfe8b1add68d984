// One ISF shader made ready for the effect: its document, its translated GLSL, its host
// parameters and its compiled pass sizes. Read-only once made, so the parameter prototype and
// every instance share one.
#pragma once

#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/texture_units.h"
#include "isf/document.h"
#include "isf/error.h"
#include "isf/host_parameters.h"
#include "isf/pass_size.h"
#include "isf/reader.h"
#include "isf/translate.h"

namespace zelto {

// Images a shader may read: the texture units OpenGL 4.1 guarantees a fragment shader (16) less
// those the framework's main program keeps for itself (the input and five analysis fields).
constexpr int kIsfMaxImages = static_cast<int>(std::size(units::kEffectImages));

struct IsfShader {
    isf::Document document;
    isf::Translation translation;
    std::vector<isf::HostParameter> parameters;
    isf::PassSizer sizer;
    // What the framework composes for the last pass: the translated text with its entry point
    // renamed, then the ISF entry (isf_entry.glsl).
    std::string effectSource;

    // Parses, translates and compiles the pass sizes; null and the reason when the shader
    // cannot work.
    static std::shared_ptr<const IsfShader> FromBundle(const isf::ShaderBundle& bundle, isf::Error& error);

    int LastPass() const { return static_cast<int>(document.passes.size()) - 1; }
};

// Every name the program the framework composes around a shader declares (its uniforms,
// helpers and macros), which the shader's own names must not meet.
const std::set<std::string>& FrameworkProgramNames();

}  // namespace zelto
