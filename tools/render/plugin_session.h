// The plugin side of a render: the shared GL context, the loaded and initialised library, its
// parameter listing, and --param assignments split into keyed constants (numbers, clamped
// like keys) and direct assignments (option labels, text).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/plugin_library.h"
#include "tools/render/key_tracks.h"
#include "tools/render/parameter_assignment.h"

namespace zelto::tools {

// Makes the GL context current (llvmpipe at 4.1 core unless the environment says otherwise),
// loads the plugin and initialises it; `description` (optional) gets its name, identifier, API
// version and the GL renderer. Throws host::HostError.
std::unique_ptr<host::PluginLibrary> LoadPlugin(const std::string& path, std::string* description = nullptr);

void ListParameters(host::PluginLibrary& library);

// Numeric assignments to numeric parameters become one-key tracks; the rest stay assignments.
// Throws InputError naming "--param" for a malformed assignment or an unknown name.
void SplitAssignments(host::PluginLibrary& library, const std::vector<std::string>& texts,
                      std::vector<KeyTrack>& tracks, std::vector<ParameterAssignment>& assignments);

}  // namespace zelto::tools
