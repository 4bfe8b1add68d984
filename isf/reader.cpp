// Sections: small JSON readers, inputs, passes (with version-1 PERSISTENT_BUFFERS), imported
// images, classification, files on disk.
#include "isf/reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "isf/header_json.h"
#include "isf/image_decoding.h"

namespace zelto::isf {
namespace {

using nlohmann::json;

// 64 << 20 is 67,108,864 bytes; ReadWholeFile checks the size against it before allocating
// anything, so a larger file fails without being read.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// ---------------------------------------------------------------- small JSON readers
// Numbers may be written as numbers, booleans or numeric strings; anything else is absent.
std::optional<double> NumberOf(const json& value) {
    if (value.is_number()) return value.get<double>();
    // So "DEFAULT": true reads as 1.0 and false as 0.0.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        char* end = nullptr;
        // The string counts only when strtod consumes all of it: "0.5" gives 0.5, while "0.5px"
        // stops at 'p' and "" consumes nothing, so both are absent. "inf" and "nan" pass here;
        // callers that need a finite value check std::isfinite.
        const double number = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && *end == '\0') return number;
    }
    return std::nullopt;
}

// A missing key is false. A string is true only in the four spellings listed, so "yes", "True" or
// "2" are false; any other value goes through NumberOf and is true when nonzero, e.g. 0.5 or true.
bool FlagOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return false;
    if (found->is_string()) {
        const std::string text = found->get<std::string>();
        return text == "true" || text == "TRUE" || text == "YES" || text == "1";
    }
    const auto number = NumberOf(*found);
    return number && *number != 0.0;
}

std::string StringOf(const json& object, const char* key) {
    const auto found = object.find(key);
    // A value of any other JSON type reads as empty, just like a missing key.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A size expression: a string as written, or a number written out.
std::string ExpressionOf(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) return {};
    if (found->is_string()) return found->get<std::string>();
    // Written with the stream's default precision of six significant digits: 512 gives "512", 0.5
    // gives "0.5", 1234567 gives "1.23457e+06".
    if (found->is_number()) {
        std::ostringstream text;
        text << found->get<double>();
        return text.str();
    }
    return {};
}

// The count ComponentsOf is asked for; 0 for an image makes its MIN, MAX, DEFAULT and IDENTITY
// always empty.
std::size_t ComponentCount(InputType type) {
    switch (type) {
        case InputType::Point2D: return 2;
        case InputType::Color: return 4;
        case InputType::Image: return 0;
        default: return 1;  // audio and audioFFT: MAX is their number of samples or bins
    }
}

// A value of `count` components; a single number for a vector type fills every component.
std::vector<double> ComponentsOf(const json& object, const char* key, std::size_t count) {
    const auto found = object.find(key);
    if (found == object.end() || count == 0) return {};
    std::vector<double> components;
    // Every element must be a finite number or the whole value is absent; a longer array is cut to
    // count, a shorter one is absent. For a color, [1,0,0] is absent and [1,0,0,1,5] keeps the
    // first four.
    if (found->is_array()) {
        for (const auto& element : *found) {
            const auto number = NumberOf(element);
            if (!number || !std::isfinite(*number)) return {};
            components.push_back(*number);
        }
        if (components.size() < count) return {};
        components.resize(count);
        return components;
    }
    // A scalar is repeated: a point2D DEFAULT of 0.5 gives {0.5, 0.5}.
    const auto number = NumberOf(*found);
    if (!number || !std::isfinite(*number)) return {};
    return std::vector<double>(count, *number);
}

// ---------------------------------------------------------------- inputs
std::optional<InputType> InputTypeFromName(const std::string& name) {
    static const std::pair<const char*, InputType> kTypes[] = {
        {"event", InputType::Event},     {"bool", InputType::Bool},
        {"long", InputType::Long},       {"float", InputType::Float},
        {"point2D", InputType::Point2D}, {"color", InputType::Color},
        {"image", InputType::Image},     {"audio", InputType::Audio},
        {"audioFFT", InputType::AudioFFT}};
    // Exact, case-sensitive match: "Float" or "point2d" is an unknown TYPE.
    for (const auto& [typeName, type] : kTypes) {
        if (name == typeName) return type;
    }
    return std::nullopt;
}

