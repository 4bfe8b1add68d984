// The common shader library and the guarded built-ins on a real GL: a probe composed like an
// effect (tests/gl/shaders/library_probe.glsl) evaluates one library call per case into an
// RGBA32F texel, and each result is checked against values worked out by hand or on the CPU.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/uniform_by_name.h"
#include "framework/composition.h"
#include "host/gl_context.h"
#include "host/gl_state_check.h"
#include "host/image.h"
#include "host/input_texture.h"
#include "korvo_glsl.h"
#include "library_probe_glsl.h"
#include "sdk/gl.h"
#include "sdk/gl_scopes.h"
#include "sdk/render_target.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"
#include "sdk_glsl.h"
#include "sdk/effect.h"
#include "tests/support/gl_test.h"

namespace {

using zelto::host::InputTexture;
using zelto::host::PixelFormat;
using zelto::host::RgbaFloatImage;

using Vec4 = std::array<float, 4>;

// ---------------------------------------------------------------- the case table

struct Expected {
    Vec4 lo;
    Vec4 hi;
};

// Results are 32-bit floats written to an RGBA32F target: a plain expression is good to a few
// ulps, so 1e-5 covers exact hand values; llvmpipe's pow, exp, log, atan and normalize are
// polynomial approximations good to a few 1e-6, covered by the wider tolerances where used.
Expected Near(Vec4 v, float tolerance) {
    Expected e;
    for (int i = 0; i < 4; ++i) {
        e.lo[i] = v[i] - tolerance;
        e.hi[i] = v[i] + tolerance;
    }
    return e;
}
Expected Within(Vec4 lo, Vec4 hi) { return {lo, hi}; }

// A uniform the case sets on top of the defaults (SetDefaults below), of 1, 2 or 4 floats.
struct UniformOverride {
    const char* name;
    int components;
    Vec4 value;
};
UniformOverride Float(const char* name, float v) { return {name, 1, {v, 0, 0, 0}}; }
UniformOverride Vec2(const char* name, float x, float y) { return {name, 2, {x, y, 0, 0}}; }
UniformOverride Vec4Of(const char* name, Vec4 v) { return {name, 4, v}; }

// The mask field bound as `maskField` (16 x 16, `fieldTexel` = 1/16). The 3D cases sample it
// at uv 0.5 and at whole or half texel steps from there, so linear filtering weighs texels by 0,
// 0.5 or 1 and a linear ramp is reproduced exactly.
enum class FieldScene {
    kFlatFull,  // (1, 1, 1, 0.3): a fully covered, flat body
    kEmpty,     // zero: nobody
    kRampX,     // r 1, g 0.5, a 0.3, b = 0.5 + 0.02 * (texel x - 7.5): a slope along x
};

struct ProbeCase {
    const char* name;
    int index;  // caseIndex of the probe
    Vec4 a;
    Vec4 b;
    Expected expected;
    std::vector<UniformOverride> uniforms = {};
    FieldScene field = FieldScene::kFlatFull;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

// ---------------------------------------------------------------- CPU references

double Smoothstep(double a, double b, double x) {
    const double t = std::fmin(std::fmax((x - a) / (b - a), 0.0), 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The sine-free hashes in single precision, operation for operation. Their last step takes
// the fraction of a product near 4000, where one float ulp is about 5e-4: tolerance 3e-3.
float Fract(float x) { return x - std::floor(x); }
float Hash11(float p) {
    p = Fract(p * 0.1031f);
    p *= p + 33.33f;
    p *= p + p;
    return Fract(p);
}
float Hash21(float x, float y) {
    float p[3] = {Fract(x * 0.1031f), Fract(y * 0.1031f), Fract(x * 0.1031f)};
    const float d = p[0] * (p[1] + 33.33f) + p[1] * (p[2] + 33.33f) + p[2] * (p[0] + 33.33f);
    for (float& v : p) v += d;
    return Fract((p[0] + p[1]) * p[2]);
}
std::array<float, 2> Hash22(float x, float y) {
    float p[3] = {Fract(x * 0.1031f), Fract(y * 0.1030f), Fract(x * 0.0973f)};
    const float d = p[0] * (p[1] + 33.33f) + p[1] * (p[2] + 33.33f) + p[2] * (p[0] + 33.33f);
    for (float& v : p) v += d;
    return {Fract((p[0] + p[1]) * p[2]), Fract((p[0] + p[2]) * p[1])};
}
// Note the yxz order of the mixing step, unlike the other hashes.
std::array<float, 3> Hash32(float x, float y) {
    float p[3] = {Fract(x * 0.1031f), Fract(y * 0.1030f), Fract(x * 0.0973f)};
    const float d = p[0] * (p[1] + 33.33f) + p[1] * (p[0] + 33.33f) + p[2] * (p[2] + 33.33f);
    for (float& v : p) v += d;
    return {Fract((p[0] + p[1]) * p[2]), Fract((p[0] + p[2]) * p[1]), Fract((p[1] + p[2]) * p[0])};
}

struct Dvec3 {
    double x, y, z;
};
Dvec3 Normalised(Dvec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
double Dot(Dvec3 a, Dvec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// vol3D at the centre of the kRampX field: the wide blur b climbs 0.02 per texel along x, so
// two texels either side differ by 0.08; g, r and a are flat, so only the body term tilts the
// normal. F = (1, 0.5, 0.5, 0.3).
Vec4 Vol3DOnRamp(Dvec3 col, double amt) {
    const double gBx = 0.65 * 0.08;
    const Dvec3 n = Normalised({-gBx * 7.0, 0.0, 1.0});
    const Dvec3 ld = Normalised({-0.45, 0.55, 0.7});
    const Dvec3 h = Normalised({ld.x, ld.y, ld.z + 1.0});
    const double flatD = 0.3 + ld.z;
    const double flatS = std::pow(h.z, 40.0);
    const double dif = (0.3 + std::fmin(std::fmax(Dot(n, ld), 0.0), 1.0)) / flatD;
    const double rim = std::pow(1.0 - n.z, 1.6);
    const double spc = std::fmax(std::pow(std::fmax(Dot(n, h), 0.0), 40.0) - flatS, 0.0);
    const double ao = 0.55 + 0.45 * Smoothstep(0.0, 0.6, 0.5);
    const double k = amt * Smoothstep(0.02, 0.25, 1.0 + 0.5 * 0.5);
    auto channel = [&](double c) {
        const double lit = c * dif * ao + (c * 0.6 + 0.4) * rim * 0.7 + spc * 0.55;
        return static_cast<float>(c + (lit - c) * k);
    };
    return {channel(col.x), channel(col.y), channel(col.z), 0.0f};
}

// ---------------------------------------------------------------- the cases

constexpr float kLog1e30 = -69.0775528f;  // ln(1e-30)
constexpr float kLog2_1e30 = -99.6578428f;

std::vector<ProbeCase> Cases() {
    const float aspect = 1920.0f / 1080.0f;
    const float luma = 0.299f * 0.5f + 0.587f * 0.25f;  // straight input colour (0.5, 0.25, 0)
    const auto h22 = Hash22(3.25f, -7.5f);
    const auto h32 = Hash32(12.0f, 5.5f);
    const float h00 = Hash21(3.0f, 7.0f), h10 = Hash21(4.0f, 7.0f);
    const double c3 = std::cos(0.3), s3 = std::sin(0.3);
    const Vec4 ramp = Vol3DOnRamp({0.5, 0.4, 0.3}, 1.0);
    const float keyed = static_cast<float>(Smoothstep(0.26, 0.34, luma));
    const std::vector<UniformOverride> hugeLogo = {Vec4Of("brandLogoInfo", {1, 1, 6, 1}),
                                                   Vec4Of("brandLogoPos", {0, 0, 20, 1})};
    return {
        // Guarded built-ins.
        {"PowOfNegativeBaseIsTiny", 0, {-2, 2, 2, 3}, {}, Near({0, 8, 0, 0}, 1e-4f)},
        {"PowOfZeroToTheZeroIsOne", 0, {0, 0, 0, 2}, {}, Near({1, 0, 0, 0}, 1e-5f)},
        {"PowVec3Componentwise", 1, {-1, 2, 0.5f, 0}, {2, 2, -1, 0}, Near({0, 4, 2, 0}, 1e-4f)},
        {"SqrtOfNegativeIsZero", 2, {-1, 4, -4, 9}, {}, Near({0, 2, 0, 3}, 1e-5f)},
        {"LogOfZeroIsLogOf1e30", 3, {0, 0, 2.7182817f, 8}, {}, Near({kLog1e30, kLog2_1e30, 1, 3}, 1e-3f)},
        {"LogVec3", 4, {0, 1, 2.7182817f, 0}, {}, Near({kLog1e30, 0, 1, 1.4426950f}, 1e-3f)},
        {"AtanOfZeroZeroIsZero", 5, {0, 0, 1, 1}, {-1, 0, 0, 0}, Near({0, 0.7853982f, 2.3561945f, 0}, 1e-5f)},
        {"NormalizeZeroVec3IsUp", 6, {0, 0, 0, 0}, {}, Near({0, 0, 1, 0}, 1e-6f)},
        {"NormalizeVec3", 6, {3, 0, 4, 0}, {}, Near({0.6f, 0, 0.8f, 0}, 1e-5f)},
        {"NormalizeZeroVec2IsZero", 7, {0, 0, 0, -2}, {}, Near({0, 0, 0, -1}, 1e-5f)},
        {"NormalizeZeroVec4IsZero", 8, {0, 0, 0, 0}, {}, Near({0, 0, 0, 0}, 1e-6f)},
        // Equal edges step at the edge; otherwise the usual cubic.
        {"SmoothstepEqualEdgesSteps", 9, {0.5f, 0.5f, 0.49f, 0.5f}, {0, 1, 0.25f, 1.5f},
         Near({0, 1, 0.15625f, 1}, 1e-5f)},
        {"SmoothstepReversedEdgesOnVec4", 10, {1, 0, 0, 0}, {0.25f, 1, 0, 0.5f},
         Near({0.84375f, 0, 1, 0.5f}, 1e-5f)},
        {"SmoothstepVectorEdges", 11, {0, 0.5f, 2, 0.5f}, {1, 0.5f, 0, 0}, Near({0.5f, 1, 0.84375f, 0}, 1e-5f)},

        // Coordinates.
        {"AspectAndPixel", 20, {0.5f, 0.25f, 1, 0.5f}, {},
         Near({aspect, 1.0f / 1080, 0.5f * aspect, 1.0f / aspect}, 1e-5f)},
        {"AspectWithZeroHeightDividesByOne", 20, {0.5f, 0.25f, 1, 0.5f}, {}, Near({640, 1, 320, 1.0f / 640}, 1e-4f),
         {Vec2("resolution", 640, 0)}},
        {"Rot2QuarterTurnMapsXToY", 21, {1.5707963f, 1, 0, 0}, {}, Near({0, 1, 0, 0}, 1e-5f)},
        {"Rot2CounterClockwise", 21, {0.3f, 2, 1, 0}, {},
         Near({static_cast<float>(2 * c3 - s3), static_cast<float>(2 * s3 + c3), 0, 0}, 1e-5f)},

        // Hashes against the single-precision CPU arithmetic; value noise at a lattice point is
        // the corner hash, half way between two corners their mean.
        {"Hash11Hash21Hash22", 22, {17.25f, 3.25f, -7.5f, 0}, {},
         Near({Hash11(17.25f), Hash21(3.25f, -7.5f), h22[0], h22[1]}, 3e-3f)},
        {"Hash32UsesYxzMixing", 23, {12, 5.5f, 3, 7}, {}, Near({h32[0], h32[1], h32[2], h00}, 3e-3f)},
        {"ValueNoiseBetweenCorners", 23, {12, 5.5f, 3.5f, 7}, {},
         Near({h32[0], h32[1], h32[2], 0.5f * (h00 + h10)}, 3e-3f)},
        // Ranges over 576 points: (min, max, mean).
        {"Fbm2StaysInZeroToOne", 24, {}, {}, Within({0, 0.5f, 0.3f, 0}, {0.5f, 1, 0.7f, 0})},
        {"SimplexNoiseSpansAboutMinusOneToOne", 25, {}, {}, Within({-1, 0.4f, -0.15f, 0}, {-0.4f, 1, 0.15f, 0})},
        {"Fbm3StaysNearZeroToOne", 26, {}, {}, Within({-0.05f, 0.55f, 0.35f, 0}, {0.45f, 1.05f, 0.65f, 0})},

        // Colour and input. The input picture is 2 x 1 texels inside a 4 x 2 texture whose
        // padding is magenta (maxUV 0.5, 0.5): texel 0 (0.25, 0.125, 0, 0.5), texel 1 clear.
        {"Luma", 30, {0.2f, 0.4f, 0.6f, 0}, {}, Near({0.363f, 0, 0, 0}, 1e-5f)},
        {"SrcPMMapsThroughMaxUV", 31, {0.25f, 0.5f, 0, 0}, {}, Near({0.25f, 0.125f, 0, 0.5f}, 1e-5f)},
        {"SrcPMClampsBelowZero", 31, {-0.5f, -2, 0, 0}, {}, Near({0.25f, 0.125f, 0, 0.5f}, 1e-5f)},
        {"SrcPMTransparentTexel", 31, {0.75f, 0.5f, 0, 0}, {}, Near({0, 0, 0, 0}, 1e-5f)},
        // At and beyond the picture's corner the last texel repeats: no magenta from the padding.
        {"SrcPMBorderRepeatsTheEdgeNotThePadding", 31, {1, 1, 0, 0}, {}, Near({0, 0, 0, 0}, 1e-5f)},
        {"SrcPMBeyondTheBorder", 31, {1.5f, 3, 0, 0}, {}, Near({0, 0, 0, 0}, 1e-5f)},
        {"SrcPMHalfWayAcrossThePicture", 31, {0.5f, 0.5f, 0, 0}, {}, Near({0.125f, 0.0625f, 0, 0.25f}, 1e-5f)},
        {"SrcRGBUnpremultiplies", 32, {0.25f, 0.5f, 0, 0}, {}, Near({0.5f, 0.25f, 0, 0}, 1e-5f)},
        {"SrcRGBOfTransparentIsBlack", 32, {0.75f, 0.5f, 0, 0}, {}, Near({0, 0, 0, 0}, 1e-5f)},
        {"MaskAtFullFrameIsOne", 33, {0.75f, 0.5f, 0, 0}, {}, Near({1, 1, 1, 1}, 1e-6f),
         {Float("Scope", 0), Float("Mask_Source", 1), Float("Luma_Key", 0.9f)}},
        {"MaskAtAlphaSource", 33, {0.25f, 0.5f, 0, 0}, {}, Near({0.5f, 0.5f, 0.5f, 0.5f}, 1e-5f)},
        {"MaskAtLumaKeyBelowBand", 33, {0.25f, 0.5f, 0, 0}, {}, Near({0, 0, 0, 0}, 1e-6f),
         {Float("Mask_Source", 1), Float("Luma_Key", 0.5f)}},
        {"MaskAtLumaKeyAboveBand", 33, {0.25f, 0.5f, 0, 0}, {}, Near({1, 1, 1, 1}, 1e-6f),
         {Float("Mask_Source", 1), Float("Luma_Key", 0.25f)}},
        {"MaskAtLumaKeyInsideBand", 33, {0.25f, 0.5f, 0, 0}, {},
         Near(Vec4{keyed, keyed, keyed, keyed}, 1e-4f),
         {Float("Mask_Source", 1), Float("Luma_Key", 0.3f)}},
        {"MaskAtLumaKeyIgnoresTransparentInput", 33, {0.75f, 0.5f, 0, 0}, {}, Near({0, 0, 0, 0}, 1e-6f),
         {Float("Mask_Source", 1), Float("Luma_Key", 0)}},
        {"MaskAtWholeFrameMode", 33, {0.75f, 0.5f, 0, 0}, {}, Near({1, 1, 1, 1}, 1e-6f), {Float("Mask_Source", 2)}},
        {"Grad4BelowZeroIsFirstStop", 34, {-1, 0, 0, 0}, {}, Near({1, 0, 0, 0}, 1e-6f)},
        {"Grad4AboveOneIsLastStop", 34, {2, 0, 0, 0}, {}, Near({1, 1, 1, 0}, 1e-6f)},
        {"Grad4AtOneIsLastStop", 34, {1, 0, 0, 0}, {}, Near({1, 1, 1, 0}, 1e-6f)},
        {"Grad4Middle", 34, {0.5f, 0, 0, 0}, {}, Near({0, 0.5f, 0.5f, 0}, 1e-5f)},
        {"Grad4FirstSegment", 34, {0.2f, 0, 0, 0}, {}, Near({0.4f, 0.6f, 0, 0}, 1e-5f)},
        {"Hex", 35, {static_cast<float>(0xFF8000), 0, 0, 0}, {}, Near({1, 128.0f / 255, 0, 0}, 1e-6f)},
        {"OutPMClamps", 36, {2, 0.5f, -1, 1.5f}, {}, Near({1, 0.5f, 0, 1}, 1e-6f)},
        {"SafePMLimitsColourToAlpha", 37, {0.9f, 0.2f, 0.1f, 0.5f}, {}, Near({0.5f, 0.2f, 0.1f, 0.5f}, 1e-6f)},
        {"SafePMClamps", 37, {1.5f, -1, 0.3f, 2}, {}, Near({1, 0, 0.3f, 1}, 1e-6f)},
        {"SafePMOfNaNIsTransparent", 38, {2, 0.5f, 0, 1}, {0, 0, 0, 0}, Near({0, 0, 0, 0}, 0)},
        {"SafePMOfInfinityIsTransparent", 39, {0, 0.5f, 0.5f, 1}, {0, 0, 1, 0}, Near({0, 0, 0, 0}, 0)},
        {"Over", 40, {0.2f, 0, 0, 0.5f}, {0, 0.4f, 0, 0.8f}, Near({0.2f, 0.2f, 0, 0.9f}, 1e-6f)},

        // Memory and field access: echo slots hold one colour each, the state and pre
        // textures are 4 x 2 with texel (x, y) = (x, y, 10 x + y, 1).
        {"EchoAtSlot0", 41, {0, 0.5f, 0.5f, 0}, {}, Near({0.1f, 0, 0, 1}, 1e-6f)},
        {"EchoAtSlot1", 41, {1, 0.5f, 0.5f, 0}, {}, Near({0, 0.2f, 0, 1}, 1e-6f)},
        {"EchoAtSlot2", 41, {2, 0.5f, 0.5f, 0}, {}, Near({0, 0, 0.3f, 1}, 1e-6f)},
        {"EchoAtSlot3", 41, {3, 0.5f, 0.5f, 0}, {}, Near({0.4f, 0.4f, 0.4f, 1}, 1e-6f)},
        {"EchoAtSevenReadsOldest", 41, {7, 0.5f, 0.5f, 0}, {}, Near({0.4f, 0.4f, 0.4f, 1}, 1e-6f)},
        {"EchoAtMinusOneReadsOldest", 41, {-1, 0.5f, 0.5f, 0}, {}, Near({0.4f, 0.4f, 0.4f, 1}, 1e-6f)},
        {"StateCellAtOneOneIsLastTexel", 42, {1, 1, 0, 0}, {}, Near({3, 1, 31, 1}, 1e-6f)},
        {"StateCellLeftOfPictureIsColumnZero", 42, {-0.2f, 0.5f, 0, 0}, {}, Near({0, 1, 1, 1}, 1e-6f)},
        {"StateCellTruncates", 42, {0.3f, 0.2f, 0, 0}, {}, Near({1, 0, 10, 1}, 1e-6f)},
        {"PreCellAtOneOneIsLastTexel", 43, {1, 1, 0, 0}, {}, Near({3, 1, 31, 1}, 1e-6f)},
        {"BodyVelAndSpring", 44, {0.5f, 0.5f, 0, 0}, {}, Near({0.1f, -0.2f, 0.03f, -0.04f}, 1e-6f)},
        {"PhysicsInPSpace", 45, {0.5f, 0.5f, 0, 0}, {},
         Near({0.1f * 1.6f * aspect, -0.32f, 0.03f * aspect * 2, -0.08f}, 1e-5f), {Float("Inertia", 2)}},
        {"MotionAt", 46, {0.5f, 0.5f, 0, 0}, {}, Near({0.7f, 0.3f, 0.5f, 1}, 1e-6f)},
        {"FieldClampsOutside", 47, {-3, 4, 0, 0}, {}, Near({1, 1, 1, 0.3f}, 1e-6f)},

        // Volume and 3D helpers.
        {"Vol3DBelowThresholdKeepsColour", 50, {0.5f, 0.4f, 0.3f, 0.0009f}, {0.5f, 0.5f, 0, 0},
         Near({0.5f, 0.4f, 0.3f, 0}, 1e-6f), {}, FieldScene::kRampX},
        {"Vol3DOnFlatFieldKeepsColour", 50, {0.5f, 0.4f, 0.3f, 1}, {0.5f, 0.5f, 0, 0},
         Near({0.5f, 0.4f, 0.3f, 0}, 1e-5f)},
        {"Vol3DOutsideThePersonKeepsColour", 50, {0.5f, 0.4f, 0.3f, 1}, {0.5f, 0.5f, 0, 0},
         Near({0.5f, 0.4f, 0.3f, 0}, 1e-6f), {}, FieldScene::kEmpty},
        {"Vol3DOnSlope", 50, {0.5f, 0.4f, 0.3f, 1}, {0.5f, 0.5f, 0, 0}, Near(ramp, 2e-4f), {}, FieldScene::kRampX},
        {"Vol3DPMOfTransparentIsTransparent", 51, {0, 0, 0, 0}, {0.5f, 0.5f, 1, 0}, Near({0, 0, 0, 0}, 1e-6f),
         {}, FieldScene::kRampX},
        {"Vol3DPMOnFlatFieldKeepsColour", 51, {0.25f, 0.2f, 0.15f, 0.5f}, {0.5f, 0.5f, 1, 0},
         Near({0.25f, 0.2f, 0.15f, 0.5f}, 1e-5f)},
        // b climbs 0.02 per texel, 16 texels per uv unit: 0.32 per uv unit.
        {"FieldGradAlongSlope", 52, {2, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, Near({0.32f, 0, 0, 0}, 1e-4f), {},
         FieldScene::kRampX},
        {"FieldGradOfFlatChannel", 52, {0, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, Near({0, 0, 0, 0}, 1e-5f), {},
         FieldScene::kRampX},
        {"Make3DWithZeroStrengthsIsIdentity", 53, {0.3f, 0.2f, 0.1f, 0.5f}, {0, 0, 0, 0},
         Near({0.3f, 0.2f, 0.1f, 0.5f}, 1e-5f), {}, FieldScene::kRampX},
        {"Make3DWithZeroStrengthsBlackensNearTransparent", 53, {0.3f, 0.2f, 0.1f, 0.00005f}, {0, 0, 0, 0},
         Near({0, 0, 0, 0.00005f}, 1e-7f), {}, FieldScene::kRampX},
        // Inside a flat body both shadow terms are full: 0.55 + 0.35 = 0.9.
        {"Make3DShadowScalesWithStrength", 53, {0, 0, 0, 0}, {0, 0, 0.5f, 0}, Near({0, 0, 0, 0.45f}, 1e-4f)},
        {"Make3DShadowNeverExceeds09", 53, {0, 0, 0, 0}, {0, 0, 2, 0}, Near({0, 0, 0, 0.9f}, 1e-4f)},
        {"Make3DNoShadowWithoutBody", 53, {0, 0, 0, 0}, {0, 0, 1, 0}, Near({0, 0, 0, 0}, 1e-6f), {},
         FieldScene::kEmpty},
        {"Make3DFullStrengthStaysValidPremultiplied", 53, {0.9f, 0.05f, 0.05f, 1}, {1, 1, 1, 0},
         Within({0, 0, 0, 0.9999f}, {1, 1, 1, 1}), {}, FieldScene::kRampX},
        {"RimTubeWithoutWidthIsTransparent", 54, {0.0009f, 0, 0, 0}, {}, Near({0, 0, 0, 0}, 0), {},
         FieldScene::kRampX},
        {"HudOverNothingKeepsColour", 55, {0.2f, 0.4f, 0.6f, 0}, {0, 0, 0, 0}, Near({0.2f, 0.4f, 0.6f, 0}, 1e-6f)},
        {"HudOverOpaque", 55, {0, 1, 0, 1}, {0.25f, 0, 0, 0.5f}, Near({0.25f, 0.5f, 0, 1}, 1e-6f)},

        // Brand kit: two valid lines of width 2, solid red ink; a one-texel logo
        // (0.5, 0, 0, 0.5); no logo unless brandLogoInfo says so.
        {"BrandWidthOnlyForValidLines", 60, {1, 2, 16, -1}, {}, Near({2, 0, 0, 0}, 1e-6f)},
        {"BrandInkInsideLineAndAtItsEnd", 61, {0, 0.5f, 0.5f, 3}, {2, 0.5f, 2.01f, 0.5f}, Near({1, 0, 1, 0}, 1e-6f)},
        {"BrandScreenWithoutLogoKeepsColour", 62, {0.5f, 0.5f, 0, 0}, {0, 0.4f, 0, 0.4f},
         Near({0, 0.4f, 0, 0.4f}, 1e-6f)},
        {"BrandScreenCentredLogo", 62, {0.5f, 0.5f, 0, 0}, {0, 0.4f, 0, 0.4f}, Near({0.5f, 0.2f, 0, 0.7f}, 1e-5f),
         {Vec4Of("brandLogoInfo", {1, 1, 6, 1})}},
        {"BrandScreenLogoOpacity", 62, {0.5f, 0.5f, 0, 0}, {0, 0.4f, 0, 0.4f}, Near({0.25f, 0.3f, 0, 0.55f}, 1e-5f),
         {Vec4Of("brandLogoInfo", {1, 1, 6, 0.5f})}},
        {"BrandScreenOutsideLogoKeepsColour", 62, {0.02f, 0.02f, 0, 0}, {0, 0.4f, 0, 0.4f},
         Near({0, 0.4f, 0, 0.4f}, 1e-6f), {Vec4Of("brandLogoInfo", {1, 1, 6, 1})}},
        {"BrandScreenTopLeft", 62, {0.1f / aspect, 0.85f, 0, 0}, {0, 0.4f, 0, 0.4f}, Near({0.5f, 0.2f, 0, 0.7f}, 1e-5f),
         {Vec4Of("brandLogoInfo", {1, 1, 2, 1})}},
        // Size factor 20 would make the logo 3.2 wide; it shrinks to 0.92 x aspect, centred, so
        // its left edge is at (aspect - 0.92 aspect) / 2 = 0.0711 in P.
        {"BrandScreenShrinksToScreenWidthInside", 62, {0.08f / aspect, 0.5f, 0, 0}, {0, 0.4f, 0, 0.4f},
         Near({0.5f, 0.2f, 0, 0.7f}, 1e-5f), hugeLogo},
        {"BrandScreenShrinksToScreenWidthOutside", 62, {0.06f / aspect, 0.5f, 0, 0}, {0, 0.4f, 0, 0.4f},
         Near({0, 0.4f, 0, 0.4f}, 1e-6f), hugeLogo},
        // Logo 100 texels tall: a box 10.8 pixels tall samples level log2(100 / 10.8); a box
        // taller than the logo samples level 0. Aspect 0.01 counts as 0.05.
        {"BrandLogoLevelAndAspect", 63, {0.01f, 1, 0, 0}, {}, Near({3.2108967f, 0, 0.05f, 0}, 1e-4f),
         {Vec4Of("brandLogoInfo", {1, 0.01f, 6, 1}), Vec4Of("brandLogoPos", {0, 0, 1, 100})}},
    };
}

// ---------------------------------------------------------------- the fixture

RgbaFloatImage Picture(std::uint32_t width, std::uint32_t height, const std::vector<Vec4>& texels) {
    RgbaFloatImage image(width, height);
    for (std::uint32_t i = 0; i < width * height; ++i)
        for (int c = 0; c < 4; ++c) image.pixels[i * 4 + c] = texels[i][c];
    return image;
}

InputTexture FloatTexture(const RgbaFloatImage& image, InputTexture::Layout layout = {}) {
    return InputTexture::Create(image, PixelFormat::kRgba32F, layout);
}

InputTexture Solid(Vec4 colour) { return FloatTexture(Picture(1, 1, {colour})); }

class LibraryGL : public zelto::test::GlTest {
protected:
    static void SetUpTestSuite() {
        zelto::host::GlContext::Shared().MakeCurrent();  // throws, failing the suite, without GL
        resources_ = new Resources();
        Resources& r = *resources_;

        // The probe composed as an effect with every framework switch off, after the SDK
        // header and the parameter uniforms the library reads.
        std::string fragment(ffglex::glsl::kSdkEffectHeader, ffglex::glsl::kSdkEffectHeaderSize);
        for (const char* name : {"Scope", "Mask_Source", "Luma_Key", "Inertia"})
            fragment += std::string("uniform float ") + name + ";\n";
        fragment += zelto::ComposeMainText(
            std::string_view(zelto::test_glsl::kLibraryProbe, zelto::test_glsl::kLibraryProbeSize),
            zelto::CompositionSwitches{});
        // The probe writes raw library values (negative, above 1, alpha unrelated), so the
        // wrapper's final output guard is taken out here; the guard has tests of its own
        // (tests/gl/hostile_input_gl_test.cpp).
        const std::string guard = "fragColor = safePM(fragColor);";
        r.guardRemoved = fragment.rfind(guard) != std::string::npos;
        if (r.guardRemoved) fragment.erase(fragment.rfind(guard), guard.size());
        const std::string_view vertex = ffglqs::Plugin::EffectVertexText();
        r.compiled = r.program.Compile(vertex, fragment);
        r.quadCreated = r.quad.Create();
        r.targetCreated = r.target.Create(1, 1, GL_RGBA32F);

        InputTexture::Layout padded;
        padded.hardwareWidth = 4;
        padded.hardwareHeight = 2;
        padded.padding[0] = padded.padding[2] = padded.padding[3] = 1.0f;  // magenta: never read
        r.input = FloatTexture(Picture(2, 1, {{0.25f, 0.125f, 0, 0.5f}, {0, 0, 0, 0}}), padded);

        std::vector<Vec4> flat(256, Vec4{1, 1, 1, 0.3f}), empty(256, Vec4{0, 0, 0, 0}), ramp;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ramp.push_back({1, 0.5f, 0.5f + 0.02f * (x - 7.5f), 0.3f});
        r.fields[0] = FloatTexture(Picture(16, 16, flat));
        r.fields[1] = FloatTexture(Picture(16, 16, empty));
        r.fields[2] = FloatTexture(Picture(16, 16, ramp));

        std::vector<Vec4> cells;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) cells.push_back({float(x), float(y), float(10 * x + y), 1});
        r.cells = FloatTexture(Picture(4, 2, cells));
        r.echo[0] = Solid({0.1f, 0, 0, 1});
        r.echo[1] = Solid({0, 0.2f, 0, 1});
        r.echo[2] = Solid({0, 0, 0.3f, 1});
        r.echo[3] = Solid({0.4f, 0.4f, 0.4f, 1});
        r.motion = Solid({0.7f, 0.3f, 0.5f, 1});
        r.physics = Solid({0.1f, -0.2f, 0.03f, -0.04f});
        r.brandInk = Solid({1, 0, 0, 1});
        r.brandLogo = Solid({0.5f, 0, 0, 0.5f});
    }

    static void TearDownTestSuite() {
        if (resources_ == nullptr) return;
        zelto::host::GlContext::Shared().MakeCurrent();
        resources_->Release();
        delete resources_;
        resources_ = nullptr;
    }

    // Draws one case and reads back its texel.
    static Vec4 Evaluate(const ProbeCase& c) {
        Resources& r = *resources_;
        ffglex::Shader& p = r.program;
        ffglex::ScopedFramebuffer framebuffer(r.target.Framebuffer());
        ffglex::ScopedViewport viewport(0, 0, 1, 1);
        ffglex::ScopedProgram program(p.Program());
        // Texture units as the frame pipeline uses them; 2 and 7, unused there, hold the brand
        // textures.
        const GLuint field = r.fields[static_cast<int>(c.field)].Texture();
        ffglex::ScopedUnitTexture units[] = {
            {0, r.input.Texture()},     {1, field},                 {2, r.brandInk.Texture()},
            {3, r.motion.Texture()},    {4, r.cells.Texture()},     {5, r.physics.Texture()},
            {7, r.brandLogo.Texture()}, {8, r.cells.Texture()},     {9, r.echo[0].Texture()},
            {10, r.echo[1].Texture()},  {11, r.echo[2].Texture()}, {12, r.echo[3].Texture()}};
        const std::pair<const char*, int> samplers[] = {
            {"inputTexture", 0}, {"maskField", 1}, {"brandTex", 2},  {"motionField", 3}, {"preTex", 4},
            {"physField", 5},    {"brandLogo", 7}, {"stateTex", 8},  {"echoTex0", 9},    {"echoTex1", 10},
            {"echoTex2", 11},    {"echoTex3", 12}};
        for (const auto& [name, unit] : samplers) zelto::test::SetInt(p, name, unit);
        SetDefaults(p);
        for (const UniformOverride& u : c.uniforms) {
            if (u.components == 1) zelto::test::SetFloat(p, u.name, u.value[0]);
            if (u.components == 2) zelto::test::SetVec2(p, u.name, u.value[0], u.value[1]);
            if (u.components == 4) zelto::test::SetVec4(p, u.name, u.value[0], u.value[1], u.value[2], u.value[3]);
        }
        zelto::test::SetInt(p, "caseIndex", c.index);
        zelto::test::SetVec4(p, "probeA", c.a[0], c.a[1], c.a[2], c.a[3]);
        zelto::test::SetVec4(p, "probeB", c.b[0], c.b[1], c.b[2], c.b[3]);
        r.quad.Draw();
        Vec4 texel{};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
        return texel;
    }

    static void SetDefaults(ffglex::Shader& p) {
        zelto::test::SetVec2(p, "resolution", 1920, 1080);
        zelto::test::SetVec2(p, "maxUV", 0.5f, 0.5f);
        zelto::test::SetVec2(p, "fieldTexel", 1.0f / 16, 1.0f / 16);
        zelto::test::SetFloat(p, "time", 0.0f);
        zelto::test::SetFloat(p, "Scope", 1);
        zelto::test::SetFloat(p, "Mask_Source", 0);
        zelto::test::SetFloat(p, "Luma_Key", 0.12f);
        zelto::test::SetFloat(p, "Inertia", 1);
        zelto::test::SetInt(p, "brandLines", 2);
        for (int k = 0; k < 16; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "brandRow[%d]", k);
            zelto::test::SetVec4(p, name, 1, 1, 0, 2);  // the whole texture, width 2 line heights
        }
        zelto::test::SetVec4(p, "brandLogoInfo", 0, 1, 6, 1);
        zelto::test::SetVec4(p, "brandLogoPos", 0, 0, 1, 1);
    }

    struct Resources {
        ffglex::Shader program;
        ffglex::ScreenQuad quad;
        ffglex::RenderTarget target;
        bool compiled = false, quadCreated = false, targetCreated = false, guardRemoved = false;
        InputTexture input, cells, motion, physics, brandInk, brandLogo;
        InputTexture fields[3];
        InputTexture echo[4];

        void Release() {
            program.Release();
            quad.Release();
            target.Release();
            for (InputTexture* t : {&input, &cells, &motion, &physics, &brandInk, &brandLogo, &fields[0], &fields[1],
                                    &fields[2], &echo[0], &echo[1], &echo[2], &echo[3]})
                t->Release();
        }
    };

    static Resources* resources_;
};

LibraryGL::Resources* LibraryGL::resources_ = nullptr;

TEST_F(LibraryGL, ProbeBuildsAndLeavesTheDefaultState) {
    ASSERT_NE(resources_, nullptr);
    EXPECT_TRUE(resources_->compiled) << "the composed probe failed to build (see the SDK log above)";
    EXPECT_TRUE(resources_->quadCreated);
    EXPECT_TRUE(resources_->targetCreated);
    zelto::host::GlStateCheck entry;
    Evaluate(Cases().front());
    const std::vector<std::string> violations = entry.Violations();
    EXPECT_TRUE(violations.empty()) << zelto::host::JoinViolations(violations);
}

// The wrapper's blocks are compiled only when their switches are 1; Korvo ships with FX_BRAND
// 0, so the brand kit's call path is built here with every switch on.
TEST_F(LibraryGL, KorvoComposedWithEverySwitchOnBuilds) {
    std::string fragment(ffglex::glsl::kSdkEffectHeader, ffglex::glsl::kSdkEffectHeaderSize);
    for (const char* name : {"Copies", "Offset", "Angle", "Dispersion", "Blur", "Speed", "Volume_3D", "Mix",
                             "Motion_Mode", "Motion", "Studio_3D", "Inertia", "Scope", "Mask_Source", "Luma_Key"})
        fragment += std::string("uniform float ") + name + ";\n";
    zelto::CompositionSwitches every;
    every.genericInertia = every.make3D = every.motionReveal = every.brandEnabled = true;
    fragment += zelto::ComposeMainText(std::string_view(zelto::glsl::kKorvo, zelto::glsl::kKorvoSize), every);
    ffglex::Shader shader;
    EXPECT_TRUE(shader.Compile(ffglqs::Plugin::EffectVertexText(),
                               fragment))
        << "see the SDK log above";
    shader.Release();
}

class LibraryCase : public LibraryGL, public testing::WithParamInterface<ProbeCase> {};

TEST_P(LibraryCase, MatchesExpectedValue) {
    ASSERT_TRUE(resources_ != nullptr && resources_->compiled && resources_->targetCreated && resources_->guardRemoved);
    const ProbeCase& c = GetParam();
    const Vec4 got = Evaluate(c);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(got[i] >= c.expected.lo[i] && got[i] <= c.expected.hi[i])
            << "channel " << i << ": got " << got[i] << ", expected within [" << c.expected.lo[i] << ", "
            << c.expected.hi[i] << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ProbeCase>& param) { return std::string(param.param.name); });

}  // namespace
