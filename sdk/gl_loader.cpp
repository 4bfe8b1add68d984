#include "sdk/gl_loader.h"

#include "sdk/gl.h"

namespace ffglex {
namespace {

bool CoreEntryPointsPresent() {
    // A sample across the 3.x/4.x core entry points the plugin calls.
    return glCreateProgram && glGenVertexArrays && glBindVertexArray && glGenFramebuffers &&
           glBindFramebuffer && glFramebufferTexture2D && glCheckFramebufferStatus &&
           glUniform2f && glGetUniformLocation && glGenQueries && glQueryCounter &&
           glGetQueryObjectui64v && glBlendFuncSeparate &&
           glActiveTexture && glGenBuffers && glVertexAttribPointer;
}

bool LoadOnce() {
    glewExperimental = GL_TRUE;  // core profiles need it for GLEW to fetch every entry point
    const GLenum result = glewInit();
    return GlewResultAcceptable(result, CoreEntryPointsPresent());
}

}  // namespace

bool GlewResultAcceptable(unsigned glewResult, bool coreEntryPointsPresent) {
    if (glewResult == GLEW_OK) return coreEntryPointsPresent;
    return glewResult == GLEW_ERROR_NO_GLX_DISPLAY && coreEntryPointsPresent;
}

bool EnsureGlLoaded() {
    static const bool loaded = LoadOnce();
    return loaded;
}

}  // namespace ffglex
