// Every GL object the plugin creates goes through these functions, so that the number of
// objects created is countable (a steady frame must create none); and the deleters of the
// SDK's move-only GL types.
#pragma once

#include <cstdint>

#include "sdk/gl.h"

namespace ffglex::gl {

GLuint CreateTexture();
GLuint CreateFramebuffer();
GLuint CreateBuffer();
GLuint CreateVertexArray();
GLuint CreateProgram();
GLuint CreateShader(GLenum stage);
GLuint CreateQuery();

// Deleting one object and setting its name to 0.
void DeleteTexture(GLuint& name);
void DeleteFramebuffer(GLuint& name);
void DeleteVertexArray(GLuint& name);

// Objects created in this process so far, of every kind above.
std::uint64_t ObjectsCreated();

}  // namespace ffglex::gl
