// Loads the OpenGL entry points with GLEW once a context is current; shared by the EGL and
// WGL backends. Throws HostError when the core entry points are missing.
#pragma once

#include <string>

namespace zelto::host {

struct GlIdentity {
    std::string renderer;
    std::string version;
};

// Loads the entry points and answers what the context says it is.
GlIdentity LoadGlEntryPoints();

}  // namespace zelto::host
