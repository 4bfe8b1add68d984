// The values one frame's passes share, computed at the start of RenderFrame.
#pragma once

#include "sdk/ffgl_abi.h"
#include "sdk/gl.h"

namespace zelto {

struct FrameContext {
    const ffgl::TextureInfo* hostInput = nullptr;  // the host's input 0, during the frame only
    GLuint inputTexture = 0;  // the host's texture, or the stabilised one once that pass ran
    float maxU = 1.f;         // picture width / hardware width
    float maxV = 1.f;
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;  // GL viewport on entry
    float renderScale = 1.f;
    int internalWidth = 16;
    int internalHeight = 16;
    bool bigOutput = false;
    int fieldHeight = 16;
    float fieldTexelX = 1.f / 480.f;
    float fieldTexelY = 1.f / 16.f;
    double hostTime = 0.0;
    float beatClock = 0.f;
};

}  // namespace zelto
