/*
 * Maps the document's enums to their ISF names and looks up an input by its name.
 */
#include "isf/document.h"

namespace zelto::isf {

const char* InputTypeName(InputType type) {
    switch (type) {
        case InputType::Event: return "event";
        case InputType::Bool: return "bool";
        case InputType::Long: return "long";
        case InputType::Float: return "float";
        case InputType::Point2D: return "point2D";
        case InputType::Color: return "color";
        case InputType::Image: return "image";
        case InputType::Audio: return "audio";
        case InputType::AudioFFT: return "audioFFT";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

const char* ShaderKindName(ShaderKind kind) {
    switch (kind) {
        case ShaderKind::Filter: return "filter";
        case ShaderKind::Transition: return "transition";
        case ShaderKind::Generator: return "generator";
    }
    return "unknown";
}

int FindInput(const Document& document, const std::string& name) {
    for (std::size_t i = 0; i < document.inputs.size(); ++i) {
        if (document.inputs[i].name == name) return static_cast<int>(i);
    }
    // With duplicate names the first one in header order wins; an empty input list also gives -1.
    return -1;
}

}  // namespace zelto::isf
