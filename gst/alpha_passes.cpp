/*
 * Runs one shader program over a picture in either direction. Create builds the program and makes
 * a vertex array and a framebuffer. Premultiply draws into a framebuffer the caller gives, and
 * Unpremultiply draws into a texture attached to this object's framebuffer. Both go through Draw,
 * which picks the direction with the premultiply uniform and unbinds what it bound. Create must
 * succeed before either pass runs, and Release deletes what Create made.
 */
#include "gst/alpha_passes.h"

#include <GL/glew.h>

#include "gst_glsl.h"

namespace zelto::gst {
namespace {

// Returns the shader name, or 0 with the driver's log in error. The log buffer holds 2048 bytes
// with its terminator, so at most 2047 characters. A failed shader is deleted here rather than
// left to the caller.
GLuint Compile(GLenum stage, const char* text, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("the alpha conversion does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
}

GLuint Link(std::string& error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, glsl::kAlphaQuad, error);
    // The fragment stage is compiled only when the vertex one built, so error keeps the first
    // failure. When vertex failed, deleting it below is harmless, as GL ignores name 0.
    const GLuint fragment = vertex != 0 ? Compile(GL_FRAGMENT_SHADER, glsl::kAlphaConvert, error) : 0;
    if (fragment == 0) {
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);  // flagged: they go with the program
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) return program;
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("the alpha conversion does not link: ") + log;
    glDeleteProgram(program);
    return 0;
}

}  // namespace

bool AlphaPasses::Create(std::string& error) {
    program_ = Link(error);
    if (program_ == 0) return false;
    // Locations are looked up once here. A name the program lacks gives -1, and GL ignores uniform
    // calls at -1.
    topRow_ = glGetUniformLocation(program_, "topRow");
    premultiply_ = glGetUniformLocation(program_, "premultiply");
    glUseProgram(program_);
    // The sampler is fixed to texture unit 0 once, matching the unit Draw activates.
    glUniform1i(glGetUniformLocation(program_, "source"), 0);
    glUseProgram(0);
    glGenVertexArrays(1, &vertexArray_);
    glGenFramebuffers(1, &outputFramebuffer_);
    return true;
}

void AlphaPasses::Release() {
    if (program_ != 0) glDeleteProgram(program_);
    if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
    if (outputFramebuffer_ != 0) glDeleteFramebuffers(1, &outputFramebuffer_);
    program_ = 0;
    vertexArray_ = 0;
    outputFramebuffer_ = 0;
}

void AlphaPasses::Draw(bool premultiply, std::uint32_t sourceTexture, std::uint32_t height) const {
    glUseProgram(program_);
    glUniform1i(premultiply_, premultiply ? 1 : 0);
    // The index of the picture's last row, e.g. 1079 for 1080 rows.
    glUniform1i(topRow_, static_cast<GLint>(height) - 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceTexture);
    glBindVertexArray(vertexArray_);
    // Three vertices from a vertex array with no buffers attached, so the vertex stage gets no
    // attributes from it.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // FFGL's defaults again: the plugin may be called next.
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

void AlphaPasses::Premultiply(std::uint32_t sourceTexture, std::uint32_t targetFramebuffer, std::uint32_t width,
                              std::uint32_t height) const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    Draw(true, sourceTexture, height);
}

void AlphaPasses::Unpremultiply(std::uint32_t sourceTexture, std::uint32_t targetTexture, std::uint32_t width,
                                std::uint32_t height) const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, outputFramebuffer_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture, 0);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    Draw(false, sourceTexture, height);
    // Detaches the target so this framebuffer keeps no attachment to the caller's texture between
    // calls.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

}  // namespace zelto::gst
