// The seven debris programs, named, each with the handles of the uniforms it reads. They link
// in the background ahead of their first use, and stand or fall together: one that fails to
// build fails them all, remembered until Release.
#pragma once

#include <string_view>

#include "debris/debris_frame.h"
#include "pass_core/late_program.h"
#include "pass_core/pass_program.h"

namespace zelto {

// The uniforms of the pieces' look (debris_projection and debris_look), in every drawing
// program that draws or bounds the pieces.
struct DebrisLookUniforms {
    ffglex::Uniform aspect, lastDt, time, life, stretch, expand, twinkle, additive, quant, flutA, flutW, shape;

    // The frame's values and its material's look, on `program` (in use).
    void Set(const ffglex::Shader& program, const DebrisFrameValues& values) const;
};

// The uniforms of a draw over tiles (debris_tiles_vertex).
struct DebrisTilesUniforms {
    ffglex::Uniform targetSize, tileSize, tileSelect;
};

class DebrisPrograms {
public:
    // By the names a test may replace their text under.
    static constexpr std::string_view kSimulationProgram = "debris simulation";
    static constexpr std::string_view kAtlasProgram = "debris atlas";
    static constexpr std::string_view kPiecesProgram = "debris pieces";
    static constexpr std::string_view kCompositeProgram = "debris composite";
    static constexpr std::string_view kTileMaskProgram = "debris tile mask";
    static constexpr std::string_view kClearProgram = "debris clear";
    static constexpr std::string_view kPlainProgram = "debris plain";

    struct SimulationUniforms {
        ffglex::Uniform useMotion, dt, amount, inertia, seed, aspect, g, tau, inherit, pop, spin, life, sizeMin,
            sizeMax, spawn, drip, turb, sizeBy, rest, fric, collide, floor;
    };
    struct PiecesUniforms {
        DebrisLookUniforms look;
        ffglex::Uniform targetSize;
    };
    struct TileMaskUniforms {
        DebrisLookUniforms look;
        ffglex::Uniform targetSize, tileSize, maskSize;
    };
    struct CompositeUniforms {
        DebrisLookUniforms look;
        DebrisTilesUniforms tiles;
        ffglex::Uniform viewportOrigin;
    };

    // How to build them (on first need). No GL call.
    void Init(const PassProgramBuilder& builder) { builder_ = &builder; }
    // Starts linking every program not started yet, in the background.
    void StartAll();
    // Polls those linking, so that a finished link is settled at once; true once none is.
    bool SettleLinks();
    // True when every program is linked. Programs still linking from StartAll are waited for
    // without debris; those not started yet (debris used before any frame started them) start
    // now, side by side in the background, and this first use waits for them.
    bool Ready();
    bool Failed() const;
    void Release();
    int Held() const;

    LateProgram simulation, atlas, pieces, composite, tileMask, clear, plain;
    SimulationUniforms simulationUniforms;
    ffglex::Uniform atlasAspect;
    PiecesUniforms piecesUniforms;
    CompositeUniforms compositeUniforms;
    TileMaskUniforms tileMaskUniforms;
    DebrisTilesUniforms clearUniforms;
    DebrisTilesUniforms plainUniforms;

private:
    void FailAll();

    const PassProgramBuilder* builder_ = nullptr;
};

}  // namespace zelto
