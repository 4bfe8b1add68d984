// A minimal FFGL plugin for Windows that uses the C++ library, built twice with the MinGW
// cross-compiler: as the compiler links by default, importing GCC's runtime DLLs
// (libstdc++-6.dll, libgcc_s_seh-1.dll), which no clean Windows machine has; and with the
// runtime linked in (-static), the fix. ffgl_validate's load group checks their files; the plugin
// answers its identity and parameter count and refuses everything else (it makes no instance).
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "sdk/ffgl_abi.h"

namespace {

ffgl::PluginInfo MakeInfo(const std::string& name) {
    ffgl::PluginInfo info{};
    info.apiMajor = 2;
    info.apiMinor = 1;
    std::memcpy(info.uniqueId, "RTDL", 4);
    std::memcpy(info.name, name.data(), std::min(name.size(), sizeof info.name));
    info.pluginType = ffgl::kEffect;
    return info;
}

// Thrown and caught once, so that the exception support of the runtime is linked.
ffgl::PluginInfo Info() {
    try {
        throw std::runtime_error("Runtime DLL");
    } catch (const std::exception& error) {
        return MakeInfo(error.what());
    }
}

const ffgl::PluginInfo kInfo = Info();

}  // namespace

extern "C" __declspec(dllexport) ffgl::Value plugMain(std::uint32_t code, ffgl::Value, void*) {
    switch (code) {
        case ffgl::kGetInfo: return ffgl::FromPointer(&kInfo);
        case ffgl::kInitialise: case ffgl::kDeinitialise: return ffgl::kSuccess;
        case ffgl::kGetNumParameters: return 0;
        default: return ffgl::kFailure;
    }
}

extern "C" __declspec(dllexport) void SetLogCallback(ffgl::LogFn) {}
