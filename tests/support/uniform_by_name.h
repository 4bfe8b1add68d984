// Test probes set their programs' uniforms by name: a look-up per call is fine outside the
// plugin's frames, and keeps a probe's many ad-hoc uniforms readable. The program must be bound.
#pragma once

#include "sdk/gl.h"
#include "sdk/shader.h"

namespace zelto::test {

inline GLint UniformByName(const ffglex::Shader& program, const char* name) {
    return glGetUniformLocation(program.Program(), name);
}
inline void SetInt(const ffglex::Shader& program, const char* name, int value) {
    glUniform1i(UniformByName(program, name), value);
}
inline void SetFloat(const ffglex::Shader& program, const char* name, float value) {
    glUniform1f(UniformByName(program, name), value);
}
inline void SetVec2(const ffglex::Shader& program, const char* name, float x, float y) {
    glUniform2f(UniformByName(program, name), x, y);
}
inline void SetVec4(const ffglex::Shader& program, const char* name, float x, float y, float z, float w) {
    glUniform4f(UniformByName(program, name), x, y, z, w);
}

}  // namespace zelto::test
