// The ISF host plugin's identity and factories. The shader travels in a payload appended to this
// very module file (zelto_isf writes it); its name, ID and kind become the plugin's. Loading the
// module only registers a provider: the payload is read on the host's first request, and the
// rest as the host's requests need it (plugin/isf_host_loader.h). A module without a readable
// payload or with a shader that cannot work still lists (as "Zelto ISF Host" when the payload is
// unreadable), logs the reason through the host's log when first asked for an effect and
// refuses to make any.
#include <filesystem>
#include <string>

#include "plugin/isf_host_loader.h"
#include "sdk/platform.h"
#include "sdk/plugin_dispatch.h"

namespace {

std::optional<zelto::isf::Payload> ReadOwnPayload(std::string& fileName, zelto::isf::Error& error) {
    const std::string modulePath = ffglex::platform::OwnModulePath();
    fileName = std::filesystem::u8path(modulePath).filename().u8string();
    return zelto::isf::ReadPayloadFromFile(std::filesystem::u8path(modulePath), error);
}

// Made on the first request, not at load; destroyed when the module is unloaded.
zelto::IsfHostLoader& Loader() {
    static zelto::IsfHostLoader loader(&ReadOwnPayload);
    return loader;
}

ffgl::Value CreatePrototype(CFFGLPlugin** out) { return Loader().CreatePrototype(out); }
ffgl::Value CreateInstance(CFFGLPlugin** out) { return Loader().CreateInstance(out); }

ffglex::PluginDescription Describe() {
    const zelto::IsfPluginIdentity& identity = Loader().Identity();
    ffglex::PluginDescription description{};
    description.info.apiMajor = 2;
    description.info.apiMinor = 1;
    for (unsigned i = 0; i < 4; ++i)
        description.info.uniqueId[i] = i < identity.id.size() ? identity.id[i] : '_';
    for (unsigned i = 0; i < sizeof description.info.name; ++i)
        description.info.name[i] = i < identity.name.size() ? identity.name[i] : '\0';
    description.info.pluginType = identity.type;
    description.extendedInfo.versionMajor = 1;
    description.extendedInfo.versionMinor = 0;
    description.extendedInfo.description = identity.description.c_str();
    description.extendedInfo.about = identity.about.c_str();
    description.extendedInfo.extendedDataSize = 0;
    description.extendedInfo.extendedData = nullptr;
    description.factory = &CreateInstance;
    description.prototypeFactory = &CreatePrototype;
    return description;
}

// Registration at load stores a function pointer: no file is read, nothing parsed, no GL.
const bool kRegistered = [] {
    ffglex::RegisterPluginProvider(&Describe);
    return true;
}();

}  // namespace
