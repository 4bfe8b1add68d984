// The debris simulation against the CPU reference on crafted fields and states, and the pass's
// decisions and lifecycle: the spawn search, collisions, floor, sides, retirement, frame-rate
// independence, controls at their edges, resize, failed builds, off and on, bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <algorithm>

#include "debris/debris_clock.h"
#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"
#include "tests/debris/debris_test_support.h"

namespace zelto::test {
namespace {

// This is the pass's prepared internal size. Field distances below are scaled by kAspect so they
// are measured in frame heights.
constexpr int kInternalWidth = 64, kInternalHeight = 36;  // aspect 16:9
constexpr float kAspect = 16.f / 9.f;
// GPU and CPU differ by float rounding (fused operations, filter weights): a few ulps per step,
// relative to the value's size.
constexpr float kStateTolerance = 2e-4f;

// A round body of radius `radius` (frame heights) at uv (cx, cy), moving at (vx, vy) uv/s: r the
// hard mask, g a soft blur over 0.05, b a wide blur over 0.2 that grows towards the inside. The
// physics field carries the velocity over the body and a margin around it.
void PaintBody(DebrisRig& rig, float cx, float cy, float radius, float vx, float vy) {
    // Samples at texel centres. The field is written for every texel, so it replaces whatever the
    // rig held.
    for (int y = 0; y < DebrisRig::kFieldHeight; ++y)
        for (int x = 0; x < DebrisRig::kFieldWidth; ++x) {
            const float u = (x + 0.5f) / DebrisRig::kFieldWidth, v = (y + 0.5f) / DebrisRig::kFieldHeight;
            // x is scaled by aspect so d is in frame heights: a texel 0.1 uv right of the centre
            // is about 0.178 away.
            const float d = std::hypot((u - cx) * kAspect, v - cy);
            float* m = rig.mask.At(x, y);
            m[0] = d < radius ? 1.f : 0.f;
            // This is 0.5 on the outline, rising to 1 at 0.025 inside and falling to 0 at 0.025
            // outside. m[2] does the same over 0.1.
            m[1] = std::clamp(0.5f + (radius - d) / 0.05f, 0.f, 1.f);
            m[2] = std::clamp(0.5f + (radius - d) / 0.2f, 0.f, 1.f);
            m[3] = 0.5f;
            float* p = rig.physics.At(x, y);
            const bool moving = d < radius + 0.1f;
            // Velocity is stored at 1/1.6 of the uv/s value, so vx 1 is written as 0.625. The
            // stored value covers the body plus a 0.1 margin.
            p[0] = moving ? vx / 1.6f : 0.f;
            p[1] = moving ? vy / 1.6f : 0.f;
        }
}

// The effect's picture: opaque white where `opaque` says so, transparent elsewhere.
void PaintPicture(DebrisRig& rig, const std::function<bool(float, float)>& opaque) {
    for (int y = 0; y < rig.picture.height; ++y)
        for (int x = 0; x < rig.picture.width; ++x) {
            // The predicate gets texel-centre uv in [0, 1], and all four channels are set, so
            // opaque means white with alpha 1.
            const bool on = opaque((x + 0.5f) / rig.picture.width, (y + 0.5f) / rig.picture.height);
            std::fill_n(rig.picture.At(x, y), 4, on ? 1.f : 0.f);
        }
}

class DebrisSimulationGL : public DebrisGlTest {
protected:
    // The last two sizes keep the same 16:9 aspect as the internal size.
    DebrisRig rig{kInternalWidth, kInternalHeight, 32, 18};

