/*
 * Loads and initialises a plugin library for a render, prints its parameter table and sorts
 * --param assignments. LoadPlugin sets the Mesa version overrides and obtains the shared GL
 * context before the library loads. SplitAssignments uses the parameter_assignment parsers and
 * returns two lists: one-key tracks for numbers, and assignments left to apply directly.
 */
#include "tools/render/plugin_session.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/gl_context.h"
#include "host/host_error.h"
#include "tools/render/render_error.h"

namespace zelto::tools {
namespace {

// A null message prints as an empty tagged line.
void PrintLog(const char* message) { std::fprintf(stderr, "[plugin] %s\n", message != nullptr ? message : ""); }

const char* TypeName(ffgl::Value type) {
    switch (type) {
        case ffgl::kTypeBoolean: return "boolean";
        case ffgl::kTypeEvent: return "event";
        case ffgl::kTypeStandard: return "standard";
        case ffgl::kTypeOption: return "option";
        case ffgl::kTypeInteger: return "integer";
        case ffgl::kTypeFile: return "file";
        case ffgl::kTypeText: return "text";
        // Any type code not listed here, including a failure value, shows as "other".
        default: return "other";
    }
}

}  // namespace

std::unique_ptr<host::PluginLibrary> LoadPlugin(const std::string& path, std::string* description) {
    // Mesa's llvmpipe offers 4.1 core only with these overrides; an explicit setting wins.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.1", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "410", 0);
    // The context is obtained before the library loads, so it is in place when the plugin loads
    // and initialises.
    host::GlContext& context = host::GlContext::Shared();
    std::unique_ptr<host::PluginLibrary> library = host::PluginLibrary::Load(path);
    // Set before Info and Initialise, so the callback is already in place during those calls.
    library->SetLogCallback(&PrintLog);
    const std::optional<host::PluginIdentity> identity = library->Info();
    if (!identity) throw host::HostError("the plugin answered no plugin information (code 0)");
    if (library->Initialise() != ffgl::kSuccess) throw host::HostError("the plugin failed to initialise (code 34)");
    // The result reads like "'Name' (ID), API 2.1, on " followed by the GL renderer.
    if (description != nullptr) {
        *description = "'" + identity->name + "' (" + identity->uniqueId + "), API " +
                       std::to_string(identity->apiMajor) + "." + std::to_string(identity->apiMinor) + ", on " +
                       context.Renderer();
    }
    return library;
}

void ListParameters(host::PluginLibrary& library) {
    const std::uint32_t count = library.ParameterCount();
    // The count != kFailure test stops the loop at once when the plugin could not report a count.
    for (std::uint32_t index = 0; index < count && count != ffgl::kFailure; ++index) {
        const ffgl::Value type = library.ParameterType(index);
        // Columns: the index is padded to 2, the name to 20 and the type name to 9 characters.
        std::printf("%2u  %-20s %-9s", index, library.ParameterName(index).value_or("?").c_str(), TypeName(type));
        if (type == ffgl::kTypeText || type == ffgl::kTypeFile) {
            std::printf(" default \"%s\"", library.ParameterDefaultText(index).value_or("").c_str());
        } else {
            std::printf(" default %g", library.ParameterDefaultFloat(index));
        }
        if (const std::optional<host::ParameterRange> range = library.Range(index)) {
            std::printf("  range %g..%g", range->min, range->max);
        }
        if (type == ffgl::kTypeOption) {
            const ffgl::Value elements = library.ElementCount(index);
            std::printf("  options:");
            // Each option prints as value=label; a failed element count prints none.
            for (std::uint32_t e = 0; e < elements && elements != ffgl::kFailure; ++e) {
                std::printf(" %g=%s", library.ElementValue(index, e), library.ElementName(index, e).value_or("?").c_str());
            }
        }
        std::printf("\n");
    }
}

void SplitAssignments(host::PluginLibrary& library, const std::vector<std::string>& texts,
                      std::vector<KeyTrack>& tracks, std::vector<ParameterAssignment>& assignments) {
    for (const std::string& text : texts) {
        ParameterAssignment assignment;
        try {
            assignment = ParseAssignment(text);
        } catch (const host::HostError& error) {
            throw InputError("--param", error.what());
        }
        const std::optional<std::uint32_t> index = library.FindParameter(assignment.name);
        if (!index) {
            throw InputError("--param", "the plugin has no parameter '" + assignment.name +
                                            "'; it has: " + ParameterNameList(library));
        }
        const std::optional<double> number = ParseNumber(assignment.value);
        // Option parameters count as numeric: "Mode=1" becomes a track, while "Mode=Copy_Input"
        // stays an assignment, and so does "Label=5" on a text parameter.
        const bool numeric = library.ParameterType(*index) != ffgl::kTypeText &&
                             library.ParameterType(*index) != ffgl::kTypeFile;
        if (numeric && number) {
            tracks.push_back(KeyTrack{assignment.name, "--param", Ease::kStep, {{0.0, static_cast<float>(*number)}}});
        } else {
            assignments.push_back(std::move(assignment));
        }
    }
}

}  // namespace zelto::tools
