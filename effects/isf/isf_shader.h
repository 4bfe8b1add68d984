// One ISF shader made ready for the effect: its document, its translated GLSL, its host
// parameters and its compiled pass sizes. Read-only once made, so every instance shares one.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pass_core/texture_units.h"
#include "isf/document.h"
#include "isf/error.h"
#include "isf/host_parameters.h"
#include "isf/pass_size.h"
#include "isf/reader.h"
#include "isf/translate.h"

namespace zelto {

// Images a shader may read in all: the texture units a GL 4.1 context has (80) past the
// framework's. How many one program may sample at once depends on the GPU (at least 16): the
// effect checks it when an instance is made (IsfEffect::InitGLResources).
constexpr int kIsfMaxImages = 80 - units::kEffectImagesFirst;
// The samplers the framework's main program (the last pass) uses besides the shader's images.
constexpr int kIsfMainProgramFields = units::kMainProgramFields;

struct IsfShader {
    isf::Document document;
    isf::Translation translation;
    std::vector<isf::HostParameter> parameters;
    isf::PassSizer sizer;
    // What the framework composes for the last pass: the translated text with its entry point
    // renamed, then the ISF entry (isf_entry.glsl).
    std::string effectSource;

    // False for a shader made by FromHeader: its IMPORTED images are not decoded nor its pass
    // sizes compiled, so an effect made from it answers parameter queries but does not draw.
    bool readyToDraw = false;

    // Parses, translates, decodes the IMPORTED images and compiles the pass sizes; null and the
    // reason when the shader cannot work. The same steps as the ISF host plugin's, in one go:
    // ParseDocumentHeader, FromHeader, ReadyToDraw.
    static std::shared_ptr<const IsfShader> FromBundle(const isf::ShaderBundle& bundle, isf::Error& error);

    // The steps the ISF host plugin takes one at a time, as the host's requests need them. An
    // effect composes its main program from the translated text when it is made, so even the
    // parameter prototype needs FromHeader; only instances need ReadyToDraw.
    //   FromHeader: translates a document read by ParseDocumentHeader.
    //   ReadyToDraw: a copy of such a shader with its IMPORTED images decoded from `bundle` (the
    //   one its document was read from) and its pass sizes compiled.
    static std::shared_ptr<const IsfShader> FromHeader(isf::Document document, isf::Error& error);
    static std::shared_ptr<const IsfShader> ReadyToDraw(const IsfShader& translated, const isf::ShaderBundle& bundle,
                                                        isf::Error& error);

    int LastPass() const { return static_cast<int>(document.passes.size()) - 1; }
};

// Every name the program the framework composes around a shader declares (its uniforms,
// helpers and macros), which the shader's own names must not meet.
const std::set<std::string>& FrameworkProgramNames();

}  // namespace zelto
