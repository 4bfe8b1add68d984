/*
 * Builds framework pass programs. Every Build and BuildInBackground overload goes through Start.
 * Start picks the fragment text and compiles it either at once or in the background. The overloads
 * without a vertex text use the shared field vertex text.
 */
#include "pass_core/pass_program.h"

#include "shaders_glsl.h"

namespace zelto {

// The view is made from a pointer and a size, so the embedded text needs no terminator.
std::string_view FieldVertexText() { return {glsl::kFieldVertex, glsl::kFieldVertexSize}; }

bool PassProgramBuilder::Build(ffglex::Shader& program, std::string_view name, std::string_view ownFragment,
                               const ffglex::UniformLayout& layout) const {
    return Build(program, name, FieldVertexText(), ownFragment, layout);
}

bool PassProgramBuilder::Build(ffglex::Shader& program, std::string_view name, std::string_view vertex,
                               std::string_view ownFragment, const ffglex::UniformLayout& layout) const {
    return Start(program, name, vertex, ownFragment, layout, /*background=*/false);
}

bool PassProgramBuilder::BuildInBackground(ffglex::Shader& program, std::string_view name, std::string_view ownFragment,
                                           const ffglex::UniformLayout& layout) const {
    return Start(program, name, FieldVertexText(), ownFragment, layout, /*background=*/true);
}

bool PassProgramBuilder::BuildInBackground(ffglex::Shader& program, std::string_view name, std::string_view vertex,
                                           std::string_view ownFragment, const ffglex::UniformLayout& layout) const {
    return Start(program, name, vertex, ownFragment, layout, /*background=*/true);
}

bool PassProgramBuilder::Start(ffglex::Shader& program, std::string_view name, std::string_view vertex,
                               std::string_view ownFragment, const ffglex::UniformLayout& layout,
                               bool background) const {
    // A subclass may answer with replacement text for this program name; the base answers empty.
    const std::string_view replacement = PassFragmentText(name);
    const std::string_view fragment = replacement.empty() ? ownFragment : replacement;
    // The answer is the Shader's own compile result, which callers feed to LateProgram::Start.
    return background ? program.CompileInBackground(vertex, fragment, layout) : program.Compile(vertex, fragment, layout);
}

// Empty means no replacement, so the base builder always compiles each pass's own fragment text.
std::string_view PassProgramBuilder::PassFragmentText(std::string_view) const { return {}; }

}  // namespace zelto
