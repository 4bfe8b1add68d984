/*
 * Registers every ISF uniform with the layout and keeps the indices it returns. The order is
 * fixed: the built-ins, then the inputs, then for each image its size, maxUV, host-picture flag
 * and, for sampled images only, a sampler on the next texture unit.
 */
#include "effects/isf/isf_uniforms.h"

#include "pass_core/texture_units.h"

namespace zelto {

IsfUniforms IsfUniforms::AddTo(ffglex::UniformLayout& layout, const isf::Translation& translation) {
    using U = isf::TranslationUniforms;
    IsfUniforms uniforms;
    uniforms.renderSize = layout.Add(U::kRenderSize);
    uniforms.coordScale = layout.Add(U::kCoordScale);
    uniforms.time = layout.Add(U::kTime);
    uniforms.timeDelta = layout.Add(U::kTimeDelta);
    uniforms.frameIndex = layout.Add(U::kFrameIndex);
    uniforms.date = layout.Add(U::kDate);
    uniforms.passIndex = layout.Add(U::kPassIndex);
    for (const isf::InputUniform& input : translation.inputs) uniforms.inputs.push_back(layout.Add(input.name));
    int nextUnit = units::kEffectImagesFirst;
    for (const isf::ImageBinding& image : translation.images) {
        Image indices;
        indices.size = layout.Add(image.sizeUniform);
        indices.maxUV = layout.Add(image.maxUVUniform);
        indices.hostPicture = layout.Add("isfHostPicture_" + image.isfName);
        if (image.sampled) {
            // Units follow image order and skip unsampled images: for images that are sampled,
            // unsampled and sampled, the units are first and first+1.
            indices.unit = nextUnit++;
            layout.AddSampler(image.samplerUniform, indices.unit);
        }
        uniforms.images.push_back(indices);
    }
    return uniforms;
}

}  // namespace zelto
