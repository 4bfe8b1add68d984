/*
 * Builds GL programs from shader texts and shares them through a program registry, looked up by
 * the current context and a key made from the texts and varyings. Build either takes a handle to a
 * matching entry, or compiles each stage, links a new program and inserts it. Without waiting, the
 * stage and link results are read later by ResolveLink, called from Poll or Wait. The first holder
 * to settle an entry logs its errors and deletes its stages, and the entry's stored status answers
 * later holders. When a linked program is first obtained, OnProgramObtained resolves the layout's
 * uniforms in layout order, so a Uniform's index selects its location.
 */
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
    // The string is sized from the reported length, so an empty log gives an empty string.
    return std::string(text, static_cast<std::size_t>(length));
}

// Compiles one stage. Waiting, it logs and answers 0 on failure; in the background the
// status is read once the program's link is complete (ResolveLink).
GLuint CompileStage(GLenum stage, const std::string& text, const char* errorPrefix, bool wait) {
    GLuint shader = gl::CreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // In the background the shader is returned even if it will fail to compile; that failure
    // surfaces only in ResolveLink.
    if (!wait) return shader;
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // The failed shader is deleted here, and Build deletes any stages compiled before it.
    if (ok != GL_TRUE) {
        Log(std::string(errorPrefix) + InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Indexed like the stage arrays in Build and in ProgramEntry: 0 vertex, 1 geometry, 2 fragment.
const char* const kStageErrors[3] = {"Vertex Shader error: ", "Geometry Shader error: ", "Fragment Shader error: "};

bool ParallelCompileAvailable() { return GLEW_KHR_parallel_shader_compile != 0; }

// Settles a background link once the context reports it complete (at once when `wait`):
// the first stage that failed to compile, or else a failed link, is logged; the stages go.
ProgramStatus ResolveLink(ProgramEntry& entry, bool wait) {
    // An entry already linked or failed returns its stored status, so its errors are logged only
    // by the first holder that resolved it.
    if (entry.status != ProgramStatus::kLinking) return entry.status;
    // Without the extension there is no completion query, and the status reads below block until
    // the link ends.
    if (!wait && ParallelCompileAvailable()) {
        GLint complete = GL_FALSE;
        glGetProgramiv(entry.program, GL_COMPLETION_STATUS_KHR, &complete);
        if (complete != GL_TRUE) return ProgramStatus::kLinking;
    }
    bool ok = true;
    // The loop stops at the first failed stage, so one compile error is logged and the link log is
    // skipped; empty slots are passed over.
    for (int i = 0; i < 3 && ok; ++i) {
        if (entry.stages[i] == 0) continue;
        GLint compiled = GL_FALSE;
        glGetShaderiv(entry.stages[i], GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            Log(std::string(kStageErrors[i]) + InfoLog(entry.stages[i], false));
            ok = false;
        }
    }
    if (ok) {
        GLint linked = GL_FALSE;
        glGetProgramiv(entry.program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            Log("Fragment Shader error: " + InfoLog(entry.program, true));
            ok = false;
        }
    }
    // Stages go whatever the outcome, since a linked program keeps its code; zeroing the slots
    // prevents a second deletion.
    for (GLuint& stage : entry.stages) {
        if (stage == 0) continue;
        glDetachShader(entry.program, stage);
        glDeleteShader(stage);
        stage = 0;
    }
    entry.status = ok ? ProgramStatus::kLinked : ProgramStatus::kFailed;
    return entry.status;
}

}  // namespace

Uniform UniformLayout::Add(std::string name) {
    uniforms_.push_back(std::move(name));
    // The index is the uniform's position in uniforms_, which locations_ mirrors; the third Add
    // returns index 2.
    return Uniform(Size() - 1);
}

void UniformLayout::AddSampler(std::string name, int unit) { samplers_.push_back({std::move(name), unit}); }

// The source is left with an empty handle and obtained_ false, so its Release afterwards returns
// at once.
Shader::Shader(Shader&& other) noexcept
    : handle_(std::exchange(other.handle_, {})),
      layout_(std::move(other.layout_)),
      locations_(std::move(other.locations_)),
      obtained_(std::exchange(other.obtained_, false)) {}

Shader& Shader::operator=(Shader&& other) noexcept {
    if (this != &other) {
        Release();  // gives back the program this object held, as Release() would
        handle_ = std::exchange(other.handle_, {});
        layout_ = std::move(other.layout_);
        locations_ = std::move(other.locations_);
        obtained_ = std::exchange(other.obtained_, false);
    }
    return *this;
}

bool Shader::Compile(std::string_view vertex, std::string_view fragment, const UniformLayout& layout) {
    return Compile(vertex, {}, fragment, layout);
}

bool Shader::Compile(std::string_view vertex, std::string_view geometry, std::string_view fragment,
                     const UniformLayout& layout, const std::vector<std::string>& varyings) {
    if (vertex.empty()) return false;
    // An empty fragment text is accepted only when varyings are given for transform feedback.
    if (fragment.empty() && varyings.empty()) return false;
    Release();
    // The layout is copied because OnProgramObtained reads it when the program is obtained, which
    // may be a later Poll.
    layout_ = layout;
    return Build(std::string(vertex), std::string(geometry), std::string(fragment), varyings, /*wait=*/true);
}

bool Shader::CompileInBackground(std::string_view vertex, std::string_view fragment, const UniformLayout& layout) {
    if (vertex.empty() || fragment.empty()) return false;
    Release();
    layout_ = layout;
    // Without the extension wait is true, so this acts as Compile without geometry or varyings.
    return Build(std::string(vertex), {}, std::string(fragment), {}, /*wait=*/!ParallelCompileAvailable());
}

bool Shader::Build(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                   const std::vector<std::string>& varyings, bool wait) {
    std::string key = ProgramRegistry::MakeKey(vertex, geometry, fragment, varyings.data(), varyings.size());
    void* context = platform::CurrentGlContext();
    if (ProgramRegistry::Handle shared = ProgramRegistry::Acquire(context, key)) {
        handle_ = shared;
        // Shared while it links: waiting means settling it now; otherwise Poll settles it.
        ProgramEntry& entry = *ProgramRegistry::Entry(handle_);
        // A shared entry that already failed also gives false, after Release drops this object's
        // handle.
        if (wait && ResolveLink(entry, true) != ProgramStatus::kLinked) {
            Release();
            return false;
        }
        // A shared entry still linking leaves locations unresolved until Settle obtains it.
        if (entry.status == ProgramStatus::kLinked) OnProgramObtained();
        return true;
    }

    GLuint stages[3] = {0, 0, 0};
    const std::string* texts[3] = {&vertex, &geometry, &fragment};
    const GLenum kinds[3] = {GL_VERTEX_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        // The vertex stage is compiled even when empty; geometry and fragment are skipped when
        // empty, leaving 0 in their slots.
        if (i > 0 && texts[i]->empty()) continue;
        stages[i] = CompileStage(kinds[i], *texts[i], kStageErrors[i], wait);
        ok = stages[i] != 0;
    }
    // A stage that failed while waiting already deleted itself; a bad fragment, say, leaves vertex
    // and geometry to delete here.
    if (!ok) {
        for (GLuint stage : stages)
            if (stage != 0) glDeleteShader(stage);
        return false;
    }

    ProgramEntry entry;
    entry.key = std::move(key);
    entry.program = gl::CreateProgram();
    entry.status = ProgramStatus::kLinking;
    for (int i = 0; i < 3; ++i) {
        entry.stages[i] = stages[i];
        if (stages[i] != 0) glAttachShader(entry.program, stages[i]);
    }
    // Varyings must be set before glLinkProgram; the c_str pointers stay valid because the vector
    // outlives the call.
    if (!varyings.empty()) {
        std::vector<const char*> names;
        for (const auto& name : varyings) names.push_back(name.c_str());
        glTransformFeedbackVaryings(entry.program, static_cast<GLsizei>(names.size()), names.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(entry.program);
    // A waiting link that fails is not inserted; ResolveLink already deleted the stages, leaving
    // only the program to delete.
    if (wait && ResolveLink(entry, true) != ProgramStatus::kLinked) {
        glDeleteProgram(entry.program);
        return false;
    }
    handle_ = ProgramRegistry::Insert(context, std::move(entry));
    if (wait) OnProgramObtained();
    return true;
}

ProgramStatus Shader::Poll() { return Settle(/*wait=*/false); }

ProgramStatus Shader::Wait() { return Settle(/*wait=*/true); }

ProgramStatus Shader::Settle(bool wait) {
    ProgramEntry* entry = ProgramRegistry::Entry(handle_);
    // No registry entry reads as failed.
    if (entry == nullptr) return ProgramStatus::kFailed;
    const ProgramStatus status = ResolveLink(*entry, wait);
    if (status == ProgramStatus::kLinked && !obtained_) OnProgramObtained();
    // A failed program is released here, so it is released no matter which holder settles it.
    if (status == ProgramStatus::kFailed) Release();
    return status;
}

bool Shader::IsPending() const {
    const ProgramEntry* entry = ProgramRegistry::Entry(handle_);
    return entry != nullptr && entry->status == ProgramStatus::kLinking;
}

void Shader::Release() {
    if (!handle_) return;
    ProgramRegistry::Release(handle_);
    locations_.clear();
    obtained_ = false;
}

GLuint Shader::Program() const { return ProgramRegistry::ProgramOf(handle_); }

void Shader::OnProgramObtained() {
    const GLuint program = Program();
    obtained_ = true;
    // Stale locations are cleared because a program can be obtained again after a Release.
    locations_.clear();
    for (const std::string& name : layout_.Uniforms())
        locations_.push_back(glGetUniformLocation(program, name.c_str()));
    // Sampler units never change for a program, so they are set here and not in a frame.
    for (const UniformLayout::Sampler& sampler : layout_.Samplers())
        if (const GLint location = glGetUniformLocation(program, sampler.name.c_str()); location >= 0)
            glProgramUniform1i(program, location, sampler.unit);
}

GLint Shader::Location(Uniform uniform) const {
    const int index = uniform.index_;
    // An index outside the resolved range, such as the default -1 or any index before the program
    // is obtained, gives -1, which the setters skip.
    return index >= 0 && index < static_cast<int>(locations_.size()) ? locations_[static_cast<std::size_t>(index)]
                                                                      : -1;
}

// A uniform the program does not use is skipped, as GL would ignore it.
void Shader::SetInt(Uniform uniform, int value) const {
    if (const GLint location = Location(uniform); location >= 0) glUniform1i(location, value);
}
void Shader::SetIVec2(Uniform uniform, int x, int y) const {
    if (const GLint location = Location(uniform); location >= 0) glUniform2i(location, x, y);
}
void Shader::SetFloat(Uniform uniform, float value) const {
    if (const GLint location = Location(uniform); location >= 0) glUniform1f(location, value);
}
void Shader::SetVec2(Uniform uniform, float x, float y) const {
    if (const GLint location = Location(uniform); location >= 0) glUniform2f(location, x, y);
}
void Shader::SetVec3(Uniform uniform, float x, float y, float z) const {
    if (const GLint location = Location(uniform); location >= 0) glUniform3f(location, x, y, z);
}
void Shader::SetVec4(Uniform uniform, float x, float y, float z, float w) const {
    if (const GLint location = Location(uniform); location >= 0) glUniform4f(location, x, y, z, w);
}

}  // namespace ffglex
