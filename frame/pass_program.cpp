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
    const std::string_view replacement = PassFragmentText(which);
    return program.Compile(vertex, replacement.empty() ? ownFragment : replacement, layout);
}

std::string_view PassProgramBuilder::PassFragmentText(PassShader) const { return {}; }

}  // namespace zelto
