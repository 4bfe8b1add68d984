/*
 * Records the blend enable flag, equations and factors when the scope opens and writes them back
 * when it closes, so a pass can change blending freely in between.
 */
#include "sdk/scoped_blend_state.h"

namespace ffglex {

ScopedBlendState::ScopedBlendState() {
    enabled_ = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb_);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationAlpha_);
    glGetIntegerv(GL_BLEND_SRC_RGB, &sourceRgb_);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &sourceAlpha_);
    glGetIntegerv(GL_BLEND_DST_RGB, &destinationRgb_);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destinationAlpha_);
}

ScopedBlendState::~ScopedBlendState() {
    // The non-indexed calls reach every draw buffer, undoing the per-attachment settings.
    glBlendEquationSeparate(static_cast<GLenum>(equationRgb_), static_cast<GLenum>(equationAlpha_));
    // glGetIntegerv stored the factors as GLint, so each is cast back to GLenum and passed in
    // glBlendFuncSeparate's order: source RGB, destination RGB, source alpha, destination alpha.
    glBlendFuncSeparate(static_cast<GLenum>(sourceRgb_), static_cast<GLenum>(destinationRgb_),
                        static_cast<GLenum>(sourceAlpha_), static_cast<GLenum>(destinationAlpha_));
    if (enabled_)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

}  // namespace ffglex
