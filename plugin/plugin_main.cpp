// The two functions the host sees. plugMain only forwards; nothing unwinds past it.
#include "sdk/ffgl_abi.h"
#include "sdk/log.h"
#include "sdk/plugin_dispatch.h"

#if defined(_WIN32)
#define ZELTO_EXPORT extern "C" __declspec(dllexport)
#else
#define ZELTO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ZELTO_EXPORT ffgl::Value plugMain(std::uint32_t functionCode, ffgl::Value input, void* instance) {
    return ffglex::Dispatch(functionCode, input, instance);
}

ZELTO_EXPORT void SetLogCallback(ffgl::LogFn logFunction) {
    ffglex::SetHostLogFunction(logFunction);
}
