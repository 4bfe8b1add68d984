// Sections: image bindings, refusals, the shader's names, rewriting the user's code,
// assembling the fragment and vertex texts.
#include "isf/translate.h"

#include <map>

#include "isf/glsl_names.h"
#include "isf/glsl_rewriting.h"
#include "isf_glsl.h"

namespace zelto::isf {
namespace {

using Kind = GlslToken::Kind;

std::string Embedded(const char* data, std::size_t size) { return std::string(data, size); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// ---------------------------------------------------------------- image bindings
ImageBinding HostInputBinding(const std::string& name, int index) {
    ImageBinding binding;
    binding.isfName = name;
    binding.source = ImageSource::HostInput;
    binding.index = index;
    binding.samplerUniform = "isfImage_" + name;
    return binding;
}

ImageBinding OwnBinding(const std::string& name, ImageSource source, int index) {
    ImageBinding binding;
    binding.isfName = name;
    binding.source = source;
    binding.index = index;
    binding.samplerUniform = "isfImage_" + name;
    return binding;
}

bool IsKindsOwnImage(const Document& document, const std::string& name) {
    if (document.kind == ShaderKind::Filter) return name == "inputImage";
    if (document.kind == ShaderKind::Transition) return name == "startImage" || name == "endImage";
    return false;
}

std::vector<ImageBinding> ImageBindings(const Document& document) {
    std::vector<ImageBinding> bindings;
    if (document.kind == ShaderKind::Filter) bindings.push_back(HostInputBinding("inputImage", 0));
    if (document.kind == ShaderKind::Transition) {
        bindings.push_back(HostInputBinding("startImage", 0));
        bindings.push_back(HostInputBinding("endImage", 1));
    }
    // Every further image input is one more video input of the plugin.
    for (const Input& input : document.inputs) {
        if (input.type == InputType::Image && !IsKindsOwnImage(document, input.name))
            bindings.push_back(HostInputBinding(input.name, static_cast<int>(bindings.size())));
    }
    for (std::size_t i = 0; i < document.passes.size(); ++i) {
        const std::string& target = document.passes[i].target;
        bool known = target.empty();
        for (const ImageBinding& binding : bindings) known = known || binding.isfName == target;
        if (!known) bindings.push_back(OwnBinding(target, ImageSource::PassTarget, static_cast<int>(i)));
    }
    for (std::size_t i = 0; i < document.imported.size(); ++i) {
        bindings.push_back(OwnBinding(document.imported[i].name, ImageSource::Imported, static_cast<int>(i)));
    }
    for (std::size_t i = 0; i < document.inputs.size(); ++i) {
        if (document.inputs[i].type == InputType::AudioFFT)
            bindings.push_back(OwnBinding(document.inputs[i].name, ImageSource::AudioFFT, static_cast<int>(i)));
    }
    for (ImageBinding& binding : bindings) {
        binding.sizeUniform = "isfSize_" + binding.isfName;
        binding.maxUVUniform = "isfMaxUV_" + binding.isfName;
    }
    return bindings;
}

int HostInputCount(const std::vector<ImageBinding>& images) {
    int count = 0;
    for (const ImageBinding& image : images) count += image.source == ImageSource::HostInput ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------- refusals
bool RefuseUnsupportedInputs(const Document& document, Error& error) {
    for (const Input& input : document.inputs) {
        if (input.type == InputType::Audio) {
            error.message = "input \"" + input.name +
                            "\" is of type audio: audio waveform inputs are not supported (FFGL hosts offer "
                            "audio as FFT buffers only)";
            return false;
        }
    }
    if (document.kind == ShaderKind::Transition) {
        const int progress = FindInput(document, "progress");
        if (progress < 0 || document.inputs[static_cast<std::size_t>(progress)].type != InputType::Float) {
            error.message = "a transition (startImage, endImage) needs a float input named \"progress\"";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the shader's names
// Names of ISF that the translation defines for the shader and never renames.
bool IsIsfName(std::string_view word) { return word == "isf_FragNormCoord" || word == "isf_vertShaderInit"; }

// The global names of the translation's own texts, which the shader's names must not meet.
const std::set<std::string>& TranslationNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const std::string& text :
             {Embedded(glsl::kIsfBuiltins, glsl::kIsfBuiltinsSize),
              Embedded(glsl::kIsfUndefinedBuiltins, glsl::kIsfUndefinedBuiltinsSize),
              Embedded(glsl::kIsfImage, glsl::kIsfImageSize),
              Embedded(glsl::kIsfFragmentGlobals, glsl::kIsfFragmentGlobalsSize),
              Embedded(glsl::kIsfVertexHeader, glsl::kIsfVertexHeaderSize),
              Embedded(glsl::kIsfVertexGlobals, glsl::kIsfVertexGlobalsSize)})
            all.merge(GlobalNames(text));
        return all;
    }();
    return names;
}

// What the shader's identifiers become. One object serves the .fs and the .vs, so a name
// shared by both stages (a varying) is renamed alike in both.
class ShaderNames {
public:
    ShaderNames(const Document& document, const std::set<std::string>& hostNames,
                const std::vector<ImageBinding>& images)
        : hostNames_(hostNames), images_(images) {
        for (const std::string_view text : {std::string_view(document.fragmentSource),
                                            std::string_view(document.vertexSource)})
            FindOwnBuiltins(WithoutCommentsAndVersion(text));
        // An input named like a built-in function is a uniform that hides the function.
        for (const Input& input : document.inputs)
            if (IsBuiltinFunction(input.name)) ownBuiltins_.insert(input.name);
    }

    // The name an identifier of the shader's text gets where it names a variable, a function,
    // a type or a macro.
    std::string UserName(std::string_view word) const {
        const std::string name(word);
        if (IsIsfName(word)) return name;
        const bool renamed = ownBuiltins_.count(name) != 0 || IsTakenIn410(word) || hostNames_.count(name) != 0 ||
                             TranslationNames().count(name) != 0 || StartsWith(word, "isf") ||
                             StartsWith(word, "ISF_");
        return renamed ? kRenamedPrefix + name : name;
    }

    // The name a field or struct member gets (after ".", or declared in a struct): only words
    // 4.10 took need a new one; a swizzle keeps its letters.
    static std::string MemberName(std::string_view word) {
        return IsTakenIn410(word) ? kRenamedPrefix + std::string(word) : std::string(word);
    }

    // What an identifier in an ordinary position becomes in the translated text. `call`: it is
    // followed by "(" (or stands in a macro's text, which may be a call when expanded).
    std::string Translated(std::string_view word, bool vertex, bool call) const {
        const std::string name(word);
        if (ownBuiltins_.count(name) != 0) return UserName(word);
        static const std::map<std::string_view, std::string_view> kIsf = {
            {"main", "isfMain"},
            {"TIME", "isfTime"},
            {"TIMEDELTA", "isfTimeDelta"},
            {"FRAMEINDEX", "isfFrameIndex"},
            {"DATE", "isfDate"},
            {"RENDERSIZE", "isfRenderSize"},
            {"PASSINDEX", "isfPassIndex"},
            {"vv_FragNormCoord", "isf_FragNormCoord"},
            {"vv_vertShaderInit", "isf_vertShaderInit"},
        };
        // GLSL 1.x texture functions, and the built-ins whose undefined cases are pinned
        // (isf_undefined_builtins.glsl).
        static const std::map<std::string_view, std::string_view> kCalls = {
            {"texture2D", "texture"},
            {"texture2DRect", "texture"},
            {"textureCube", "texture"},
            {"texture2DProj", "textureProj"},
            {"texture2DLod", "textureLod"},
            {"texture2DLodEXT", "textureLod"},
            {"texture2DGradEXT", "textureGrad"},
            {"pow", "isfPow"},
            {"smoothstep", "isfSmoothstep"},
            {"atan", "isfAtan"},
            {"log", "isfLog"},
            {"log2", "isfLog2"},
            {"sqrt", "isfSqrt"},
            {"inversesqrt", "isfInversesqrt"},
            {"asin", "isfAsin"},
            {"acos", "isfAcos"},
            {"acosh", "isfAcosh"},
            {"atanh", "isfAtanh"},
            {"mod", "isfMod"},
            {"clamp", "isfClamp"},
            {"normalize", "isfNormalize"},
            {"round", "isfRound"},
        };
        static const std::map<std::string_view, std::string_view> kFragment = {
            {"gl_FragColor", "isfFragColor"}, {"gl_FragCoord", "isfFragCoord"}, {"varying", "in"}};
        static const std::map<std::string_view, std::string_view> kVertex = {{"varying", "out"},
                                                                             {"attribute", "in"}};
        const auto& stage = vertex ? kVertex : kFragment;
        if (const auto found = stage.find(word); found != stage.end()) return std::string(found->second);
        if (const auto found = kIsf.find(word); found != kIsf.end()) return std::string(found->second);
        if (IsBuiltinFunction(word)) {
            if (!call) {
                // A local variable or parameter named like a built-in function: legal in its own
                // scope, where a call of the built-in (ours included) would then fail.
                return kRenamedPrefix + name;
            }
            if (const auto found = kCalls.find(word); found != kCalls.end()) return std::string(found->second);
            return name;
        }
        if (const ImageBinding* image = FindImage(word)) return image->samplerUniform;
        if (std::string image = ImageVariable(word); !image.empty()) return image;
        return UserName(word);
    }

    const ImageBinding* FindImage(std::string_view name) const {
        for (const ImageBinding& binding : images_)
            if (binding.isfName == name) return &binding;
        return nullptr;
    }

private:
    // Built-in functions the shader defines for itself at global scope (a function, a variable
    // or a macro of that name): GLSL 1.x lets the shader's own hide the built-in, 4.10 does not.
    // A local variable or parameter of such a name hides the built-in only in its own scope
    // (Translated renames it there).
    void FindOwnBuiltins(const std::string& code) {
        static const std::set<std::string_view> kNotTypes = {"return", "else", "case", "do", "in", "out", "inout",
                                                             "const", "uniform", "define", "undef"};
        const std::vector<GlslToken> tokens = LexGlsl(code);
        const GlslToken* previous = nullptr;
        int depth = 0;  // braces and parentheses outside directives
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const GlslToken& token = tokens[i];
            if (token.kind == Kind::Space) continue;
            if (!token.inDirective && (token.Is("{") || token.Is("("))) ++depth;
            if (!token.inDirective && (token.Is("}") || token.Is(")"))) --depth;
            if (token.kind == Kind::Identifier && IsBuiltinFunction(token.text) && previous != nullptr) {
                const GlslToken* next = Next(tokens, i);
                bool declared = false;
                if (token.inDirective) {
                    declared = token.directive == "define" && previous->text == "define";
                } else if (depth == 0) {
                    const bool afterType = (previous->kind == Kind::Identifier && kNotTypes.count(previous->text) == 0) ||
                                           previous->Is("]");
                    declared = afterType && next != nullptr &&
                               (next->Is("(") || next->Is(";") || next->Is("=") || next->Is(",") || next->Is("["));
                }
                if (declared) ownBuiltins_.emplace(token.text);
            }
            previous = &token;
        }
    }

    static const GlslToken* Next(const std::vector<GlslToken>& tokens, std::size_t i) {
        for (std::size_t k = i + 1; k < tokens.size(); ++k)
            if (tokens[k].kind != Kind::Space) return &tokens[k];
        return nullptr;
    }

    // ISF version 1's image variables: _NAME_imgSize (pixels), _NAME_imgRect (the part of the
    // texture that holds the picture, in texture coordinates) and _NAME_flip (never: textures
    // here are upright).
    std::string ImageVariable(std::string_view word) const {
        for (const ImageBinding& image : images_) {
            const std::string prefix = "_" + image.isfName + "_";
            if (!StartsWith(word, prefix)) continue;
            const std::string_view what = word.substr(prefix.size());
            if (what == "imgSize") return image.sizeUniform;
            if (what == "imgRect") return "vec4(0.0, 0.0, " + image.maxUVUniform + ")";
            if (what == "flip") return "false";
        }
        return {};
    }

    const std::set<std::string>& hostNames_;
    const std::vector<ImageBinding>& images_;
    std::set<std::string> ownBuiltins_;
};

// ---------------------------------------------------------------- rewriting the user's code
struct UserSource {
    std::string_view text;
    std::string fileName;
    int firstLine = 1;
    bool vertex = false;
};

class UserCodeRewriter {
public:
    // `readAwayFromPixel` collects the images the text reads anywhere but at the fragment's own
    // pixel (IMG_PIXEL, IMG_NORM_PIXEL, its sampler named directly, any read in a vertex shader);
    // `sampled` every image it reads.
    UserCodeRewriter(const UserSource& source, const ShaderNames& names, std::set<std::string>& readAwayFromPixel,
                     std::set<std::string>& sampled)
        : source_(source),
          code_(WithoutCommentsAndVersion(source.text)),
          tokens_(LexGlsl(code_)),
          names_(names),
          readAwayFromPixel_(readAwayFromPixel),
          sampled_(sampled) {}

    bool Rewrite(std::string& out, Error& error) {
        int structDepth = 0;     // brace depth inside a struct body, 0 outside
        bool structOpening = false;  // after "struct", before its "{"
        for (position_ = 0; position_ < tokens_.size(); ++position_) {
            const GlslToken& token = tokens_[position_];
            if (token.kind != Kind::Identifier) {
                if (token.Is("{") && (structOpening || structDepth > 0)) ++structDepth, structOpening = false;
                else if (token.Is("}") && structDepth > 0) --structDepth;
                if (!token.inDirective) TrackFunction(token);
                if (token.Is(";") && !token.inDirective && returnOpen_) {
                    out += "))";
                    returnOpen_ = false;
                }
                out += token.text;
                continue;
            }
            if (token.text == "struct") structOpening = true;
            const GlslToken* previous = Previous();
            const GlslToken* next = Next(position_);
            const bool member = (previous != nullptr && previous->Is(".")) ||
                                (structDepth > 0 && next != nullptr && (next->Is(";") || next->Is(",") || next->Is("[")));
            if (IsImageFunction(token.text)) {
                if (!RewriteImageCall(out, error)) return false;
                continue;
            }
            if (!member && names_.FindImage(token.text) != nullptr) {
                readAwayFromPixel_.emplace(token.text);
                sampled_.emplace(token.text);
            }
            const bool call = token.inDirective || (next != nullptr && next->Is("("));
            if (token.text == "return" && !token.inDirective) {
                out += token.text;
                WriteReturnConversion(out);
                continue;
            }
            const std::string translated =
                member ? ShaderNames::MemberName(token.text) : names_.Translated(token.text, source_.vertex, call);
            if (token.inDirective && token.directive == "define" && previous != nullptr && previous->text == "define")
                macros_.push_back(translated);
            out += translated;
        }
        if (!ContainsWord(out, "isfMain")) {
            error = Error{source_.fileName, source_.firstLine,
                          source_.vertex ? "the vertex shader has no main() function" : "the shader has no main() function"};
            return false;
        }
        return true;
    }

    // The macros the shader's text defined, as they are named in the translated text.
    const std::vector<std::string>& Macros() const { return macros_; }

private:
    static bool IsImageFunction(std::string_view word) {
        return word == "IMG_PIXEL" || word == "IMG_NORM_PIXEL" || word == "IMG_THIS_PIXEL" ||
               word == "IMG_THIS_NORM_PIXEL" || word == "IMG_SIZE";
    }

    // The function whose body the rewriting is in, for its return type: a "{" at global scope
    // after ")" opens a function body.
    void TrackFunction(const GlslToken& token) {
        if (token.Is("{")) {
            if (braceDepth_++ == 0) returnType_ = FunctionReturnType();
        } else if (token.Is("}") && braceDepth_ > 0) {
            if (--braceDepth_ == 0) returnType_.clear();
        }
    }

    // The built-in type before NAME in "TYPE NAME ( ... ) {" ending at position_, else empty.
    std::string FunctionReturnType() const {
        static const std::set<std::string_view> kConvertible = {
            "float", "int", "uint", "bool", "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4", "uvec2", "uvec3",
            "uvec4", "bvec2", "bvec3", "bvec4", "mat2", "mat3", "mat4", "mat2x2", "mat2x3", "mat2x4", "mat3x2",
            "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4"};
        std::size_t k = PreviousIndex(position_);
        if (k >= tokens_.size() || !tokens_[k].Is(")")) return {};
        for (int depth = 0; k < tokens_.size(); k = PreviousIndex(k)) {
            if (tokens_[k].Is(")")) ++depth;
            if (tokens_[k].Is("(") && --depth == 0) break;
        }
        const std::size_t name = PreviousIndex(k);
        const std::size_t type = name < tokens_.size() ? PreviousIndex(name) : tokens_.size();
        if (type >= tokens_.size() || tokens_[name].kind != Kind::Identifier) return {};
        return kConvertible.count(tokens_[type].text) != 0 ? std::string(tokens_[type].text) : std::string();
    }

    // After "return" in a function of a built-in type: the value is converted to that type
    // explicitly (GLSL 1.x compilers convert "return 0;" in a float function, 4.10 refuses),
    // closed at the statement's ";". A value of the type already is unchanged.
    void WriteReturnConversion(std::string& out) {
        const GlslToken* next = Next(position_);
        if (returnType_.empty() || next == nullptr || next->Is(";")) return;
        out += " " + returnType_ + "((";
        returnOpen_ = true;
        // The space after "return" goes, unless it holds a line break (lines keep their numbers).
        const std::size_t after = position_ + 1;
        if (after < tokens_.size() && tokens_[after].kind == Kind::Space && tokens_[after].text.find('\n') == std::string_view::npos)
            position_ = after;
    }

    std::size_t PreviousIndex(std::size_t i) const {
        for (std::size_t k = i; k-- > 0;)
            if (tokens_[k].kind != Kind::Space && !tokens_[k].inDirective) return k;
        return tokens_.size();
    }

    const GlslToken* Previous() const {
        for (std::size_t k = position_; k-- > 0;)
            if (tokens_[k].kind != Kind::Space) return &tokens_[k];
        return nullptr;
    }

    const GlslToken* Next(std::size_t i) const {
        for (std::size_t k = i + 1; k < tokens_.size(); ++k)
            if (tokens_[k].kind != Kind::Space) return &tokens_[k];
        return nullptr;
    }

    // The index of the next token that is not white space, or tokens_.size().
    std::size_t NextIndex(std::size_t i) const {
        for (std::size_t k = i + 1; k < tokens_.size(); ++k)
            if (tokens_[k].kind != Kind::Space) return k;
        return tokens_.size();
    }

    int LineAt(std::size_t tokenIndex) const {
        int line = source_.firstLine;
        for (std::size_t k = 0; k < tokenIndex && k < tokens_.size(); ++k)
            for (const char c : tokens_[k].text) line += c == '\n';
        return line;
    }

    bool Fail(std::size_t tokenIndex, std::string message, Error& error) const {
        error = Error{source_.fileName, LineAt(tokenIndex), std::move(message)};
        return false;
    }

    // IMG_PIXEL(image, coord), IMG_NORM_PIXEL(image, coord), IMG_THIS_PIXEL(image),
    // IMG_THIS_NORM_PIXEL(image), IMG_SIZE(image): the image name becomes part of a function or
    // uniform name, so each call reaches its image's own sampler, size and picture part.
    // position_ is at the function name; on success it is at the last token consumed.
    bool RewriteImageCall(std::string& out, Error& error) {
        const std::size_t start = position_;
        const std::string function(tokens_[start].text);
        const bool takesCoordinate = function == "IMG_PIXEL" || function == "IMG_NORM_PIXEL";
        const std::size_t open = NextIndex(start);
        if (open >= tokens_.size() || !tokens_[open].Is("("))
            return Fail(start, function + " is not followed by \"(\"", error);
        const std::size_t nameIndex = NextIndex(open);
        const std::string name = nameIndex < tokens_.size() && tokens_[nameIndex].kind == Kind::Identifier
                                     ? std::string(tokens_[nameIndex].text)
                                     : std::string();
        const ImageBinding* image = names_.FindImage(name);
        if (image == nullptr) {
            return Fail(start,
                        function + ": \"" + name +
                            "\" is not an image of this shader (an image input, a pass TARGET or an IMPORTED image)",
                        error);
        }
        const std::size_t after = NextIndex(nameIndex);
        const char* expected = takesCoordinate ? "," : ")";
        if (after >= tokens_.size() || !tokens_[after].Is(expected))
            return Fail(start, function + "(" + name + ": \"" + expected + "\" expected after the image name", error);
        const std::string& n = image->isfName;
        if (takesCoordinate || source_.vertex) readAwayFromPixel_.insert(n);
        if (function != "IMG_SIZE") sampled_.insert(n);
        if (function == "IMG_PIXEL") out += "isfPixel_" + n + "(";
        if (function == "IMG_NORM_PIXEL") out += "isfNormPixel_" + n + "(";
        if (function == "IMG_THIS_PIXEL" || function == "IMG_THIS_NORM_PIXEL") out += "isfNormPixel_" + n + "(isf_FragNormCoord)";
        if (function == "IMG_SIZE") out += image->sizeUniform;
        // Line breaks inside the call are kept, so later lines keep their numbers.
        for (std::size_t k = start; k < after; ++k)
            for (const char c : tokens_[k].text)
                if (c == '\n') out += '\n';
        position_ = after;
        return true;
    }

    const UserSource source_;
    std::string code_;
    std::vector<GlslToken> tokens_;
    const ShaderNames& names_;
    std::set<std::string>& readAwayFromPixel_;
    std::set<std::string>& sampled_;
    std::size_t position_ = 0;
    std::vector<std::string> macros_;
    int braceDepth_ = 0;        // outside directives
    std::string returnType_;    // of the function whose body this is, when a built-in type
    bool returnOpen_ = false;   // a return's conversion waits for its ";"
};

// ---------------------------------------------------------------- assembling the texts
std::string ImageDeclarations(const std::vector<ImageBinding>& images) {
    std::string text;
    const std::string image = Embedded(glsl::kIsfImage, glsl::kIsfImageSize);
    for (const ImageBinding& binding : images) {
        text += "uniform sampler2D " + binding.samplerUniform + ";\n";
        std::string block = image;
        ReplaceAll(block, "ISF_IMAGE_SAMPLER", binding.samplerUniform);
        ReplaceAll(block, "ISF_IMAGE_AS_READ", binding.readAtPixelOnly
                                                   ? "isfHostPicture_" + binding.isfName + " ? isfStraightTexel(color) : color"
                                                   : "color");
        ReplaceAll(block, "ISF_IMAGE_NAME", binding.isfName);
        text += block;
    }
    return text;
}

const char* UniformType(InputType type) {
    switch (type) {
        case InputType::Bool:
        case InputType::Event: return "bool";
        case InputType::Long: return "int";
        case InputType::Point2D: return "vec2";
        case InputType::Color: return "vec4";
        default: return "float";
    }
}

std::vector<InputUniform> InputUniforms(const Document& document, const ShaderNames& names) {
    std::vector<InputUniform> uniforms;
    for (std::size_t i = 0; i < document.inputs.size(); ++i) {
        const Input& input = document.inputs[i];
        if (input.type == InputType::Image || input.type == InputType::Audio || input.type == InputType::AudioFFT)
            continue;
        uniforms.push_back({names.UserName(input.name), static_cast<int>(i)});
    }
    return uniforms;
}

std::string InputDeclarations(const Document& document, const std::vector<InputUniform>& inputs) {
    std::string text;
    for (const InputUniform& input : inputs) {
        const InputType type = document.inputs[static_cast<std::size_t>(input.inputIndex)].type;
        text += std::string("uniform ") + UniformType(type) + " " + input.name + ";\n";
    }
    return text;
}

std::string LineDirective(int line, int sourceNumber) {
    return "\n#line " + std::to_string(line) + " " + std::to_string(sourceNumber) + "\n";
}

// The shader's macros end with its text, so the text that follows keeps its own meaning.
std::string UndefineMacros(const std::vector<std::string>& macros) {
    std::string text;
    for (const std::string& macro : macros) text += "#undef " + macro + "\n";
    return text;
}

std::string SharedPrelude(const Document& document, const Translation& translation) {
    const std::string reading =
        document.undefinedBuiltins == UndefinedBuiltins::AsReference ? "#define ISF_UNDEFINED_AS_REFERENCE 1\n" : "";
    return Embedded(glsl::kIsfBuiltins, glsl::kIsfBuiltinsSize) + reading +
           Embedded(glsl::kIsfUndefinedBuiltins, glsl::kIsfUndefinedBuiltinsSize) +
           ImageDeclarations(translation.images) + InputDeclarations(document, translation.inputs);
}

std::string VertexText(const Document& document, const Translation& translation, const std::string& userCode,
                       const std::vector<std::string>& macros) {
    std::string text = Embedded(glsl::kIsfVertexHeader, glsl::kIsfVertexHeaderSize);
    text += SharedPrelude(document, translation);
    text += Embedded(glsl::kIsfVertexGlobals, glsl::kIsfVertexGlobalsSize);
    text += Embedded(glsl::kIsfVertexEntry, glsl::kIsfVertexEntrySize);
    text += LineDirective(1, kVertexSourceNumber) + userCode + LineDirective(kTranslationLine, 0) + UndefineMacros(macros);
    text += Embedded(glsl::kIsfVertexMain, glsl::kIsfVertexMainSize);
    return text;
}

}  // namespace

std::optional<Translation> Translate(const Document& document, const std::set<std::string>& hostNames,
                                     Error& error) {
    error = Error{document.fileName, 0, {}};
    if (!RefuseUnsupportedInputs(document, error)) return std::nullopt;
    Translation translation;
    translation.images = ImageBindings(document);
    translation.hostInputs = HostInputCount(translation.images);
    const ShaderNames names(document, hostNames, translation.images);
    translation.inputs = InputUniforms(document, names);

    std::set<std::string> readAwayFromPixel;
    std::set<std::string> sampled;
    std::string fragmentCode;
    UserCodeRewriter fragment({document.fragmentSource, document.fileName, document.fragmentFirstLine, false}, names,
                              readAwayFromPixel, sampled);
    if (!fragment.Rewrite(fragmentCode, error)) return std::nullopt;
    std::string vertexCode;
    UserCodeRewriter vertex({document.vertexSource, document.vertexFileName, 1, true}, names, readAwayFromPixel,
                            sampled);
    if (!document.vertexSource.empty() && !vertex.Rewrite(vertexCode, error)) return std::nullopt;
    for (ImageBinding& image : translation.images) {
        image.readAtPixelOnly = image.source == ImageSource::HostInput && readAwayFromPixel.count(image.isfName) == 0;
        image.sampled = sampled.count(image.isfName) != 0;
        translation.sampledImages += image.sampled ? 1 : 0;
    }

    const std::string customVertex = document.vertexSource.empty() ? "" : "#define ISF_CUSTOM_VERTEX 1\n";
    translation.fragmentSource = customVertex + SharedPrelude(document, translation) +
                                 Embedded(glsl::kIsfFragmentGlobals, glsl::kIsfFragmentGlobalsSize) +
                                 LineDirective(document.fragmentFirstLine, kFragmentSourceNumber) + fragmentCode +
                                 LineDirective(kTranslationLine, 0) + UndefineMacros(fragment.Macros()) +
                                 Embedded(glsl::kIsfFragmentEntry, glsl::kIsfFragmentEntrySize);

    if (!document.vertexSource.empty())
        translation.vertexSource = VertexText(document, translation, vertexCode, vertex.Macros());
    return translation;
}

}  // namespace zelto::isf
