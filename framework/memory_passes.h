// State of the optional effect memory: history frames, the pre-pass and the state passes.
#pragma once

#include "framework/ping_pong.h"
#include "sdk/render_target.h"

namespace zelto {

struct HistoryMemory {
    ffglex::RenderTarget targets[4];
    int width = 0;
    int height = 0;
    int writeIndex = 0;
    double captureTimes[4] = {0, 0, 0, 0};
    double lastCapture = -1.0;
};

struct PrePassMemory {
    ffglex::RenderTarget target;
    int width = 0;
    int height = 0;
};

struct StateMemory {
    PingPongPair pair;
    int width = 0;
    int height = 0;
    double clock = -1.0;
    float stepSeconds = 1.0f / 60.0f;
};

// w = max(8, round(size * scale)) per side, then capped at 1920 x 1080 pixels of area.
void MemorySize(int viewportWidth, int viewportHeight, float scale, int& width, int& height);

// The pre-pass size rule: at least min(ih, 720) rows, capped at max(4096, pixelCap) pixels,
// or the fixed size when one is set.
void PrePassSize(int internalWidth, int internalHeight, float scale, double pixelCap, int fixedWidth,
                 int fixedHeight, int& width, int& height);

}  // namespace zelto
