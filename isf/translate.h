// GLSL translation of an ISF shader into an effect source the framework composes: one
// "void main()" that writes fragColor, reading i_uv and inputTexture, over the SDK header that
// declares "uniform float <name>;" for every host parameter. The same source serves every pass;
// isfPassIndex (PASSINDEX) tells them apart.
//
// What the translation adds (all uniforms below must be set by the effect for every pass):
//   isfRenderSize  vec2  RENDERSIZE: the size of the pass's target in pixels
//   isfCoordScale  vec2  the vertex stage's maxUV: i_uv / isfCoordScale is isf_FragNormCoord
//   isfTime        float TIME (seconds since the instance's first frame)
//   isfTimeDelta   float TIMEDELTA (0 on the first frame)
//   isfFrameIndex  int   FRAMEINDEX (from 0)
//   isfDate        vec4  DATE (year, month 1..12, day 1..31, seconds since midnight)
//   isfPassIndex   int   PASSINDEX
// one uniform of its own GLSL type per input (InputUniform: float, bool, int for a long's
// VALUE, vec2, vec4), and, for every image the shader samples (ImageBinding), a sampler, its
// size in pixels and the part of its texture that holds the picture (as maxUV does for the
// input).
// The shader's text keeps its meaning in GLSL 4.10 and in the program the framework composes
// around it: its identifiers that 4.10 took as words, that name a built-in function it defines
// for itself, or that meet a name of the program around it (hostNames, and the translation's
// own isf... and ISF_... names) are renamed consistently (isfUser_<name>); built-ins keep their
// GLSL meaning, but pow(x, y) of a negative x and a whole y is the signed power, as GPU drivers
// give it when they multiply a constant whole exponent out. The shader's macros are undefined
// after its text.
// Colour: every image is sampled as it is bound: the effect binds straight copies of the host's
// premultiplied pictures (or the picture itself, see readAtPixelOnly); pass targets hold what the shader wrote (straight, unclamped for FLOAT
// targets); the framework's main program (ISF_MAIN_PROGRAM) clamps the last pass's output to
// 0..1 and premultiplies it.
// gl_FragCoord and isf_FragNormCoord are the pixel's centre as the rasteriser gives it
// (i + 0.5, (i + 0.5) / RENDERSIZE); in the framework's main program they follow the
// coordinate the framework displaced (inertia), and equal the centre while it is not.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "isf/document.h"
#include "isf/error.h"
#include "isf/host_parameters.h"

namespace zelto::isf {

struct TranslationUniforms {
    static constexpr const char* kRenderSize = "isfRenderSize";
    static constexpr const char* kCoordScale = "isfCoordScale";
    static constexpr const char* kTime = "isfTime";
    static constexpr const char* kTimeDelta = "isfTimeDelta";
    static constexpr const char* kFrameIndex = "isfFrameIndex";
    static constexpr const char* kDate = "isfDate";
    static constexpr const char* kPassIndex = "isfPassIndex";
};

// The user's text is framed by "#line <file line> <source>" directives, so a compiler's
// "<source>:<line>" names the user's own file and line; the translation's own text is source 0.
constexpr int kFragmentSourceNumber = 1;  // the .fs file
constexpr int kVertexSourceNumber = 2;    // the .vs file
// The translation's text after the user's goes on at this line: some drivers (Mesa) report
// every position as source 0, and only the line then tells the user's text from it.
constexpr int kTranslationLine = 100001;

enum class ImageSource {
    // The plugin's video input `index`: the kind's own first (inputImage; startImage, endImage),
    // then every other image input in the header's order.
    HostInput,
    PassTarget,  // the target of pass `index`
    Imported,    // document.imported[index]
    AudioFFT,    // the FFT buffer of document.inputs[index]: bins wide, one row, linear values
};

struct ImageBinding {
    std::string isfName;  // the name in the shader
    ImageSource source = ImageSource::HostInput;
    int index = 0;
    std::string samplerUniform;  // "isfImage_<isfName>"
    std::string sizeUniform;     // vec2, pixels: "isfSize_<isfName>"
    std::string maxUVUniform;    // vec2, picture part of the texture: "isfMaxUV_<isfName>"
    // A host input the shader reads only at its fragment's own pixel (IMG_THIS_PIXEL,
    // IMG_THIS_NORM_PIXEL). Where each of its pixels is exactly one texel of the picture, the
    // effect may bind the host's premultiplied picture itself, with the bool uniform
    // "isfHostPicture_<isfName>" true, and the read makes the texel straight as the copy would.
    bool readAtPixelOnly = false;
    // The shader's text reads it (an IMG_ function or its name): only such images take a unit.
    bool sampled = false;
};

// The uniform that carries one input, under the name the shader's text reads it by.
struct InputUniform {
    std::string name;
    int inputIndex = 0;  // in document.inputs
};

struct Translation {
    std::string fragmentSource;  // the effect source (see above)
    // A complete "#version 410 core" vertex shader when the shader has a .vs (inputs vPosition
    // at location 0 and vUV at location 1, output i_uv = vUV * maxUV, the parameter uniforms
    // and the uniforms above declared); empty otherwise (the SDK's vertex shader is used).
    std::string vertexSource;
    std::vector<ImageBinding> images;  // every image the shader may sample, host inputs first
    std::vector<InputUniform> inputs;  // bool, event, long, float, point2D and color inputs, in order
    int hostInputs = 0;                // the video inputs the shader reads (HostInput bindings)
    int sampledImages = 0;             // images with `sampled` set: samplers every program of it uses
};

// The prefix of the shader's identifiers that are renamed.
constexpr const char* kRenamedPrefix = "isfUser_";

// Translates the document's GLSL for a program that declares `hostNames` around it. Fails,
// naming the .fs or .vs file and the line in the user's own source, for what cannot be
// translated (unknown image names in IMG_ functions, audio waveform inputs, a missing main ...).
std::optional<Translation> Translate(const Document& document, const std::set<std::string>& hostNames,
                                     Error& error);

}  // namespace zelto::isf
