// What the fake test plugin remembers of the host's requests, read by the host tests through
// the exported FakePluginState(). Shared between the plugin module and the tests.
#pragma once

#include <cstdint>

#include "sdk/ffgl_abi.h"

namespace zelto::fake {

enum Parameter : std::uint32_t {
    kRed,        // "Red", standard, default 1
    kGreen,      // "Green", standard, default 0
    kBlue,       // "Blue", standard, default 0
    kAlpha,      // "Alpha", standard, default 1
    kDrawMode,   // "Draw_Mode", option: "Clear" 0, "Copy_Input" 1, "Show_Time" 2
    kLeak,       // "Leak", option: what the frame request leaves behind, see Leak
    kLabel,      // "Label", text, default "fake"
    kParameterCount
};

// State a frame request leaves changed on purpose when "Leak" selects it.
enum Leak : std::uint32_t {
    kLeakNone,
    kLeakTextureUnit3,
    kLeakActiveUnit,
    kLeakArrayBuffer,
    kLeakVertexArray,
    kLeakBlend,
    kLeakDepthFunction,
    kLeakColourMask,
    kLeakScissor,
    kLeakDrawFramebuffer,
    kLeakViewport,
    kLeakCount
};

struct State {
    int initialised = 0;      // code 34 minus code 2
    int liveInstances = 0;
    int frames = 0;
    double time = -1.0;       // last code 20
    float bpm = 0.0f;         // last code 38
    float barPhase = 0.0f;
    char hostName[32] = {};   // copied from code 39
    char hostVersion[32] = {};
    std::uint32_t sampleRate = 0;
    bool connected = false;
    ffgl::Viewport viewport{0, 0, 0, 0};  // from code 18, then 23
    ffgl::LogFn log = nullptr;
};

using StateFn = State* (*)();

}  // namespace zelto::fake
