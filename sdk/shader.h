// The SDK layer's shader object: builds a program from vertex, optional geometry and fragment
// texts through the process-wide program registry. The user names the uniforms it will set in
// a UniformLayout; the object resolves them once, when it obtains its linked program, and sets
// the layout's sampler units then, so a frame sets uniforms through handles and looks up no name. A
// program can also be linked in the background, where the context compiles in parallel, and
// polled until it is ready. Move-only; Release() gives the program back (the destructor makes no GL call), and so does
// a move-assignment onto an object that holds one.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/gl.h"
#include "sdk/program_registry.h"

namespace ffglex {

// One uniform of a layout, as UniformLayout::Add answers it: a shader built with that layout sets
// the uniform through it. A default handle names no uniform, and setting it does nothing.
class Uniform {
public:
    constexpr Uniform() = default;

private:
    friend class UniformLayout;
    friend class Shader;
    constexpr explicit Uniform(int index) : index_(index) {}
    int index_ = -1;
};

// The uniforms one user of a program sets, each added for the handle that sets it, and the fixed
// texture unit of each sampler it reads.
class UniformLayout {
public:
    struct Sampler {
        std::string name;
        int unit = 0;
    };

    UniformLayout() = default;
    explicit UniformLayout(std::initializer_list<Sampler> samplers) : samplers_(samplers) {}

    // Appends a uniform and answers its handle.
    Uniform Add(std::string name);
    void AddSampler(std::string name, int unit);

    int Size() const { return static_cast<int>(uniforms_.size()); }
    const std::vector<std::string>& Uniforms() const { return uniforms_; }
    const std::vector<Sampler>& Samplers() const { return samplers_; }

private:
    std::vector<std::string> uniforms_;
    std::vector<Sampler> samplers_;
};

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
    bool Compile(std::string_view vertex, std::string_view fragment, const UniformLayout& layout = {});
    bool Compile(std::string_view vertex, std::string_view geometry, std::string_view fragment,
                 const UniformLayout& layout, const std::vector<std::string>& varyings = {});
    // Starts compiling and linking without waiting, when the context has
    // GL_KHR_parallel_shader_compile; without it this is Compile. An identical program already
    // linked or linking on the context is shared. False when nothing could be started (empty
    // text, or a failure found at once, already logged).
    bool CompileInBackground(std::string_view vertex, std::string_view fragment, const UniformLayout& layout = {});
    // Whether a background link is complete: linked (the object is ready, its uniforms
    // resolved), still linking, or failed (logged once by whichever holder saw it first; the
    // object then holds nothing).
    ProgramStatus Poll();
    // Settles a program linking in the background now, waiting for the link if it has not
    // finished: linked, or failed (released).
    ProgramStatus Wait();
    void Release();

    bool IsReady() const { return ProgramRegistry::ProgramOf(handle_) != 0; }
    bool IsPending() const;
    // Holds a program, linked or still linking.
    bool Holds() const { return static_cast<bool>(handle_); }
    GLuint Program() const;

    // Location of the layout's `uniform`, resolved when the program was obtained; -1 when the
    // program does not use it (GL then ignores a set) or holds no program yet.
    GLint Location(Uniform uniform) const;

    // Setting the layout's `uniform` of the bound program.
    void SetInt(Uniform uniform, int value) const;
    void SetIVec2(Uniform uniform, int x, int y) const;
    void SetFloat(Uniform uniform, float value) const;
    void SetVec2(Uniform uniform, float x, float y) const;
    void SetVec3(Uniform uniform, float x, float y, float z) const;
    void SetVec4(Uniform uniform, float x, float y, float z, float w) const;

private:
    ProgramStatus Settle(bool wait);
    // Runs once whenever the object obtains a linked program (shared or freshly linked):
    // resolves the layout's locations and sets its sampler units.
    void OnProgramObtained();
    bool Build(const std::string& vertex, const std::string& geometry, const std::string& fragment,
               const std::vector<std::string>& varyings, bool wait);

    ProgramRegistry::Handle handle_;
    UniformLayout layout_;
    std::vector<GLint> locations_;
    bool obtained_ = false;  // OnProgramObtained ran for the program held
};

}  // namespace ffglex