bool IsGlslIdentifier(const std::string& name) {
    // An empty name or one starting with a digit fails, as does any character other than a letter,
    // digit or '_', so "my-value" and "2x" are refused.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

bool ReadInputs(const json& header, Document& document, Error& error) {
    const auto found = header.find("INPUTS");
    // A missing or null INPUTS means no inputs and is not an error.
    if (found == header.end() || found->is_null()) return true;
    if (!found->is_array()) {
        error.message = "INPUTS must be an array";
        return false;
    }
    std::set<std::string> names;
    for (const auto& entry : *found) {
        Input input;
        // A non-object entry gets an empty name, which the identifier check below refuses.
        input.name = entry.is_object() ? StringOf(entry, "NAME") : std::string();
        if (!IsGlslIdentifier(input.name)) {
            error.message = "an input has no NAME, or a NAME that is not a GLSL identifier (\"" +
                            input.name + "\")";
            return false;
        }
        // The set holds every name seen so far, so the second input with a given name fails.
        if (!names.insert(input.name).second) {
            error.message = "two inputs are named \"" + input.name + "\"";
            return false;
        }
        const std::string typeName = StringOf(entry, "TYPE");
        const auto type = InputTypeFromName(typeName);
        if (!type) {
            error.message = "input \"" + input.name + "\" has an unknown TYPE \"" + typeName + "\"";
            return false;
        }
        input.type = *type;
        input.label = StringOf(entry, "LABEL");
        const std::size_t count = ComponentCount(input.type);
        input.minimum = ComponentsOf(entry, "MIN", count);
        input.maximum = ComponentsOf(entry, "MAX", count);
        input.defaultValue = ComponentsOf(entry, "DEFAULT", count);
        input.identity = ComponentsOf(entry, "IDENTITY", count);
        if (input.type == InputType::Long) {
            const auto values = entry.find("VALUES");
            if (values != entry.end() && values->is_array()) {
                for (const auto& value : *values) {
                    const auto number = NumberOf(value);
                    // The bound of 1e9 keeps the rounded value within int; lround rounds halves
                    // away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
                    if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e9) {
                        error.message = "input \"" + input.name + "\" has a VALUES entry that is not a number";
                        return false;
                    }
                    input.values.push_back(static_cast<int>(std::lround(*number)));
                }
            }
            const auto labels = entry.find("LABELS");
            if (labels != entry.end() && labels->is_array()) {
                for (const auto& label : *labels) {
                    // A label that is not a string is kept as its JSON text, so 3 becomes "3".
                    input.labels.push_back(label.is_string() ? label.get<std::string>() : label.dump());
                }
            }
            // Without VALUES, a long is MIN..MAX (the format's reference host does the same).
            if (input.values.empty() && !input.minimum.empty() && !input.maximum.empty()) {
                const long first = std::lround(input.minimum[0]);
                const long last = std::lround(input.maximum[0]);
                // Inclusive and capped at 1024 values: MIN 0, MAX 3 gives 0,1,2,3; MIN 5, MAX 2
                // gives none and fails below.
                for (long value = first; value <= last && input.values.size() < 1024; ++value) {
                    input.values.push_back(static_cast<int>(value));
                }
            }
            if (input.values.empty()) {
                error.message = "input \"" + input.name + "\" (long) has neither VALUES nor MIN and MAX";
                return false;
            }
            // Labels line up one to one with values: extra labels are dropped and missing or empty
            // ones become the value's number, so VALUES [0,1,2] with LABELS ["a"] gives
            // "a","1","2".
            input.labels.resize(input.values.size());
            for (std::size_t i = 0; i < input.labels.size(); ++i) {
                if (input.labels[i].empty()) input.labels[i] = std::to_string(input.values[i]);
            }
        }
        document.inputs.push_back(std::move(input));
    }
    return true;
}

// ---------------------------------------------------------------- passes
struct PersistentBuffer {
    // The size expressions stay empty when the header gives none.
    bool floatTarget = false;
    std::string width;
    std::string height;
};

