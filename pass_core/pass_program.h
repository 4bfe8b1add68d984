// Framework pass programs: the shared field vertex shader (a full-screen quad passing `uv`)
// linked with one pass's fragment text, through the SDK's shared program registry.
#pragma once

#include <string_view>

#include "sdk/shader.h"

namespace zelto {

std::string_view FieldVertexText();

// How a pass family gets its programs built. Each program has a name of its family's (declared
// beside the family, e.g. MaskFieldPass::kMaskProgram); the default builds the family's own
// fragment text, and the frame pipeline answers with the effect's replacement when there is one.
class PassProgramBuilder {
public:
    virtual ~PassProgramBuilder() = default;
    // Builds `program` from the field vertex shader and `ownFragment` or its replacement,
    // resolving `layout` once it is linked.
    bool Build(ffglex::Shader& program, std::string_view name, std::string_view ownFragment,
               const ffglex::UniformLayout& layout) const;
    // The same with a vertex text of the pass's own.
    bool Build(ffglex::Shader& program, std::string_view name, std::string_view vertex, std::string_view ownFragment,
               const ffglex::UniformLayout& layout) const;
    // The same, linked in the background where the context can (Shader::CompileInBackground);
    // the pass holds such a program in a LateProgram and polls it before its first use.
    bool BuildInBackground(ffglex::Shader& program, std::string_view name, std::string_view ownFragment,
                           const ffglex::UniformLayout& layout) const;
    bool BuildInBackground(ffglex::Shader& program, std::string_view name, std::string_view vertex,
                           std::string_view ownFragment, const ffglex::UniformLayout& layout) const;

protected:
    bool Start(ffglex::Shader& program, std::string_view name, std::string_view vertex, std::string_view ownFragment,
               const ffglex::UniformLayout& layout, bool background) const;

    // The one way to replace a pass's shader text: the fragment text that replaces the program
    // `name`'s own, empty to keep it. Tests replace one to force a failed build.
    virtual std::string_view PassFragmentText(std::string_view name) const;
};

}  // namespace zelto
