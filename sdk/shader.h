// The SDK layer's shader object: builds a program from vertex, optional geometry and fragment
// texts through the process-wide program registry, and sets uniforms by name. Move-only;
// Release() gives the program back (the destructor makes no GL call), and so does a
// move-assignment onto an object that holds one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/gl.h"

namespace ffglex {

struct RegistryEntry;

class Shader {
public:
    Shader() = default;
    Shader(Shader&& other) noexcept;
    Shader& operator=(Shader&& other) noexcept;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader() = default;

    // Builds (or shares) the program. Compile and link errors go to the SDK log as
    // "Vertex Shader error: ", "Geometry Shader error: " or "Fragment Shader error: "
    // followed by the info log. On failure the object holds no program.
    bool Compile(std::string_view vertex, std::string_view fragment);
    bool Compile(std::string_view vertex, std::string_view geometry, std::string_view fragment,
                 const std::vector<std::string>& varyings = {});
    void Release();

    bool IsReady() const { return entry_ != nullptr; }
    GLuint Program() const;

    // Location of a uniform, cached per object; -1 when the program has no such uniform.
    GLint Location(const char* name);
    void SetInt(const char* name, int value);
    void SetFloat(const char* name, float value);
    void SetVec2(const char* name, float x, float y);
    void SetVec4(const char* name, float x, float y, float z, float w);

private:
    RegistryEntry* entry_ = nullptr;
    std::vector<std::pair<std::string, GLint>> locations_;
};

}  // namespace ffglex
