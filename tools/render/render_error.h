// Failures caused by what the user asked for (a missing or unreadable input, an output that
// cannot be written, a bad keyframe file). zelto_render reports them in one line naming the
// file and the reason, and exits with code 2; other HostErrors (the plugin, the GL context)
// exit with 1.
#pragma once

#include <string>

#include "host/host_error.h"

namespace zelto::tools {

class InputError : public host::HostError {
public:
    InputError(const std::string& file, const std::string& reason) : host::HostError(file + ": " + reason) {}
};

}  // namespace zelto::tools
