#include "effects/isf/isf_uniforms.h"

#include <algorithm>
#include <iterator>

#include "frame/texture_units.h"

namespace zelto {

void IsfUniforms::AddTo(ffglex::UniformLayout& layout, const isf::Translation& translation) {
    using U = isf::TranslationUniforms;
    for (const char* name : {U::kRenderSize, U::kCoordScale, U::kTime, U::kTimeDelta, U::kFrameIndex, U::kDate,
                             U::kPassIndex})
        layout.Add(name);
    for (const isf::InputUniform& input : translation.inputs) layout.Add(input.name);
    std::size_t nextUnit = 0;
    for (const isf::ImageBinding& image : translation.images) {
        layout.Add(image.sizeUniform);
        layout.Add(image.maxUVUniform);
        layout.Add("isfHostPicture_" + image.isfName);
        // The shader's loading checked that the images fit the unit table.
        if (nextUnit < std::size(units::kEffectImages))
            layout.AddSampler(image.samplerUniform, units::kEffectImages[nextUnit++]);
    }
}

bool IsfUniforms::Resolve(const ffglex::UniformLayout& layout, const isf::Translation& translation) {
    const auto& names = layout.Uniforms();
    const auto first = std::find(names.begin(), names.end(), isf::TranslationUniforms::kRenderSize);
    if (first == names.end()) return false;
    int index = static_cast<int>(first - names.begin());
    for (int* slot : {&renderSize, &coordScale, &time, &timeDelta, &frameIndex, &date, &passIndex}) *slot = index++;
    inputs.clear();
    for (std::size_t i = 0; i < translation.inputs.size(); ++i) inputs.push_back(index++);
    images.clear();
    std::size_t nextUnit = 0;
    for (std::size_t i = 0; i < translation.images.size(); ++i) {
        Image indices;
        indices.size = index++;
        indices.maxUV = index++;
        indices.hostPicture = index++;
        if (nextUnit < std::size(units::kEffectImages)) indices.unit = units::kEffectImages[nextUnit++];
        images.push_back(indices);
    }
    return true;
}

}  // namespace zelto
