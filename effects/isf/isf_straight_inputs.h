// The host's pictures as an ISF shader reads them. FFGL hosts hand over premultiplied pictures,
// ISF shaders expect straight ones and blend neighbouring texels of the straight colour when
// they read between texels; dividing a blended premultiplied read by its alpha gives another
// colour wherever alpha changes. So each frame every picture the shader reads is copied once
// into a straight one (a shared pool target of the picture's size, 32-bit float holding 8-bit
// steps; isf_straight.glsl says why), which the shader samples instead.
#pragma once

#include <vector>

#include "pass_core/shared_target_pool.h"
#include "sdk/ffgl_abi.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class IsfStraightInputs {
public:
    // Builds the copy program; false when it cannot be built.
    bool Init(int inputCount);
    // Copies the pictures of this frame (null: none, the stand-in is read instead); false when
    // a copy's target could not be made.
    bool Copy(const std::vector<const ffgl::TextureInfo*>& pictures, const ffglex::ScreenQuad& quad);
    // The straight copy of picture `index` made this frame; 0 when it has none.
    GLuint Texture(int index) const;
    void Release();

private:
    ffglex::Shader program_;
    ffglex::Uniform pictureMaxUV_;
    std::vector<SharedTargetPool::Handle> targets_;
    std::vector<char> copied_;  // whether the picture of that index was copied this frame
};

}  // namespace zelto
