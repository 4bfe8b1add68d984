// Loads the OpenGL entry points once per process, on the first instantiation.
#pragma once

namespace ffglex {

// Loads GLEW with the current context on the first call and remembers the outcome for the
// process: a failed load is never retried.
bool EnsureGlLoaded();

// How a GLEW answer is judged. Debian's GLEW is built for GLX and answers "no GLX display"
// under an EGL context although it loaded every entry point; that one answer counts as
// success when the OpenGL 4.1 core entry points are present.
bool GlewResultAcceptable(unsigned glewResult, bool coreEntryPointsPresent);

}  // namespace ffglex
