// A scope for passes that blend, per attachment or not (the debris accumulation): hosts expect
// blending as they left it, so the switch, equations and functions are saved and restored.
#pragma once

#include "sdk/gl.h"

namespace ffglex {

// Saves the blend switch, equations and functions that hosts expect back, and restores them at
// the end of the scope (to every draw buffer, as draw buffer 0 had them on entry).
class ScopedBlendState {
public:
    ScopedBlendState();
    ~ScopedBlendState();
    ScopedBlendState(const ScopedBlendState&) = delete;
    ScopedBlendState& operator=(const ScopedBlendState&) = delete;

private:
    GLboolean enabled_ = GL_FALSE;
    GLint equationRgb_ = GL_FUNC_ADD;
    GLint equationAlpha_ = GL_FUNC_ADD;
    GLint sourceRgb_ = GL_ONE;
    GLint sourceAlpha_ = GL_ONE;
    GLint destinationRgb_ = GL_ZERO;
    GLint destinationAlpha_ = GL_ZERO;
};

}  // namespace ffglex