    // One frame on the GPU and the same frame on the CPU from the state the GPU started from.
    PieceSet StepAndCompare(const DebrisControls& controls, float dt, const char* what) {
        // The reference starts from the GPU's own state before the step, so any error stays within
        // one frame instead of building up.
        const PieceSet before = rig.State();
        EXPECT_TRUE(rig.Step(controls, dt));
        const PieceSet after = rig.State();
        std::array<bool, kPieces> ambiguous{};
        // SimulateReference fills `ambiguous`, and CompareStates uses those flags when comparing
        // the two sets.
        const PieceSet expected = SimulateReference(before, rig.ReferenceInputs(controls, dt), ambiguous);
        const std::string differences = CompareStates(after, expected, ambiguous, kStateTolerance);
        EXPECT_TRUE(differences.empty()) << what << ": " << differences;
        return after;
    }
};

// ---- Live pieces -----------------------------------------------------------------------------

struct LiveCase {
    const char* name;
    int material;
    Piece piece;
    DebrisControls controls;
    // If true, the case paints a body at the centre before stepping, moving right at 1 uv/s.
    bool body;   // a body at (0.5, 0.5), radius 0.25, moving right at 1 uv/s
    int frames;
    // Receives the piece as it was before the last step and as it is after it.
    std::function<void(const Piece& before, const Piece& after)> check;
};

// Depth defaults to 0, so every call resets z unless it is given.
Piece With(Piece p, float velX, float velY, float z = 0.f) {
    p.velX = velX;
    p.velY = velY;
    p.z = z;
    return p;
}

// Only the collide and ground controls change; everything else keeps the material's defaults from
// Controls.
DebrisControls ControlsWith(int material, float collide, float ground) {
    DebrisControls c = Controls(material);
    c.collide = collide;
    c.ground = ground;
    return c;
}

// Just inside the right edge of the body, which moves right into it; old enough to collide.
const Piece kOnLimb = With(LivePiece(0.5f + 0.24f / kAspect, 0.5f, 0.02f, 0.9f), 0.f, 0.f);
// 0.03 + 0.02 * 0.5 = 0.04.
const float kFloorSolid = 0.03f + 0.02f * 0.5f;  // floor line of a 0.02 piece

const LiveCase kLiveCases[] = {
    {"hit by a moving limb", kSolid, kOnLimb, Controls(kSolid), true, 1,
     [](const Piece& b, const Piece& a) {
         // The body moves at 1 uv/s, so a velocity above 1 means the full limb speed plus a push
         // outward.
         EXPECT_GT(a.velX, 1.f) << "the limb hands the piece its momentum";
         EXPECT_GT(a.posX, b.posX) << "pushed out of the body";
     }},
    {"limb with Collide 0 passes through", kSolid, kOnLimb, ControlsWith(kSolid, 0.f, 1.f), true, 1,
     [](const Piece&, const Piece& a) { EXPECT_NEAR(a.velX, 0.f, 1e-6f); }},
    {"Light ignores the body", kLight, kOnLimb, Controls(kLight), true, 1,
     [](const Piece&, const Piece& a) { EXPECT_NEAR(a.velX, 0.f, 0.01f); }},
    {"too young to collide", kSolid, LivePiece(0.5f + 0.24f / kAspect, 0.5f, 0.02f, 0.99f), Controls(kSolid), true, 1,
     [](const Piece&, const Piece& a) { EXPECT_NEAR(a.velX, 0.f, 1e-6f); }},
    {"off the body's plane", kSolid, With(kOnLimb, 0.f, 0.f, 0.3f), Controls(kSolid), true, 1,
     [](const Piece&, const Piece& a) { EXPECT_NEAR(a.velX, 0.f, 1e-6f); }},
    {"lands on the floor and rests", kSolid, With(LivePiece(0.3f, 0.08f, 0.02f, 0.9f), 0.1f, -1.f), Controls(kSolid),
     false, 90,
     [](const Piece&, const Piece& a) {
         // After 90 frames (1.5 s), a piece that starts at 0.08 falling at -1 has settled exactly
         // on the 0.04 line with no vertical speed.
         EXPECT_FLOAT_EQ(a.posY, kFloorSolid);
         EXPECT_EQ(a.velY, 0.f);
     }},
    {"Ground 0.5: no floor", kSolid, With(LivePiece(0.3f, 0.08f, 0.02f, 0.9f), 0.f, -1.f), ControlsWith(kSolid, 1.f, 0.5f),
     false, 10, [](const Piece&, const Piece& a) { EXPECT_LT(a.posY, kFloorSolid - 0.05f); }},
    {"Ground 0.51: floor", kSolid, With(LivePiece(0.3f, 0.08f, 0.02f, 0.9f), 0.f, -1.f), ControlsWith(kSolid, 1.f, 0.51f),
     false, 10, [](const Piece&, const Piece& a) { EXPECT_GE(a.posY, kFloorSolid); }},
    {"Collide 0: falls through the floor", kSolid, With(LivePiece(0.3f, 0.08f, 0.02f, 0.9f), 0.f, -1.f),
     ControlsWith(kSolid, 0.f, 1.f), false, 10, [](const Piece&, const Piece& a) { EXPECT_LT(a.posY, kFloorSolid - 0.05f); }},
    {"bounces off the left side", kSolid, With(LivePiece(0.002f, 0.6f, 0.02f, 0.9f), -1.f, 0.f), Controls(kSolid), false, 1,
     [](const Piece&, const Piece& a) {
         // The piece is clamped to the side, and its velocity is reflected from -1 with some loss.
         EXPECT_EQ(a.posX, 0.f);
         EXPECT_GT(a.velX, 0.4f);
     }},
    {"bounces off the right side", kSparks, With(LivePiece(0.998f, 0.6f, 0.01f, 0.9f), 1.f, 0.f), Controls(kSparks), false,
     1, [](const Piece&, const Piece& a) { EXPECT_LT(a.velX, -0.3f); }},
    {"Collide 0: leaves through the side", kSolid, With(LivePiece(0.002f, 0.6f, 0.02f, 0.9f), -1.f, 0.f),
     ControlsWith(kSolid, 0.f, 1.f), false, 1, [](const Piece&, const Piece& a) { EXPECT_LT(a.posX, 0.f); }},
    {"rising gas leaves at the top", kGasFire, With(LivePiece(0.5f, 1.34f, 0.03f, 0.9f), 0.f, 1.f), Controls(kGasFire),
     false, 2, [](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.f); }},
    {"retires at the end of its life", kSolid, LivePiece(0.5f, 0.6f, 0.02f, 0.004f), Controls(kSolid), false, 1,
     [](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.f); }},
    {"retired beyond the frame", kLight, With(LivePiece(1.19f, 0.6f, 0.01f, 0.9f), 1.f, 0.f), Controls(kLight), false, 2,
     [](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.f); }},
    {"depth stays in range", kSolid, With(LivePiece(0.5f, 0.6f, 0.02f, 0.9f), 0.f, 0.f, -1.09f), Controls(kSolid), false,
     5, [](const Piece&, const Piece& a) { EXPECT_GE(a.z, -1.1f); }},
};

