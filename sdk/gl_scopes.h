// Scoped GL bindings. Each one binds on construction and, at the end of its scope, returns
// the binding to the state hosts expect (or to what it saved, for framebuffers and the
// viewport). Passes use these instead of bare glBind* calls.
#pragma once

#include "sdk/gl.h"

namespace ffglex {

// Uses `program` for the scope, then the program that was in use before.
class ScopedProgram {
public:
    explicit ScopedProgram(GLuint program) {
        glGetIntegerv(GL_CURRENT_PROGRAM, &saved_);
        glUseProgram(program);
    }
    ~ScopedProgram() { glUseProgram(static_cast<GLuint>(saved_)); }
    ScopedProgram(const ScopedProgram&) = delete;
    ScopedProgram& operator=(const ScopedProgram&) = delete;

private:
    GLint saved_ = 0;
};

// Selects texture unit n; unit 0 is active again at the end.
class ScopedTextureUnit {
public:
    explicit ScopedTextureUnit(int unit) { glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit)); }
    ~ScopedTextureUnit() { glActiveTexture(GL_TEXTURE0); }
    ScopedTextureUnit(const ScopedTextureUnit&) = delete;
    ScopedTextureUnit& operator=(const ScopedTextureUnit&) = delete;
};

// Binds a 2D texture on the active unit; texture 0 at the end.
class ScopedTexture2D {
public:
    explicit ScopedTexture2D(GLuint texture) { glBindTexture(GL_TEXTURE_2D, texture); }
    ~ScopedTexture2D() { glBindTexture(GL_TEXTURE_2D, 0); }
    ScopedTexture2D(const ScopedTexture2D&) = delete;
    ScopedTexture2D& operator=(const ScopedTexture2D&) = delete;
};

// Binds a texture to a unit for the scope: unit n active, texture bound, then texture 0 on
// that unit and unit 0 active again.
class ScopedUnitTexture {
public:
    ScopedUnitTexture(int unit, GLuint texture) : unit_(unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
    }
    ~ScopedUnitTexture() {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit_));
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    ScopedUnitTexture(const ScopedUnitTexture&) = delete;
    ScopedUnitTexture& operator=(const ScopedUnitTexture&) = delete;

private:
    int unit_;
};

// 2D textures bound to several units for a scope. At its end every unit it bound gets texture
// 0 again and unit 0 is the active unit. Units are 0..79, the units every GL 4.1 context has
// in all (GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS; a fragment shader samples at most 16 of them at
// once); a unit outside that range is refused (false) and binds nothing.
class ScopedTextureUnits {
public:
    ScopedTextureUnits() = default;
    ~ScopedTextureUnits() {
        for (int unit = 0; unit < kUnits; ++unit) {
            if (!bound_[unit]) continue;
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
    }
    ScopedTextureUnits(const ScopedTextureUnits&) = delete;
    ScopedTextureUnits& operator=(const ScopedTextureUnits&) = delete;

    bool Bind(int unit, GLuint texture) {
        if (unit < 0 || unit >= kUnits) return false;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
        bound_[unit] = true;
        return true;
    }

    static constexpr int kUnits = 80;

private:
    bool bound_[kUnits] = {};
};

// Saves the draw and read framebuffer bindings, binds `framebuffer` to both, and rebinds
// the saved ones at the end.
class ScopedFramebuffer {
public:
    explicit ScopedFramebuffer(GLuint framebuffer) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDraw_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    ~ScopedFramebuffer() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(savedDraw_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead_));
    }
    ScopedFramebuffer(const ScopedFramebuffer&) = delete;
    ScopedFramebuffer& operator=(const ScopedFramebuffer&) = delete;

private:
    GLint savedDraw_ = 0;
    GLint savedRead_ = 0;
};

// Sets the viewport for the scope and puts the saved one back at the end.
class ScopedViewport {
public:
    ScopedViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
        glGetIntegerv(GL_VIEWPORT, saved_);
        glViewport(x, y, width, height);
    }
    ~ScopedViewport() { glViewport(saved_[0], saved_[1], saved_[2], saved_[3]); }
    ScopedViewport(const ScopedViewport&) = delete;
    ScopedViewport& operator=(const ScopedViewport&) = delete;

private:
    GLint saved_[4] = {0, 0, 0, 0};
};

}  // namespace ffglex
