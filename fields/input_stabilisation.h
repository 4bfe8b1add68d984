// State of the input stabilisation and of the reveal field that compares stabilised frames.
#pragma once

#include "framework/ping_pong.h"
#include "sdk/shader.h"

namespace zelto {

struct InputStabilisation {
    PingPongPair pair;  // RGBA8 at the input's hardware size (limited below render scale 0.999)
    int width = 0;      // recorded size of the pair
    int height = 0;
    WarmUp warmUp;
    bool active = false;  // ran on the previous frame
};

struct RevealField {
    ffglex::Shader program;  // built on first need
    bool buildFailed = false;
    PingPongPair pair;  // RGBA16F (so trails fade to 0), the stabilised pair's size
    WarmUp warmUp;
    bool active = false;  // wanted on the previous frame
};

}  // namespace zelto