// Each kLiveCases entry runs as its own test on a fresh fixture.
class DebrisLiveGL : public DebrisSimulationGL, public testing::WithParamInterface<LiveCase> {};

TEST_P(DebrisLiveGL, MatchesTheReference) {
    const LiveCase& c = GetParam();
    if (c.body) PaintBody(rig, 0.5f, 0.5f, 0.25f, 1.f, 0.f);
    PieceSet pieces{};
    Piece start = c.piece;
    // A piece with no gravity of its own takes its material's mG. Light is then forced to 0.05.
    start.grav = start.grav == 0.f ? MaterialFor(c.material).mG : start.grav;
    if (c.material == kLight) start.grav = 0.05f;
    // Only the depth case starts below -1, and it gets a further push deeper so the range limit is
    // actually reached.
    start.vz = start.z < -1.f ? -2.f : 0.f;
    // Slot 40 is used for every case, and all other slots stay empty.
    pieces[40] = start;
    rig.LoadState(pieces);
    Piece before = start;
    for (int frame = 0; frame < c.frames; ++frame) {
        // Refreshed each frame, so the check sees the input of the final step rather than the
        // start.
        before = rig.State()[40];
        StepAndCompare(c.controls, 1.f / 60, c.name);
    }
    c.check(before, rig.State()[40]);
}

