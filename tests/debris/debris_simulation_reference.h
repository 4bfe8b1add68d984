// A CPU version of the debris simulation step, written from the algorithm (not from the
// shader), in single precision like the GPU. Float rounding differs a little between the two
// (fused multiply-adds, filtering weights), and the hashes amplify that, so the reference marks
// a slot ambiguous when one of its yes/no decisions came within a hair of its threshold; tests
// compare only the slots that are not.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "debris/debris_materials.h"

namespace zelto::test {

constexpr int kPieces = 96;

// One piece, in the layout of the four stage textures (stage s is floats 4s..4s+3).
struct Piece {
    float posX = 0, posY = 0, velX = 0, velY = 0;    // stage 0
    float life = 0, grav = 0, ang = 0, spin = 0;     // stage 1
    float size = 0, sd = 0, spawned = 0, lifeS = 0;  // stage 2
    float z = 0, vz = 0, tilt = 0, tspd = 0;         // stage 3

    const float* Stage(int s) const { return &posX + 4 * s; }
    float* Stage(int s) { return &posX + 4 * s; }
};
static_assert(sizeof(Piece) == 16 * sizeof(float), "a piece is four texels of four floats");
using PieceSet = std::array<Piece, kPieces>;

// A float texture as the GPU samples it: linear filter, clamp to edge.
struct FieldImage {
    int width = 0;
    int height = 0;
    std::vector<float> texels;  // width * height * 4, rows bottom-up

    FieldImage() = default;
    FieldImage(int w, int h) : width(w), height(h), texels(static_cast<std::size_t>(w) * h * 4, 0.f) {}
    float* At(int x, int y) { return texels.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
    std::array<float, 4> Sample(float u, float v) const;
};

struct SimulationInputs {
    const FieldImage* effect = nullptr;   // fxTex (only alpha matters)
    const FieldImage* physics = nullptr;  // rg body velocity / 1.6
    const FieldImage* mask = nullptr;     // r mask, g soft blur, b wide blur
    const FieldImage* motion = nullptr;   // r history; null: no motion field
    const DebrisMaterial* material = nullptr;
    float dt = 1.f / 60;
    float amount = 0.f;
    float inertia = 1.f;
    float collide = 1.f;
    float ground = 1.f;
    float aspect = 16.f / 9.f;
    std::uint32_t counter = 1;  // debris frames after this one's increment
};

float Hash21(float a, float b);
// h21 of (a scaleA, b scaleB) with the constant scales folded into the hash's own, as GLSL
// compilers fold (x c1) c2 into x (c1 c2): with arguments in the thousands the two orders give
// different hashes.
float Hash21Scaled(float a, float scaleA, float b, float scaleB);
float SeedFor(std::uint32_t counter);

// The next state of every piece; `ambiguous[i]` is set for slots the comparison should skip.
PieceSet SimulateReference(const PieceSet& current, const SimulationInputs& in, std::array<bool, kPieces>& ambiguous);

}  // namespace zelto::test
