// The uniforms an ISF shader's translation adds to the effect programs' layout, after the
// framework's, with the indices the layout gives them: the ISF built-ins, one uniform per
// input, then each image's size, picture part, kind of picture and sampler. Each image the shader
// reads has a unit of its own past the framework's (units::kEffectImagesFirst up), in the
// translation's image order; an image it never reads has none.
#pragma once

#include <vector>

#include "isf/translate.h"
#include "sdk/shader.h"

namespace zelto {

struct IsfUniforms {
    struct Image {
        ffglex::Uniform size;
        ffglex::Uniform maxUV;
        ffglex::Uniform hostPicture;  // bool: the host's premultiplied picture is bound, not a straight copy
        int unit = -1;
    };

    static IsfUniforms AddTo(ffglex::UniformLayout& layout, const isf::Translation& translation);

    ffglex::Uniform renderSize, coordScale, time, timeDelta, frameIndex, date, passIndex;
    std::vector<ffglex::Uniform> inputs;  // the translation's input uniforms, in order
    std::vector<Image> images;  // the translation's images, in order
};

}  // namespace zelto