INSTANTIATE_TEST_SUITE_P(Cases, DebrisLiveGL, testing::ValuesIn(kLiveCases),
                         [](const testing::TestParamInfo<LiveCase>& param) {
                             std::string name = param.param.name;
                             // Test parameter names may only hold letters, digits and underscores,
                             // so "Ground 0.5: no floor" becomes "Ground_0_5__no_floor".
                             for (char& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Drag and gravity are solved exactly over the step, so a piece's path does not depend on the
// frame rate: the same flight at 30 and 60 frames per second, and the same resting place.
TEST_F(DebrisSimulationGL, FlightAndLandingAreFrameRateIndependent) {
    struct Flight {
        int material;
        float ground;
        float seconds;
        float tolerance;  // free flight: float rounding only; a landing is detected up to a frame late
    } flights[] = {{kSolid, 0.f, 0.4f, 2e-4f}, {kWater, 0.f, 0.4f, 2e-4f}, {kSolid, 1.f, 2.f, 0.01f}};
    for (const Flight& flight : flights) {
        Piece thrown = With(LivePiece(0.2f, 0.5f, 0.02f, 1.f), 0.3f, 0.6f);
        thrown.grav = 4.9f;
        thrown.lifeS = 1.39f;
        Piece landed[2];
        for (int rate = 0; rate < 2; ++rate) {
            const int fps = rate == 0 ? 30 : 60;
            PieceSet pieces{};
            pieces[7] = thrown;
            rig.LoadState(pieces);
            DebrisControls controls = ControlsWith(flight.material, 1.f, flight.ground);
            // 0.0011 is just above the 0.001 amount that switches the pass off, so the pass still
            // runs but rarely spawns.
            controls.amount = 0.0011f;
            // 0.4 s is 12 frames at 30 fps and 24 at 60. 2 s is 60 and 120.
            const int frames = static_cast<int>(std::lround(flight.seconds * fps));
            for (int i = 0; i < frames; ++i) StepAndCompare(controls, 1.f / static_cast<float>(fps), "flight");
            landed[rate] = rig.State()[7];
            // The piece must still be alive, so the positions being compared are real flights and
            // not retired slots.
            ASSERT_GT(landed[rate].life, 0.f);
        }
        EXPECT_NEAR(landed[0].posX, landed[1].posX, flight.tolerance) << "material " << flight.material;
        EXPECT_NEAR(landed[0].posY, landed[1].posY, flight.tolerance) << "material " << flight.material;
    }
}

// ---- Spawning --------------------------------------------------------------------------------

int SpawnedCount(const PieceSet& pieces) {
    int count = 0;
    // spawned is a 0/1 flag stored as a float, so it is compared against 0.5.
    for (const Piece& p : pieces) count += p.spawned > 0.5f ? 1 : 0;
    return count;
}

TEST_F(DebrisSimulationGL, SpawnsOnlyOnAMovingEdgeWhereTheEffectIsOpaque) {
    PaintBody(rig, 0.5f, 0.5f, 0.25f, 0.8f, 0.f);
    // The picture is opaque only in the upper half, v > 0.5.
    PaintPicture(rig, [](float, float v) { return v > 0.5f; });
    rig.LoadState(PieceSet{});
    const PieceSet after = StepAndCompare(Controls(kFragment), 1.f / 60, "spawn");
    EXPECT_GT(SpawnedCount(after), 10);
    for (const Piece& p : after) {
        if (p.spawned < 0.5f) continue;
        EXPECT_GT(p.posY, 0.49f);
        // b is 0.5 on the outline, so edge is 1 there and 0 where b is 0 or 1. Requiring 0.34
        // means b lies within 0.33 of 0.5.
        const float edge = 1.f - std::fabs(rig.mask.Sample(p.posX, p.posY)[2] - 0.5f) * 2.f;
        EXPECT_GE(edge, 0.34f);
        // A newborn piece has full life and sits on the frame's plane.
        EXPECT_EQ(p.life, 1.f);
        EXPECT_EQ(p.z, 0.f);
    }
}

TEST_F(DebrisSimulationGL, NoSpawnAtRest) {
    PaintBody(rig, 0.5f, 0.5f, 0.25f, 0.f, 0.f);
    PaintPicture(rig, [](float, float) { return true; });
    // Water is left out because it drips from a still body, as the next test shows.
    for (int material : {kFragment, kSolid, kGasFire, kSparks, kSandDust, kDigital}) {
        rig.LoadState(PieceSet{});
        for (int frame = 0; frame < 5; ++frame) {
            const PieceSet after = StepAndCompare(Controls(material), 1.f / 60, "rest");
            EXPECT_EQ(SpawnedCount(after), 0) << "material " << material;
        }
    }
}

// A motionless body drips from its downward-facing outline with "Water": drops start at
// (0, -0.05) without depth speed. With a motion field, a drip also needs motion history there.
TEST_F(DebrisSimulationGL, WaterDripsWithAndWithoutMotion) {
    PaintBody(rig, 0.5f, 0.6f, 0.25f, 0.f, 0.f);
    PaintPicture(rig, [](float, float) { return true; });
    struct Case {
        const char* name;
        float motionHistory;  // < 0: no motion field
        bool drips;
    } cases[] = {{"no motion field", -1.f, true}, {"still", 0.f, false}, {"moving", 1.f, true}};
    for (const Case& c : cases) {
        // An empty FieldImage means no motion field. The loop below then runs zero times because
        // texels is empty.
        rig.motion = c.motionHistory < 0.f ? FieldImage{} : FieldImage(DebrisRig::kFieldWidth, DebrisRig::kFieldHeight);
        for (std::size_t i = 0; i < rig.motion.texels.size(); ++i) rig.motion.texels[i] = c.motionHistory;
        int drops = 0;
        for (int frame = 0; frame < 4; ++frame) {
            // The state is reloaded empty each frame, so each frame counts only its own births.
            rig.LoadState(PieceSet{});
            const PieceSet after = StepAndCompare(Controls(kWater), 1.f / 60, c.name);
            for (const Piece& p : after) {
                if (p.spawned < 0.5f) continue;
                ++drops;
                EXPECT_EQ(p.velX, 0.f);
                EXPECT_FLOAT_EQ(p.velY, -0.05f);
                EXPECT_EQ(p.vz, 0.f);
                EXPECT_LT(p.posY, 0.6f) << "drips hang from the lower outline";
            }
        }
        if (c.drips) {
            // About a quarter of the slots that pass the spawn test may drip.
            EXPECT_GT(drops, 10) << c.name;
            // 4 * 96 / 2 = 192, half of all slots over four frames.
            EXPECT_LT(drops, 4 * 96 / 2) << c.name;
        } else {
            EXPECT_EQ(drops, 0) << c.name;
        }
    }
    rig.motion = FieldImage{};
}

// Everywhere an edge that moves, under an opaque picture: every slot that draws its spawn chance
// is filled at once, so the share of filled slots is the chance, min(amount 0.6 mSpawn, 0.95).
TEST_F(DebrisSimulationGL, SpawnChanceIsCappedAt95Percent) {
    // A mask of 0.5 everywhere makes every texel lie on the outline. Setting the first of four
    // physics channels to 0.5 gives it motion.
    for (float& value : rig.mask.texels) value = 0.5f;
    for (int i = 0; i < DebrisRig::kFieldWidth * DebrisRig::kFieldHeight; ++i) rig.physics.texels[i * 4] = 0.5f;
    PaintPicture(rig, [](float, float) { return true; });
    struct Case {
        int material;
        float amount;
        float chance;
    } cases[] = {{kSandDust, 1.f, 0.95f}, {kFragment, 1.f, 0.6f}, {kFragment, 0.5f, 0.3f}};
    for (const Case& c : cases) {
        int spawned = 0;
        constexpr int kFrames = 12;
        for (int frame = 0; frame < kFrames; ++frame) {
            rig.LoadState(PieceSet{});
            spawned += SpawnedCount(StepAndCompare(Controls(c.material, c.amount), 1.f / 60, "cap"));
        }
        // With kFrames 12 and 1152 draws, kPieces is 96 slots per frame.
        const float share = static_cast<float>(spawned) / (kFrames * kPieces);
        // 1152 draws: the share is within about 3 standard deviations (0.04 at worst) of the chance.
        EXPECT_NEAR(share, c.chance, 0.045f) << "material " << c.material << " amount " << c.amount;
        if (c.chance == 0.95f) {
            // Even at the cap, some slot must fail its draw. Filling everything would mean the cap
            // was not applied.
            EXPECT_LT(spawned, kFrames * kPieces);
        }
    }
}

// ---- Atlas ---------------------------------------------------------------------------------

std::vector<std::uint8_t> ReadAtlas(const DebrisPass& pass, int set) {
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(DebrisPass::kAtlasWidth) * DebrisPass::kAtlasHeight * 4);
    ffglex::ScopedTexture2D bound(pass.Inspect().atlasTextures[set]);
    // Reads level 0 of the bound atlas as 8-bit RGBA into the buffer sized above.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// In its birth frame a piece's tile takes the picture around its birth point, a square of side
// twice its size, clamped to the picture's edge; in later frames every tile is carried over.
TEST_F(DebrisSimulationGL, AtlasCapturesTheBirthPictureAndCarriesItOver) {
    for (float& value : rig.mask.texels) value = 0.5f;  // an edge that moves, everywhere
    for (int i = 0; i < DebrisRig::kFieldWidth * DebrisRig::kFieldHeight; ++i) rig.physics.texels[i * 4] = 0.5f;
    for (int y = 0; y < rig.picture.height; ++y)
        for (int x = 0; x < rig.picture.width; ++x) {
            float* t = rig.picture.At(x, y);
            // Red and green encode the texel's uv, and blue is a checker of 4-texel squares. A
            // tile sampled from the wrong place or scale therefore shows up as a colour
            // difference.
            t[0] = (x + 0.5f) / rig.picture.width;
            t[1] = (y + 0.5f) / rig.picture.height;
            t[2] = ((x / 4 + y / 4) % 2) ? 0.8f : 0.1f;
            t[3] = 1.f;
        }
    rig.LoadState(PieceSet{});
    ASSERT_TRUE(rig.Step(Controls(kFragment), 1.f / 60));
    const PieceSet born = rig.State();
    const std::vector<std::uint8_t> atlas = ReadAtlas(rig.Pass(), rig.Inspect().currentSet);
    int worst = 0, spawned = 0, reachingOut = 0;
    for (int i = 0; i < kPieces; ++i) {
        const Piece& p = born[static_cast<std::size_t>(i)];
        if (p.spawned < 0.5f) continue;
        ++spawned;
        // The piece size is in frame heights, and dividing by aspect turns it into a half-width in
        // uv.
        const float halfU = p.size / kAspect;
        // At least one tile must cross the picture's border so the edge clamp is exercised.
        reachingOut += (p.posX - halfU < 0.f || p.posX + halfU > 1.f || p.posY - p.size < 0.f || p.posY + p.size > 1.f);
        for (int ty = 0; ty < 32; ++ty)
            for (int tx = 0; tx < 32; ++tx) {
                // Maps the 32 tile texels to centres spanning -1 to 1, so the tile covers twice
                // the size on each axis.
                const float locX = (tx + 0.5f) / 32.f * 2.f - 1.f, locY = (ty + 0.5f) / 32.f * 2.f - 1.f;
                const auto expected = rig.picture.Sample(p.posX + locX * halfU, p.posY + locY * p.size);
                const std::uint8_t* actual =
                    &atlas[(static_cast<std::size_t>((i / 12) * 32 + ty) * DebrisPass::kAtlasWidth + (i % 12) * 32 + tx) * 4];
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(actual[c] - static_cast<int>(std::lround(expected[c] * 255.f))));
            }
    }
    EXPECT_GT(spawned, 40);
    EXPECT_GT(reachingOut, 0) << "some tile should reach past the picture's edge";
    // The 8-bit picture is filtered with the GPU's fixed-point weights; the reference samples the
    // float picture: one step for each, and one for the atlas's own rounding.
    EXPECT_LE(worst, 3);

    // Hardly any chance to spawn: the tiles stay as they are.
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<std::uint8_t> before = ReadAtlas(rig.Pass(), rig.Inspect().currentSet);
        ASSERT_TRUE(rig.Step(Controls(kFragment, 0.0011f), 1.f / 60));
        const PieceSet now = rig.State();
        const std::vector<std::uint8_t> after = ReadAtlas(rig.Pass(), rig.Inspect().currentSet);
        for (int i = 0; i < kPieces; ++i) {
            // Slots born this frame may rightly have a new tile, so only carried-over slots are
            // checked.
            if (now[static_cast<std::size_t>(i)].spawned > 0.5f) continue;
            for (int ty = 0; ty < 32; ++ty) {
                const std::size_t row = (static_cast<std::size_t>((i / 12) * 32 + ty) * DebrisPass::kAtlasWidth + (i % 12) * 32) * 4;
                // Compares one 32-texel row of the tile, 128 bytes, between the two reads.
                ASSERT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(row),
                                       before.begin() + static_cast<std::ptrdiff_t>(row + 32 * 4),
                                       after.begin() + static_cast<std::ptrdiff_t>(row)))
                    << "tile " << i << " changed without a birth";
            }
        }
    }
}

