// Framework pass programs: the shared field vertex shader (a full-screen quad passing `uv`)
// linked with one pass's fragment text, through the SDK's shared program registry.
#pragma once

#include <string_view>

#include "sdk/shader.h"

namespace zelto {

// Every framework pass program, for effects (and tests) that replace one's fragment text.
enum class PassShader {
    kMask,
    kSeparableBlur,
    kMotionField,
    kPhysics,
    kInputStabilise,
    kFieldStabilise,
    kInertiaLowPass,
    kReveal,
    kHistoryCopy,
    kBlitCopy,
};

std::string_view FieldVertexText();

// How a pass family gets its programs built. The default builds the family's own fragment
// text; FXBase answers with the effect's replacement when there is one.
class PassProgramBuilder {
public:
    virtual ~PassProgramBuilder() = default;
    // Builds `program` from the field vertex shader and `ownFragment` or its replacement.
    virtual bool Build(ffglex::Shader& program, PassShader which, std::string_view ownFragment) const;
};

}  // namespace zelto
