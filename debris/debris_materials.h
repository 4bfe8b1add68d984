// The ten debris materials as data, and the choice of a row from the "Material" option.
#pragma once

#include <array>
#include <cstdint>

namespace zelto {

// One material: 23 values of 32 bits, each sent to the debris programs as the uniform of the
// same name. Sizes in frame heights, times in seconds, velocities in uv units per second.
struct DebrisMaterial {
    float mG;         // gravity, downward positive; [0, 0.5) floats, negative rises
    float mTau;       // air-drag time constant of a middle-sized piece
    float mInherit;   // share of the body's velocity taken at birth
    float mPop;       // outward pop impulse at birth, also the initial depth speed
    float mSpin;      // spin and tumble speed at birth
    float mFlutA;     // flutter amplitude
    float mFlutW;     // flutter angular frequency, radians per second; 0 = none
    float mStretch;   // stretch along the travel, growing with speed
    float mExpand;    // growth over the life
    float mTwinkle;   // twinkle depth of lights and sparks
    float mAdditive;  // share of a gas piece drawn as additive glow
    float mLife;      // life time
    float mSizeMin;   // smallest typical radius
    float mSizeMax;   // largest typical radius
    float mSpawn;     // spawn-rate factor
    float mDrip;      // above 0: slow, downward-facing edges drip
    float mQuant;     // above 0.5: pieces snap to a grid of their own size
    float mTurb;      // random turbulence
    std::int32_t mShape;  // piece shape 0..8
    float mSizeBy;    // violence to size: positive bigger chunks, negative smaller drops
    float mRest;      // restitution
    float mFric;      // friction
    float mCollide;   // collision strength, times "Collide"
};

constexpr int kDebrisMaterialCount = 10;

// Rows in option order: Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks,
// Sand Dust, Digital.
extern const std::array<DebrisMaterial, kDebrisMaterialCount> kDebrisMaterials;

// The rows by name, for an effect's automatic material.
namespace materials {
inline constexpr int kFragment = 0, kSolid = 1, kLeafPaper = 2, kWater = 3, kViscous = 4, kGasFire = 5,
                     kLight = 6, kSparks = 7, kSandDust = 8, kDigital = 9;
}  // namespace materials

// "Material" options: 0 "None", 1 "Auto", 2.. the rows in order.
constexpr int kMaterialOptionNone = 0;
constexpr int kMaterialOptionAuto = 1;

// The row a frame uses: option - 2 for a named material, the instance's automatic material
// for "Auto" (and for any option below 2), clamped to the table.
int DebrisMaterialRow(int materialOption, int autoMaterial);

}  // namespace zelto
