#include "frame/pass_program.h"

#include "shaders_glsl.h"

namespace zelto {

std::string_view FieldVertexText() { return {glsl::kFieldVertex, glsl::kFieldVertexSize}; }

bool PassProgramBuilder::Build(ffglex::Shader& program, PassShader, std::string_view ownFragment) const {
    return program.Compile(FieldVertexText(), ownFragment);
}

}  // namespace zelto
