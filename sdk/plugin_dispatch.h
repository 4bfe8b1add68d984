// Decodes the host's function codes and forwards them to the registered plugin's prototype or
// instances. The exported plugMain is a thin wrapper over Dispatch.
#pragma once

#include <cstdint>
#include <string_view>

#include "sdk/ffgl_abi.h"
#include "sdk/plugin.h"

namespace ffglex {

// What a plugin registers once, at load: its identity, capabilities and its factory.
struct PluginDescription {
    ffgl::PluginInfo info;
    ffgl::PluginExtendedInfo extendedInfo;
    // Creates one instance on the heap; answers kSuccess and sets `out`, or kFailure.
    ffgl::Value (*factory)(CFFGLPlugin** out);
    // Creates the parameter prototype in the same way: the object that answers the parameter
    // queries made without an instance, never initialised for GL. Null: `factory` makes it.
    ffgl::Value (*prototypeFactory)(CFFGLPlugin** out);
};

// Registers the plugin served by Dispatch. A later registration replaces the earlier one.
void RegisterPlugin(const PluginDescription& description);
// Registers a plugin whose description takes work to make (reading a file, parsing): `describe`
// runs once, on the first request that needs the description, and not while the module loads
// (Windows runs that under its loader lock, and hosts load every plugin of a folder at start).
void RegisterPluginProvider(PluginDescription (*describe)());

// Answers one host request. Never throws.
ffgl::Value Dispatch(std::uint32_t functionCode, ffgl::Value input, void* instance);

// The registered plugin's name (at most 16 characters), empty when nothing is registered.
// Makes a provider's description if it was not made yet.
std::string_view RegisteredPluginName();

// The parameter prototype, if one exists (for tests and diagnostics).
const CFFGLPlugin* ParameterPrototype();
// Instances created by code 18 and not yet released.
std::size_t LiveInstanceCount();

}  // namespace ffglex