// ---- The pass: decision, lifecycle, failures ---------------------------------------------------

TEST(DebrisDecision, WantsAMaterialAndMoreThanATouchOfDebris) {
    struct Case {
        int option;
        float amount;
        bool wanted;
    } cases[] = {{2, 0.001f, false}, {2, 0.0011f, true}, {0, 1.f, false}, {1, 1.f, true}, {11, 0.5f, true},
                 {2, std::numeric_limits<float>::quiet_NaN(), false}, {2, -1.f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(DebrisWanted(Controls(c.option, c.amount)), c.wanted) << c.option << " " << c.amount;
}

TEST(DebrisDecision, MaterialRows) {
    // From these cases, options 2 to 11 map to rows 0 to 9, higher options clamp to row 9, and 1
    // or below take the auto material.
    EXPECT_EQ(DebrisMaterialRow(1, 6), 6);  // Korvo's "Auto" is "Light"
    EXPECT_EQ(DebrisMaterialRow(8, 0), 6);
    EXPECT_EQ(DebrisMaterialRow(2, 6), 0);
    EXPECT_EQ(DebrisMaterialRow(11, 6), 9);
    EXPECT_EQ(DebrisMaterialRow(40, 6), 9);
    EXPECT_EQ(DebrisMaterialRow(-3, 4), 4);
    {
        // Init makes no GL call: the quad is never created.
        DebrisPass clamped;
        FrameworkConfig config;
        config.autoMaterial = 42;
        const PassProgramBuilder builder;
        const ffglex::ScreenQuad quad;
        // Init clamps the auto material: 42 comes back as row 9.
        clamped.Init(PassSetup{config, builder, quad});
        EXPECT_EQ(clamped.Inspect().autoMaterial, 9);
    }
    // Row 6 has no collision, which is why the Light case above passes through the body.
    EXPECT_EQ(kDebrisMaterials[6].mCollide, 0.f);
}

TEST(DebrisClockTest, WrapsAt4096SecondsAndSeedsFromTheRemainder) {
    DebrisClock clock;
    const float step = 1.f / 15.f;
    float previous = 0.f;
    int wraps = 0;
    // 62000 steps of 1/15 s is about 4133 s, so exactly one wrap at 4096 is expected.
    for (int i = 0; i < 62000; ++i) {  // a little over 4096 s in float steps
        clock.Advance(step);
        if (clock.particleTime < previous) {
            ++wraps;
            EXPECT_LT(clock.particleTime, step) << "starts again from near 0";
            EXPECT_GT(previous, 4096.f - step);
        }
        ASSERT_GE(clock.particleTime, 0.f);
        ASSERT_LT(clock.particleTime, 4096.f);
        previous = clock.particleTime;
    }
    EXPECT_EQ(wraps, 1);
    DebrisClock a, b;
    a.counter = 5;
    b.counter = 5 + 9973u * 3u;
    // Counters 5 and 5 + 29919 give the same seed, so the seed repeats every 9973 counts.
    EXPECT_EQ(a.Seed(), b.Seed());
    DebrisClock wrap;
    wrap.counter = 0xFFFFFFFFu;
    // The unsigned counter wraps from its maximum to 0, and the seed at counter 0 is 1.
    wrap.Advance(step);
    EXPECT_EQ(wrap.counter, 0u);
    EXPECT_EQ(wrap.Seed(), 1.f);
}

TEST_F(DebrisSimulationGL, AutoOnKorvoIsLight) {
    // The second rig is built with auto material 6 and driven with the explicit Light option. The
    // default rig is driven with option 1, and the two states must match exactly.
    DebrisRig light(kInternalWidth, kInternalHeight, 32, 18, 6);
    PaintBody(rig, 0.5f, 0.5f, 0.25f, 0.8f, 0.f);
    PaintBody(light, 0.5f, 0.5f, 0.25f, 0.8f, 0.f);
    PaintPicture(rig, [](float, float) { return true; });
    PaintPicture(light, [](float, float) { return true; });
    rig.LoadState(PieceSet{});
    light.LoadState(PieceSet{});
    for (int frame = 0; frame < 3; ++frame) {
        // Same counter, so the same seed.
        while (light.Inspect().counter < rig.Inspect().counter) ASSERT_TRUE(light.Step(Controls(kLight), 1.f / 60));
        ASSERT_TRUE(rig.Step(Controls(1), 1.f / 60));
        ASSERT_TRUE(light.Step(Controls(kLight), 1.f / 60));
        const std::array<bool, kPieces> none{};
        EXPECT_TRUE(CompareStates(rig.State(), light.State(), none, 0.f).empty());
    }
}

TEST_F(DebrisSimulationGL, ResizeInFlightKeepsThePieces) {
    PieceSet pieces{};
    pieces[3] = With(LivePiece(0.4f, 0.5f, 0.02f, 0.8f), 0.2f, 0.1f);
    rig.LoadState(pieces);
    ASSERT_TRUE(rig.Step(Controls(kSolid), 1.f / 60));
    const PieceSet flying = rig.State();
    // The texture name is kept so that resizing can be shown to keep the state textures rather
    // than recreate them.
    const GLuint stage0 = rig.Inspect().stageTextures[rig.Inspect().currentSet][0];
    ASSERT_TRUE(rig.Prepare(96, 72));
    EXPECT_EQ(rig.Inspect().preparedWidth, 96);
    EXPECT_EQ(rig.Inspect().stageTextures[rig.Inspect().currentSet][0], stage0) << "no new state textures";
    const std::array<bool, kPieces> none{};
    EXPECT_TRUE(CompareStates(rig.State(), flying, none, 0.f).empty()) << "no reset";
    ASSERT_TRUE(rig.Prepare(kInternalWidth, kInternalHeight));
    ASSERT_TRUE(rig.Step(Controls(kSolid), 1.f / 60));
    // After returning to the original size the piece keeps flying: life has dropped but is still
    // above 0.
    EXPECT_LT(rig.State()[3].life, flying[3].life);
    EXPECT_GT(rig.State()[3].life, 0.f);
}

TEST_F(DebrisSimulationGL, OffAndOnAgainContinues) {
    PieceSet pieces{};
    pieces[9] = With(LivePiece(0.4f, 0.5f, 0.02f, 0.8f), 0.2f, 0.1f);
    rig.LoadState(pieces);
    ASSERT_TRUE(rig.Step(Controls(kSolid), 1.f / 60));
    const PieceSet before = rig.State();
    const std::uint32_t counter = rig.Inspect().counter;
    const float time = rig.Inspect().particleTime;
    const int set = rig.Inspect().currentSet;
    // Off: the pipeline only asks Wanted.
    for (int frame = 0; frame < 10; ++frame) ASSERT_FALSE(DebrisWanted(Controls(0)));
    EXPECT_EQ(rig.Inspect().counter, counter);
    EXPECT_EQ(rig.Inspect().particleTime, time);
    EXPECT_EQ(rig.Inspect().currentSet, set);
    const PieceSet after = StepAndCompare(Controls(kSolid), 1.f / 60, "on again");
    EXPECT_EQ(rig.Inspect().counter, counter + 1);
    // One 1/60 s step lowers this piece's life by (1/60)/2.2, about 0.0076.
    EXPECT_NEAR(after[9].life, before[9].life - (1.f / 60) / 2.2f, 1e-5f);
}

class BrokenPiecesBuilder : public PassProgramBuilder {
protected:
    std::string_view PassFragmentText(std::string_view name) const override {
        // Only the pieces program gets invalid source, and every other program builds normally.
        if (name == DebrisPrograms::kPiecesProgram) return "#version 410 core\nvoid main() { not glsl }\n";
        return PassProgramBuilder::PassFragmentText(name);
    }
};

TEST_F(DebrisSimulationGL, FailedBuildIsRememberedUntilRelease) {
    const BrokenPiecesBuilder brokenPieces;
    DebrisPass broken;
    InitStandalone(broken, 6, &brokenPieces);
    EXPECT_FALSE(Prepare(broken, kInternalWidth, kInternalHeight));
    EXPECT_TRUE(broken.Inspect().failed);
    EXPECT_EQ(broken.Inspect().colourTarget, nullptr);
    const std::uint64_t objects = ffglex::gl::ObjectsCreated();
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(Prepare(broken, kInternalWidth, kInternalHeight));
    // The object count staying flat shows that later Prepare calls return the remembered failure
    // without compiling again.
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), objects) << "no compile attempt in every frame";
    broken.Release();
    EXPECT_FALSE(broken.Inspect().failed);
    // Release clears the failure, so this Prepare compiles again and fails again on the same
    // broken source.
    EXPECT_FALSE(Prepare(broken, kInternalWidth, kInternalHeight)) << "tried again after the release";
    broken.Release();
}

