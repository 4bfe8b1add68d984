#include "sdk/gl_objects.h"

#include <atomic>

namespace ffglex::gl {
namespace {
std::atomic<std::uint64_t> gCreated{0};

GLuint Counted(GLuint name) {
    if (name != 0) gCreated.fetch_add(1, std::memory_order_relaxed);
    return name;
}
}  // namespace

GLuint CreateTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return Counted(name);
}
GLuint CreateFramebuffer() {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return Counted(name);
}
GLuint CreateBuffer() {
    GLuint name = 0;
    glGenBuffers(1, &name);
    return Counted(name);
}
GLuint CreateVertexArray() {
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    return Counted(name);
}
GLuint CreateProgram() { return Counted(glCreateProgram()); }
GLuint CreateShader(GLenum stage) { return Counted(glCreateShader(stage)); }
GLuint CreateQuery() {
    GLuint name = 0;
    glGenQueries(1, &name);
    return Counted(name);
}

std::uint64_t ObjectsCreated() { return gCreated.load(std::memory_order_relaxed); }

}  // namespace ffglex::gl
