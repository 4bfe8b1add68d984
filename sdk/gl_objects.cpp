#include "sdk/gl_objects.h"

#include <atomic>

namespace ffglex::gl {
namespace {
std::atomic<std::uint64_t> gCreated{0};

GLuint Counted(GLuint name) {
    if (name != 0) gCreated.fetch_add(1, std::memory_order_relaxed);
    return name;
}

// One name from a glGen* entry point (a GLEW function pointer, so called through a lambda).
template <typename Generate>
GLuint Generated(Generate generate) {
    GLuint name = 0;
    generate(&name);
    return Counted(name);
}

}  // namespace

GLuint CreateTexture() { return Generated([](GLuint* name) { glGenTextures(1, name); }); }
GLuint CreateFramebuffer() { return Generated([](GLuint* name) { glGenFramebuffers(1, name); }); }
GLuint CreateBuffer() { return Generated([](GLuint* name) { glGenBuffers(1, name); }); }
GLuint CreateVertexArray() { return Generated([](GLuint* name) { glGenVertexArrays(1, name); }); }
GLuint CreateProgram() { return Counted(glCreateProgram()); }
GLuint CreateShader(GLenum stage) { return Counted(glCreateShader(stage)); }
GLuint CreateQuery() { return Generated([](GLuint* name) { glGenQueries(1, name); }); }

void DeleteTexture(GLuint& name) {
    glDeleteTextures(1, &name);
    name = 0;
}
void DeleteFramebuffer(GLuint& name) {
    glDeleteFramebuffers(1, &name);
    name = 0;
}
void DeleteVertexArray(GLuint& name) {
    glDeleteVertexArrays(1, &name);
    name = 0;
}

std::uint64_t ObjectsCreated() { return gCreated.load(std::memory_order_relaxed); }

}  // namespace ffglex::gl
