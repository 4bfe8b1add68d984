// An ISF shader's last pass drawn alone, as an ISF host draws it: the translated text in a
// program of its own (SDK header, parameter uniforms, no framework), one full-screen draw with
// the shader's uniforms set as the effect sets them, reading the straight copy of the input the
// effect made in its last frame. What the effect with neutral controls must equal, and what its
// cost is measured against. Single-pass shaders with no image but the input.
#pragma once

#include "effects/isf/isf_effect.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto {

class IsfBareDraw {
public:
    // After the effect's GL initialisation, which makes its layout.
    bool Build(const IsfEffect& effect);
    // Draws into the bound framebuffer at its viewport (width x height), parameters as the
    // effect holds them, TIME 0 and FRAMEINDEX 0.
    void Draw(const IsfEffect& effect, const ffgl::TextureInfo& input, int width, int height);
    void Release();

private:
    ffglex::Shader program_;
    ffglex::ScreenQuad quad_;
};

}  // namespace zelto