// Version 1 listed persistent targets at the top level, as names or as name -> properties.
std::vector<std::pair<std::string, PersistentBuffer>> PersistentBuffers(const json& header) {
    std::vector<std::pair<std::string, PersistentBuffer>> buffers;
    const auto found = header.find("PERSISTENT_BUFFERS");
    // Only the three forms below are read; any other JSON type, such as a number, yields no
    // buffers. Non-string array elements are skipped, and properties that are not an object leave
    // the buffer's defaults.
    if (found == header.end()) return buffers;
    if (found->is_array()) {
        for (const auto& name : *found) {
            if (name.is_string()) buffers.emplace_back(name.get<std::string>(), PersistentBuffer{});
        }
    } else if (found->is_object()) {
        for (const auto& [name, properties] : found->items()) {
            PersistentBuffer buffer;
            if (properties.is_object()) {
                buffer.floatTarget = FlagOf(properties, "FLOAT");
                buffer.width = ExpressionOf(properties, "WIDTH");
                buffer.height = ExpressionOf(properties, "HEIGHT");
            }
            buffers.emplace_back(name, buffer);
        }
    } else if (found->is_string()) {
        buffers.emplace_back(found->get<std::string>(), PersistentBuffer{});
    }
    return buffers;
}

bool ReadPasses(const json& header, Document& document, Error& error) {
    const auto found = header.find("PASSES");
    // A missing or null PASSES is allowed; any other non-array is refused.
    if (found != header.end() && !found->is_null() && !found->is_array()) {
        error.message = "PASSES must be an array";
        return false;
    }
    if (found != header.end() && found->is_array()) {
        for (const auto& entry : *found) {
            if (!entry.is_object()) {
                error.message = "a PASSES entry is not an object";
                return false;
            }
            Pass pass;
            pass.target = StringOf(entry, "TARGET");
            pass.persistent = FlagOf(entry, "PERSISTENT");
            pass.floatTarget = FlagOf(entry, "FLOAT");
            pass.widthExpression = ExpressionOf(entry, "WIDTH");
            pass.heightExpression = ExpressionOf(entry, "HEIGHT");
            // An empty TARGET is allowed.
            if (!pass.target.empty() && !IsGlslIdentifier(pass.target)) {
                error.message = "pass TARGET \"" + pass.target + "\" is not a GLSL identifier";
                return false;
            }
            document.passes.push_back(std::move(pass));
        }
    }
    // Every document ends with at least one pass; without PASSES that is one default Pass with an
    // empty target.
    if (document.passes.empty()) document.passes.emplace_back();
    // Each persistent buffer applies to every pass with its name; a buffer no pass targets is
    // ignored. FLOAT is ORed, and the buffer's size fills only an empty expression: a pass WIDTH
    // "$WIDTH/2" stays, one without WIDTH takes the buffer's.
    for (const auto& [name, buffer] : PersistentBuffers(header)) {
        for (Pass& pass : document.passes) {
            if (pass.target != name) continue;
            pass.persistent = true;
            pass.floatTarget = pass.floatTarget || buffer.floatTarget;
            if (pass.widthExpression.empty()) pass.widthExpression = buffer.width;
            if (pass.heightExpression.empty()) pass.heightExpression = buffer.height;
        }
    }
    // Checked after the merge against document.inputs, so ReadInputs must already have run.
    for (const Pass& pass : document.passes) {
        if (!pass.target.empty() && FindInput(document, pass.target) >= 0) {
            error.message = "pass TARGET \"" + pass.target + "\" has the name of an input: rename one of them";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- imported images
// The bundle's file of that name (the last one, should a bundle hold two), or null.
const BundleFile* BundleFileNamed(const ShaderBundle& bundle, const std::string& name) {
    // Scans the whole list rather than stopping at the first match, which is why the last
    // duplicate wins.
    const BundleFile* file = nullptr;
    for (const BundleFile& candidate : bundle.images) {
        if (candidate.name == name) file = &candidate;
    }
    return file;
}

// The entries are checked and named here; their pixels are decoded later (DecodeImportedImages).
bool ReadImported(const json& header, const ShaderBundle& bundle, Document& document, Error& error) {
    std::vector<std::pair<std::string, std::string>> entries;
    // ImportedEntries fills error itself when the IMPORTED section cannot be read.
    if (!ImportedEntries(header, entries, error)) return false;
    for (const auto& [name, path] : entries) {
        if (!IsGlslIdentifier(name)) {
            error.message = "IMPORTED name \"" + name + "\" is not a GLSL identifier (letters, digits and _)";
            return false;
        }
        if (FindInput(document, name) >= 0) {
            error.message = "IMPORTED name \"" + name + "\" is also an input's name: rename one of them";
            return false;
        }
        // Only the presence is checked here; DecodeImportedImages looks the file up again by
        // fileName.
        if (BundleFileNamed(bundle, path) == nullptr) {
            error.message = "IMPORTED image \"" + name + "\": file \"" + path + "\" is missing";
            return false;
        }
        ImportedImage image;
        image.name = name;
        image.fileName = path;
        document.imported.push_back(std::move(image));
    }
    return true;
}

// ---------------------------------------------------------------- classification
bool IsImageInput(const Document& document, const char* name) {
    const int index = FindInput(document, name);
    // A negative index from FindInput means no input of that name.
    return index >= 0 && document.inputs[static_cast<std::size_t>(index)].type == InputType::Image;
}

ShaderKind Classify(const Document& document) {
    // Both names must be image inputs; a transition is tested first, so a shader with startImage,
    // endImage and inputImage is a transition, and one with only startImage falls through to the
    // next test.
    if (IsImageInput(document, "startImage") && IsImageInput(document, "endImage")) {
        return ShaderKind::Transition;
    }
    if (IsImageInput(document, "inputImage")) return ShaderKind::Filter;
    return ShaderKind::Generator;
}

int FormatVersion(const json& header) {
    const auto found = header.find("ISFVSN");
    // A header without ISFVSN is version 1.
    if (found == header.end()) return 1;
    const auto number = NumberOf(*found);
    // Numbers, booleans and numeric strings: 2 or "2.5" give 2, 1.9 gives 1.
    if (number) return *number >= 2.0 ? 2 : 1;
    // "2.0.1" and the like: the leading number decides.
    const std::string text = found->is_string() ? found->get<std::string>() : std::string();
    // Reached for strings strtod cannot take whole, like "2.0.1", where atoi reads the leading 2;
    // other types read as an empty string, and atoi gives 0, so version 1.
    return std::atoi(text.c_str()) >= 2 ? 2 : 1;
}

// ---------------------------------------------------------------- files on disk
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& reason) {
    std::error_code code;
    // The error_code form reports a missing or unreadable path through code instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) {
        reason = "cannot be read (" + code.message() + ")";
        return false;
    }
    if (size > kMaxFileBytes) {
        reason = "is larger than 64 MiB";
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    // The string is sized first and read in one call; a read that delivers fewer than size bytes
    // fails the stream and so the whole file.
    bytes.assign(static_cast<std::size_t>(size), '\0');
    if (!stream || !stream.read(bytes.data(), static_cast<std::streamsize>(size))) {
        reason = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Document> ParseDocumentHeader(const ShaderBundle& bundle, Error& error) {
    error = Error{bundle.fragmentFileName, 0, {}};
    const auto header = ParseHeaderJson(bundle.fragmentText, error);
    if (!header) return std::nullopt;
    Document document;
    document.fileName = bundle.fragmentFileName;
    // ParseHeaderJson yields the header's JSON and the GLSL after it with its first line number,
    // used below for the document's fragment source.
    document.formatVersion = FormatVersion(header->json);
    document.description = StringOf(header->json, "DESCRIPTION");
    document.credit = StringOf(header->json, "CREDIT");
    const auto categories = header->json.find("CATEGORIES");
    if (categories != header->json.end() && categories->is_array()) {
        for (const auto& category : *categories) {
            if (category.is_string()) document.categories.push_back(category.get<std::string>());
        }
    }
    // Inputs first, since passes and IMPORTED names are checked against them; the || stops at the
    // first failure, whose message stays in error.
    if (!ReadInputs(header->json, document, error) || !ReadPasses(header->json, document, error) ||
        !ReadImported(header->json, bundle, document, error)) {
        return std::nullopt;
    }
    // The kind depends only on image inputs named startImage, endImage or inputImage.
    document.kind = Classify(document);
    document.fragmentSource = header->glsl;
    document.fragmentFirstLine = header->glslFirstLine;
    document.undefinedBuiltins = bundle.undefinedBuiltins;
    document.vertexFileName = bundle.vertexFileName;
    document.vertexSource = bundle.vertexText;
    return document;
}

bool DecodeImportedImages(const ShaderBundle& bundle, Document& document, Error& error) {
    // Precondition: bundle is the one the document was parsed from; a file missing from it is
    // reported here as in ReadImported.
    error = Error{bundle.fragmentFileName, 0, {}};
    for (ImportedImage& image : document.imported) {
        const BundleFile* file = BundleFileNamed(bundle, image.fileName);
        if (file == nullptr) {
            error.message = "IMPORTED image \"" + image.name + "\": file \"" + image.fileName + "\" is missing";
            return false;
        }
        std::string reason;
        // DecodeImage fills the image's width, height and rgba; the first failure stops the loop,
        // leaving earlier images decoded.
        if (!DecodeImage(file->bytes, image.width, image.height, image.rgba, reason)) {
            error.message = "IMPORTED image \"" + image.fileName + "\" cannot be read: " + reason;
            return false;
        }
    }
    return true;
}

std::optional<Document> ParseDocument(const ShaderBundle& bundle, Error& error) {
    std::optional<Document> document = ParseDocumentHeader(bundle, error);
    if (!document || !DecodeImportedImages(bundle, *document, error)) return std::nullopt;
    return document;
}

std::optional<ShaderBundle> ReadShaderFiles(const std::filesystem::path& fragmentPath, Error& error) {
    // A failure to read the vertex shader or an image keeps the fragment file's name as error's
    // file, with the other file's name in the message.
    error = Error{fragmentPath.filename().string(), 0, {}};
    ShaderBundle bundle;
    bundle.fragmentFileName = fragmentPath.filename().string();
    std::string reason;
    if (!ReadWholeFile(fragmentPath, bundle.fragmentText, reason)) {
        error.message = "the shader file " + reason;
        return std::nullopt;
    }
    std::filesystem::path vertexPath = fragmentPath;
    // "Bright.fs" gives "Bright.vs" in the same folder.
    vertexPath.replace_extension(".vs");
    std::error_code code;
    // With the error_code overload a failed check reads as false, so a .vs that cannot be examined
    // is treated as absent.
    if (std::filesystem::is_regular_file(vertexPath, code)) {
        bundle.vertexFileName = vertexPath.filename().string();
        if (!ReadWholeFile(vertexPath, bundle.vertexText, reason)) {
            error.message = "the vertex shader " + bundle.vertexFileName + " " + reason;
            return std::nullopt;
        }
    }
    // The header is parsed here only to learn the IMPORTED paths; ParseDocumentHeader parses the
    // same text again.
    const auto header = ParseHeaderJson(bundle.fragmentText, error);
    if (!header) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> entries;
    if (!ImportedEntries(header->json, entries, error)) return std::nullopt;
    for (const auto& entry : entries) {
        const std::string& path = entry.second;
        BundleFile file;
        file.name = path;
        // Each PATH is taken as UTF-8 and resolved against the shader's folder; the bundle keeps
        // the name as written, which is what BundleFileNamed matches.
        if (!ReadWholeFile(fragmentPath.parent_path() / std::filesystem::u8path(path), file.bytes, reason)) {
            error.message = "IMPORTED image \"" + path + "\" " + reason;
            return std::nullopt;
        }
        bundle.images.push_back(std::move(file));
    }
    return bundle;
}

std::optional<Document> LoadDocument(const std::filesystem::path& fragmentPath, Error& error) {
    // ReadShaderFiles and ParseDocument share one Error, and each sets its file name at the start.
    const auto bundle = ReadShaderFiles(fragmentPath, error);
    if (!bundle) return std::nullopt;
    return ParseDocument(*bundle, error);
}

}  // namespace zelto::isf
