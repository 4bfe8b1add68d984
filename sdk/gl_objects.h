// Every GL object the plugin creates goes through these functions, so that the number of
// objects created is countable (a steady frame must create none).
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

// Objects created in this process so far, of every kind above.
std::uint64_t ObjectsCreated();

}  // namespace ffglex::gl