TEST_F(DebrisSimulationGL, TargetThatCannotBeMadeIsTriedAgainNextFrame) {
    DebrisPass pass;
    InitStandalone(pass, 6);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A size one past the texture limit cannot be made. This is not remembered as failed, unlike a
    // broken build, so a valid size works on the next call.
    EXPECT_FALSE(Prepare(pass, maxSize + 1, 16));
    EXPECT_FALSE(pass.Inspect().failed);
    EXPECT_FALSE(Prepare(pass, 0, 16));
    EXPECT_TRUE(Prepare(pass, kInternalWidth, kInternalHeight));
    pass.Release();
}

// ---- Bad input -----------------------------------------------------------------------------

TEST_F(DebrisSimulationGL, NonFiniteControlsNeverReachTheState) {
    PaintBody(rig, 0.5f, 0.5f, 0.25f, 0.8f, 0.f);
    PaintPicture(rig, [](float, float) { return true; });
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    PieceSet pieces{};
    for (int i = 0; i < 40; ++i) pieces[static_cast<std::size_t>(i)] = With(LivePiece(0.1f + i * 0.02f, 0.5f, 0.02f, 0.9f), 0.3f, 0.1f);
    rig.LoadState(pieces);
    // The controls mix NaN, infinities, huge values and out-of-range material options.
    DebrisControls controls[] = {{nan, kSolid, nan, nan, nan}, {inf, kWater, -inf, inf, inf},
                                 {1e30f, 1000, 1e30f, -1e30f, 1e30f}, {1.f, -7, 5.f, 5.f, -5.f}};
    for (const DebrisControls& c : controls) {
        for (float dt : {nan, inf, -1.f, 0.f, 1e9f}) {
            // Step still reports success for every dt, including NaN, infinite, negative, zero and
            // very large ones.
            ASSERT_TRUE(rig.Step(c, dt));
            for (const Piece& p : rig.State())
                for (int v = 0; v < 16; ++v) ASSERT_TRUE(std::isfinite((&p.posX)[v])) << "value " << v;
        }
    }
}

