/*
 * Picks the fragment text for a pass program and compiles it with a vertex shader, either at once
 * or in the background, and reports how far a program's link has got. Every Build and
 * BuildInBackground overload ends in Start, and the overloads without a vertex text use the shared
 * field vertex shader. PassFragmentText here returns an empty view, so the pass's own fragment is
 * used unless a derived builder overrides it.
 */
#include "frame/pass_program.h"

#include "shaders_glsl.h"

namespace zelto {

std::string_view FieldVertexText() { return {glsl::kFieldVertex, glsl::kFieldVertexSize}; }

bool PassProgramBuilder::Build(ffglex::Shader& program, PassShader which, std::string_view ownFragment,
                               const ffglex::UniformLayout& layout) const {
    return Build(program, which, FieldVertexText(), ownFragment, layout);
}

bool PassProgramBuilder::Build(ffglex::Shader& program, PassShader which, std::string_view vertex,
                               std::string_view ownFragment, const ffglex::UniformLayout& layout) const {
    return Start(program, which, vertex, ownFragment, layout, /*background=*/false);
}

bool PassProgramBuilder::BuildInBackground(ffglex::Shader& program, PassShader which, std::string_view ownFragment,
                                           const ffglex::UniformLayout& layout) const {
    return Start(program, which, FieldVertexText(), ownFragment, layout, /*background=*/true);
}

bool PassProgramBuilder::BuildInBackground(ffglex::Shader& program, PassShader which, std::string_view vertex,
                                           std::string_view ownFragment, const ffglex::UniformLayout& layout) const {
    return Start(program, which, vertex, ownFragment, layout, /*background=*/true);
}

bool PassProgramBuilder::Start(ffglex::Shader& program, PassShader which, std::string_view vertex,
                               std::string_view ownFragment, const ffglex::UniformLayout& layout,
                               bool background) const {
    const std::string_view replacement = PassFragmentText(which);
    // An empty replacement means there is none, and the pass's own fragment text is compiled.
    const std::string_view fragment = replacement.empty() ? ownFragment : replacement;
    return background ? program.CompileInBackground(vertex, fragment, layout) : program.Compile(vertex, fragment, layout);
}

// Checks for an already-ready program first, then whether any compile was started, and only then
// polls the link.
ProgramReadiness Readiness(ffglex::Shader& program) {
    if (program.IsReady()) return ProgramReadiness::kReady;
    if (!program.Holds()) return ProgramReadiness::kNotStarted;
    switch (program.Poll()) {
        case ffglex::ProgramStatus::kLinked:
            return ProgramReadiness::kReady;
        case ffglex::ProgramStatus::kLinking:
            return ProgramReadiness::kLinking;
        case ffglex::ProgramStatus::kFailed:
            // A failed link falls through to kFailed below, as does any status outside the three
            // handled here.
            break;
    }
    return ProgramReadiness::kFailed;
}

std::string_view PassProgramBuilder::PassFragmentText(PassShader) const { return {}; }

}  // namespace zelto
