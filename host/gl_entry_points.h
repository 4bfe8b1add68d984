// Loads the OpenGL entry points with GLEW once a context is current; shared by the EGL and
// WGL backends. Throws HostError when the core entry points are missing.
#pragma once

namespace zelto::host {

void LoadGlEntryPoints();

}  // namespace zelto::host
