/*
 * Builds a temporary plugin file for one shader: the shader is read, parsed and translated to
 * prove it works, then a copy of the host module with the shader bundle embedded as payload is
 * written into a new temp folder, which the destructor deletes along with everything in it.
 */
#include "tools/render/isf_plugin.h"

#include <optional>
#include <random>
#include <system_error>

#include "isf/payload.h"
#include "isf/plugin_identity.h"
#include "isf/reader.h"
#include "isf/translate.h"
#include "tools/render/render_error.h"

namespace zelto::tools {

TemporaryIsfPlugin::TemporaryIsfPlugin(const std::filesystem::path& shaderPath,
                                       const std::filesystem::path& hostModulePath) {
    isf::Error error;
    const std::optional<isf::ShaderBundle> bundle = isf::ReadShaderFiles(shaderPath, error);
    std::optional<isf::Document> document;
    if (bundle) document = isf::ParseDocument(*bundle, error);
    // Translate serves only as a check here; a failure in reading, parsing or translating surfaces
    // as one InputError carrying the error's one-line text.
    if (!document || !isf::Translate(*document, {}, error)) throw InputError(shaderPath.string(), error.OneLine());
    if (!std::filesystem::exists(hostModulePath))
        throw host::HostError("the ISF host plugin " + hostModulePath.string() + " is missing (--isf-host names it)");

    isf::Payload payload;
    const std::string fileName = shaderPath.filename().string();
    payload.pluginName = isf::PluginNameFromFileName(fileName);
    payload.pluginId = isf::PluginIdFromFileName(fileName);
    payload.bundle = *bundle;
    std::random_device random;
    // A random number in the folder name keeps separate runs from sharing a folder.
    folder_ = std::filesystem::temp_directory_path() / ("zelto_render_isf_" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    path_ = folder_ / hostModulePath.filename();
    if (!isf::WritePluginWithPayload(hostModulePath, payload, path_, error)) {
        std::error_code ignored;
        // The half-written folder is removed before throwing, since the destructor will not run.
        std::filesystem::remove_all(folder_, ignored);
        throw host::HostError("cannot write the preview plugin: " + error.OneLine());
    }
}

TemporaryIsfPlugin::~TemporaryIsfPlugin() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path DefaultIsfHostModule() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read, the result is a bare relative file name, looked up from
    // the current directory.
    return (error ? std::filesystem::path() : executable.parent_path()) / "Zelto_ISF_Host.so";
}

}  // namespace zelto::tools
