#include "host/scoped_ffgl_gl_state.h"

#include <GL/glew.h>

#include "host/gl_state_check.h"

namespace zelto::host {
namespace {

GLint GetInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void SetCapability(GLenum capability, bool enabled) {
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

}  // namespace

ScopedFfglGlState::ScopedFfglGlState() {
    Captured& c = captured_;
    c.program = GetInteger(GL_CURRENT_PROGRAM);
    c.activeTexture = GetInteger(GL_ACTIVE_TEXTURE);
    for (int unit = 0; unit < kCapturedTextureUnits; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        c.textures2d[unit] = GetInteger(GL_TEXTURE_BINDING_2D);
        c.texturesRectangle[unit] = GetInteger(GL_TEXTURE_BINDING_RECTANGLE);
        if (c.textures2d[unit] != 0) glBindTexture(GL_TEXTURE_2D, 0);
        if (c.texturesRectangle[unit] != 0) glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    c.vertexArray = GetInteger(GL_VERTEX_ARRAY_BINDING);
    c.arrayBuffer = GetInteger(GL_ARRAY_BUFFER_BINDING);
    c.uniformBuffer = GetInteger(GL_UNIFORM_BUFFER_BINDING);
    c.pixelPackBuffer = GetInteger(GL_PIXEL_PACK_BUFFER_BINDING);
    c.pixelUnpackBuffer = GetInteger(GL_PIXEL_UNPACK_BUFFER_BINDING);
    c.drawFramebuffer = GetInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    c.readFramebuffer = GetInteger(GL_READ_FRAMEBUFFER_BINDING);
    glGetIntegerv(GL_VIEWPORT, c.viewport);
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    c.polygonMode = polygonMode[0];
    c.frontFace = GetInteger(GL_FRONT_FACE);
    c.blendEquations[0] = GetInteger(GL_BLEND_EQUATION_RGB);
    c.blendEquations[1] = GetInteger(GL_BLEND_EQUATION_ALPHA);
    c.blendFactors[0] = GetInteger(GL_BLEND_SRC_RGB);
    c.blendFactors[1] = GetInteger(GL_BLEND_DST_RGB);
    c.blendFactors[2] = GetInteger(GL_BLEND_SRC_ALPHA);
    c.blendFactors[3] = GetInteger(GL_BLEND_DST_ALPHA);
    c.depthFunction = GetInteger(GL_DEPTH_FUNC);
    c.cullFace = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    c.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    c.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    c.scissorTest = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &c.depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, c.colorMask);

    // FFGL's defaults. The element array buffer belongs to the vertex array, so unbinding the
    // vertex array covers it.
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    SetDefaultRasterState();
}

ScopedFfglGlState::~ScopedFfglGlState() {
    const Captured& c = captured_;
    glUseProgram(static_cast<GLuint>(c.program));
    for (int unit = 0; unit < kCapturedTextureUnits; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(c.textures2d[unit]));
        glBindTexture(GL_TEXTURE_RECTANGLE, static_cast<GLuint>(c.texturesRectangle[unit]));
    }
    glActiveTexture(static_cast<GLenum>(c.activeTexture));
    glBindVertexArray(static_cast<GLuint>(c.vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(c.arrayBuffer));
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(c.uniformBuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(c.pixelPackBuffer));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(c.pixelUnpackBuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(c.drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(c.readFramebuffer));
    glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(c.polygonMode));
    glFrontFace(static_cast<GLenum>(c.frontFace));
    SetCapability(GL_CULL_FACE, c.cullFace);
    SetCapability(GL_BLEND, c.blend);
    glBlendEquationSeparate(static_cast<GLenum>(c.blendEquations[0]), static_cast<GLenum>(c.blendEquations[1]));
    glBlendFuncSeparate(static_cast<GLenum>(c.blendFactors[0]), static_cast<GLenum>(c.blendFactors[1]),
                        static_cast<GLenum>(c.blendFactors[2]), static_cast<GLenum>(c.blendFactors[3]));
    SetCapability(GL_DEPTH_TEST, c.depthTest);
    glDepthFunc(static_cast<GLenum>(c.depthFunction));
    glDepthMask(c.depthMask);
    SetCapability(GL_SCISSOR_TEST, c.scissorTest);
    glColorMask(c.colorMask[0], c.colorMask[1], c.colorMask[2], c.colorMask[3]);
}

}  // namespace zelto::host
