// The ISF document model: what one shader declares in its JSON header, its GLSL, its optional
// vertex shader and its decoded IMPORTED images. Version-1 files are converted to this model
// (version-2 keys and names) while they are read, so nothing downstream sees version 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::isf {

enum class InputType { Event, Bool, Long, Float, Point2D, Color, Image, Audio, AudioFFT };

// The ISF type name ("float", "point2D", ...).
const char* InputTypeName(InputType type);

struct Input {
    std::string name;
    std::string label;  // LABEL, empty when absent
    InputType type = InputType::Float;
    // MIN, MAX, DEFAULT and IDENTITY as numbers: 1 component for event/bool/long/float, 2 for
    // point2D, 4 for color; empty when the key is absent.
    std::vector<double> minimum;
    std::vector<double> maximum;
    std::vector<double> defaultValue;
    std::vector<double> identity;
    // long: VALUES and LABELS (as many as VALUES; missing labels are the values as text).
    std::vector<int> values;
    std::vector<std::string> labels;
};

struct Pass {
    std::string target;        // TARGET, empty for a pass that renders the output only
    bool persistent = false;   // PERSISTENT (version 1: listed in PERSISTENT_BUFFERS)
    bool floatTarget = false;  // FLOAT
    std::string widthExpression;   // WIDTH, empty = "$WIDTH"
    std::string heightExpression;  // HEIGHT, empty = "$HEIGHT"
};

struct ImportedImage {
    std::string name;      // the sampler name the shader uses
    std::string fileName;  // PATH as written in the header, relative to the shader's folder
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // straight RGBA8, width * height * 4, first row = top
};

// Filter: has an "inputImage" image input. Transition: "startImage", "endImage" images and a
// "progress" float. Generator: no image input.
enum class ShaderKind { Filter, Transition, Generator };

const char* ShaderKindName(ShaderKind kind);  // "filter", "transition", "generator"

// What the built-ins whose result GLSL leaves undefined give (isf_undefined_builtins.glsl):
// one pinned result on every driver, or the reference renderer's reading (for comparisons).
enum class UndefinedBuiltins { Pinned, AsReference };

struct Document {
    std::string fileName;   // the .fs file name without its folder, for messages
    int formatVersion = 2;  // 1 for a file without ISFVSN (or ISFVSN < 2)
    std::string description;
    std::string credit;
    std::vector<std::string> categories;
    ShaderKind kind = ShaderKind::Generator;
    std::vector<Input> inputs;  // in the header's order
    std::vector<Pass> passes;   // at least one
    std::vector<ImportedImage> imported;
    std::string fragmentSource;  // the GLSL after the header comment, as written
    int fragmentFirstLine = 1;   // line of the .fs file on which fragmentSource begins
    std::string vertexFileName;  // the .vs file name, empty when the shader has none
    std::string vertexSource;    // the .vs text, empty when none
    UndefinedBuiltins undefinedBuiltins = UndefinedBuiltins::Pinned;
};

// Index of the input with this name, or -1.
int FindInput(const Document& document, const std::string& name);

}  // namespace zelto::isf
