// TEST ONLY: draws the frame a DebrisPass has just drawn, from the same state, atlas, colour
// target and clock, with the per-pixel reference program (shaders/debris_render_reference.glsl).
#pragma once

#include "debris/debris_pass.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"

namespace zelto::test {

class DebrisReferenceRenderer {
public:
    bool Create();
    void Release();
    // Into the bound framebuffer at the given viewport; restores what it binds and the viewport.
    void Draw(const DebrisPass& pass, int materialOption, float frameStepSeconds, int x, int y, int width, int height);

private:
    ffglex::Shader program_;
    ffglex::ScreenQuad quad_;
};

}  // namespace zelto::test
