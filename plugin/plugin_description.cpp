// The plugin's identity and factory, registered with the SDK layer at load.
#include "effects/korvo/tavo_korvo.h"
#include "sdk/plugin_dispatch.h"

namespace {

ffgl::Value CreateKorvo(CFFGLPlugin** out) {
    *out = new TAVO_Korvo();
    return ffgl::kSuccess;
}

ffglex::PluginDescription MakeDescription() {
    ffglex::PluginDescription description{};
    description.info.apiMajor = 2;
    description.info.apiMinor = 1;
    const char id[4] = {'Q', '7', 'K', '2'};
    for (int i = 0; i < 4; ++i) description.info.uniqueId[i] = id[i];
    const char name[] = "Zelto Korvo";
    for (unsigned i = 0; i < sizeof description.info.name; ++i)
        description.info.name[i] = i < sizeof name - 1 ? name[i] : '\0';
    description.info.pluginType = ffgl::kEffect;
    description.extendedInfo.versionMajor = 1;
    description.extendedInfo.versionMinor = 0;
    description.extendedInfo.description = "";
    description.extendedInfo.about = "";
    description.extendedInfo.extendedDataSize = 0;
    description.extendedInfo.extendedData = nullptr;
    description.factory = &CreateKorvo;
    return description;
}

// Registration at load: no GL work happens here.
const bool kRegistered = [] {
    ffglex::RegisterPlugin(MakeDescription());
    return true;
}();

}  // namespace
