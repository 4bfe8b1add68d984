// The ISF host plugin's identity and factory, registered at load. The shader travels in a
// payload appended to this very module file (zelto_isf writes it); its name, ID and kind become
// the plugin's. A module without a readable payload or with a shader that cannot work still
// registers (as "Zelto ISF Host"), logs the reason through the host's log when first asked for
// an instance and refuses to make any.
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "effects/isf/isf_effect.h"
#include "isf/payload.h"
#include "sdk/log.h"
#include "sdk/platform.h"
#include "sdk/plugin_dispatch.h"

namespace {

struct LoadedShader {
    std::shared_ptr<const zelto::IsfShader> shader;
    std::string pluginName = "Zelto ISF Host";
    std::string pluginId = "ZISH";
    std::string failure;  // why no instance can be made; empty when the shader is ready
};

LoadedShader LoadOwnPayload() {
    LoadedShader loaded;
    const std::string modulePath = ffglex::platform::OwnModulePath();
    const std::string moduleName = std::filesystem::u8path(modulePath).filename().u8string();
    zelto::isf::Error error;
    std::optional<zelto::isf::Payload> payload = zelto::isf::ReadPayloadFromFile(std::filesystem::u8path(modulePath), error);
    if (!payload) {
        error.file = moduleName.empty() ? "ISF host plugin" : moduleName;
        loaded.failure = "Zelto ISF: no usable shader in this plugin: " + error.OneLine() +
                         " (make plugins from shaders with zelto_isf)";
        return loaded;
    }
    loaded.pluginName = payload->pluginName;
    loaded.pluginId = payload->pluginId;
    loaded.shader = zelto::IsfShader::FromBundle(payload->bundle, error);
    if (!loaded.shader) loaded.failure = "Zelto ISF: the shader cannot run: " + error.OneLine();
    return loaded;
}

LoadedShader& Loaded() {
    static LoadedShader loaded = [] {
        // Nothing may escape into the host's loader.
        try {
            return LoadOwnPayload();
        } catch (const std::exception& exception) {
            LoadedShader failed;
            failed.failure = std::string("Zelto ISF: reading the shader failed: ") + exception.what();
            return failed;
        } catch (...) {
            LoadedShader failed;
            failed.failure = "Zelto ISF: reading the shader failed";
            return failed;
        }
    }();
    return loaded;
}

ffgl::Value CreateIsfEffect(CFFGLPlugin** out) {
    const LoadedShader& loaded = Loaded();
    if (!loaded.shader) {
        // Once: hosts ask again for every parameter query.
        static bool logged = false;
        if (!logged) ffglex::LogToHost(loaded.failure);
        logged = true;
        return ffgl::kFailure;
    }
    *out = new zelto::IsfEffect(loaded.shader);
    return ffgl::kSuccess;
}

ffgl::PluginType TypeOf(const LoadedShader& loaded) {
    if (!loaded.shader) return ffgl::kEffect;
    switch (loaded.shader->document.kind) {
        case zelto::isf::ShaderKind::Transition: return ffgl::kMixer;
        case zelto::isf::ShaderKind::Generator: return ffgl::kSource;
        case zelto::isf::ShaderKind::Filter: break;
    }
    return ffgl::kEffect;
}

ffglex::PluginDescription MakeDescription() {
    const LoadedShader& loaded = Loaded();
    ffglex::PluginDescription description{};
    description.info.apiMajor = 2;
    description.info.apiMinor = 1;
    for (unsigned i = 0; i < 4; ++i)
        description.info.uniqueId[i] = i < loaded.pluginId.size() ? loaded.pluginId[i] : '_';
    for (unsigned i = 0; i < sizeof description.info.name; ++i)
        description.info.name[i] = i < loaded.pluginName.size() ? loaded.pluginName[i] : '\0';
    description.info.pluginType = TypeOf(loaded);
    description.extendedInfo.versionMajor = 1;
    description.extendedInfo.versionMinor = 0;
    description.extendedInfo.description = loaded.shader ? loaded.shader->document.description.c_str() : "";
    description.extendedInfo.about = loaded.shader ? loaded.shader->document.credit.c_str() : "";
    description.extendedInfo.extendedDataSize = 0;
    description.extendedInfo.extendedData = nullptr;
    description.factory = &CreateIsfEffect;
    return description;
}

// Registration at load: reads this module's payload; no GL work happens here.
const bool kRegistered = [] {
    ffglex::RegisterPlugin(MakeDescription());
    return true;
}();

}  // namespace