TEST_F(DebrisSimulationGL, NanInOnePieceRetiresThatPieceOnly) {
    PieceSet pieces{};
    for (int i = 0; i < 8; ++i) pieces[static_cast<std::size_t>(i)] = With(LivePiece(0.2f + i * 0.08f, 0.5f, 0.02f, 0.9f), 0.1f, 0.f);
    pieces[5].velX = std::numeric_limits<float>::quiet_NaN();
    // Slot 5 has a NaN velocity and slot 6 an infinite tilt. Both must come out finite and
    // retired.
    pieces[6].tilt = std::numeric_limits<float>::infinity();
    rig.LoadState(pieces);
    const PieceSet after = StepAndCompare(Controls(kSolid), 1.f / 60, "nan");
    for (int i : {5, 6}) {
        for (int v = 0; v < 16; ++v) EXPECT_TRUE(std::isfinite((&after[static_cast<std::size_t>(i)].posX)[v]));
        EXPECT_EQ(after[static_cast<std::size_t>(i)].life, 0.f);
    }
    // The other slots started at life 0.9 and must still be alive after the step.
    for (int i : {0, 1, 2, 3, 4, 7}) EXPECT_GT(after[static_cast<std::size_t>(i)].life, 0.8f);
}

}  // namespace
}  // namespace zelto::test
