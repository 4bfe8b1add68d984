#include "sdk/shader.h"

#include "sdk/gl_objects.h"
#include "sdk/log.h"
#include "sdk/platform.h"
#include "sdk/program_registry.h"

namespace ffglex {
namespace {

std::string InfoLog(GLuint object, bool isProgram) {
    char text[1024] = {0};  // the log is cut at 1023 characters
    GLsizei length = 0;
    if (isProgram)
        glGetProgramInfoLog(object, sizeof text, &length, text);
    else
        glGetShaderInfoLog(object, sizeof text, &length, text);
    return std::string(text, static_cast<std::size_t>(length));
}

// Compiles one stage; logs and answers 0 on failure.
GLuint CompileStage(GLenum stage, const std::string& text, const char* errorPrefix) {
    GLuint shader = gl::CreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        Log(std::string(errorPrefix) + InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

UniformLayout::UniformLayout(std::initializer_list<const char*> uniforms, std::initializer_list<Sampler> samplers)
    : uniforms_(uniforms.begin(), uniforms.end()), samplers_(samplers) {}

int UniformLayout::Add(std::string name) {
    uniforms_.push_back(std::move(name));
    return Size() - 1;
}

void UniformLayout::AddSampler(std::string name, int unit) { samplers_.push_back({std::move(name), unit}); }

Shader::Shader(Shader&& other) noexcept
    : entry_(std::exchange(other.entry_, nullptr)),
      layout_(std::move(other.layout_)),
      locations_(std::move(other.locations_)) {}

Shader& Shader::operator=(Shader&& other) noexcept {
    if (this != &other) {
        Release();  // gives back the program this object held, as Release() would
        entry_ = std::exchange(other.entry_, nullptr);
        layout_ = std::move(other.layout_);
        locations_ = std::move(other.locations_);
    }
    return *this;
}

bool Shader::Compile(std::string_view vertex, std::string_view fragment, const UniformLayout& layout) {
    return Compile(vertex, {}, fragment, layout);
}

bool Shader::Compile(std::string_view vertexView, std::string_view geometryView, std::string_view fragmentView,
                     const UniformLayout& layout, const std::vector<std::string>& varyings) {
    if (vertexView.empty()) return false;
    if (fragmentView.empty() && varyings.empty()) return false;
    Release();
    layout_ = layout;

    const std::string vertex(vertexView), geometry(geometryView), fragment(fragmentView);
    std::string key =
        ProgramRegistry::MakeKey(vertex, geometry, fragment, varyings.data(), varyings.size());
    void* context = platform::CurrentGlContext();
    if (RegistryEntry* shared = ProgramRegistry::Acquire(context, key)) {
        entry_ = shared;
        OnProgramObtained();
        return true;
    }

    GLuint stages[3] = {0, 0, 0};
    stages[0] = CompileStage(GL_VERTEX_SHADER, vertex, "Vertex Shader error: ");
    bool ok = stages[0] != 0;
    if (ok && !geometry.empty()) {
        stages[1] = CompileStage(GL_GEOMETRY_SHADER, geometry, "Geometry Shader error: ");
        ok = stages[1] != 0;
    }
    if (ok && !fragment.empty()) {
        stages[2] = CompileStage(GL_FRAGMENT_SHADER, fragment, "Fragment Shader error: ");
        ok = stages[2] != 0;
    }
    if (!ok) {
        for (GLuint stage : stages)
            if (stage != 0) glDeleteShader(stage);
        return false;
    }

    GLuint program = gl::CreateProgram();
    for (GLuint stage : stages)
        if (stage != 0) glAttachShader(program, stage);
    if (!varyings.empty()) {
        std::vector<const char*> names;
        for (const auto& name : varyings) names.push_back(name.c_str());
        glTransformFeedbackVaryings(program, static_cast<GLsizei>(names.size()), names.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    for (GLuint stage : stages) {
        if (stage == 0) continue;
        glDetachShader(program, stage);
        glDeleteShader(stage);
    }
    if (linked != GL_TRUE) {
        Log("Fragment Shader error: " + InfoLog(program, true));
        glDeleteProgram(program);
        return false;
    }
    entry_ = ProgramRegistry::Insert(context, std::move(key), program);
    OnProgramObtained();
    return true;
}

void Shader::Release() {
    if (entry_ == nullptr) return;
    ProgramRegistry::Release(entry_);
    entry_ = nullptr;
    locations_.clear();
}

GLuint Shader::Program() const { return ProgramRegistry::ProgramOf(entry_); }

void Shader::OnProgramObtained() {
    const GLuint program = Program();
    locations_.clear();
    for (const std::string& name : layout_.Uniforms())
        locations_.push_back(glGetUniformLocation(program, name.c_str()));
    // Sampler units never change for a program, so they are set here and not in a frame.
    for (const UniformLayout::Sampler& sampler : layout_.Samplers())
        if (const GLint location = glGetUniformLocation(program, sampler.name.c_str()); location >= 0)
            glProgramUniform1i(program, location, sampler.unit);
}

GLint Shader::Location(int index) const {
    return index >= 0 && index < static_cast<int>(locations_.size()) ? locations_[static_cast<std::size_t>(index)]
                                                                      : -1;
}

// A uniform the program does not use is skipped, as GL would ignore it.
void Shader::SetInt(int index, int value) const {
    if (const GLint location = Location(index); location >= 0) glUniform1i(location, value);
}
void Shader::SetIVec2(int index, int x, int y) const {
    if (const GLint location = Location(index); location >= 0) glUniform2i(location, x, y);
}
void Shader::SetFloat(int index, float value) const {
    if (const GLint location = Location(index); location >= 0) glUniform1f(location, value);
}
void Shader::SetVec2(int index, float x, float y) const {
    if (const GLint location = Location(index); location >= 0) glUniform2f(location, x, y);
}
void Shader::SetVec3(int index, float x, float y, float z) const {
    if (const GLint location = Location(index); location >= 0) glUniform3f(location, x, y, z);
}
void Shader::SetVec4(int index, float x, float y, float z, float w) const {
    if (const GLint location = Location(index); location >= 0) glUniform4f(location, x, y, z, w);
}

}  // namespace ffglex
