/*
 * Steps every debris piece one frame on the CPU in single precision, so tests can check the GPU
 * pass slot by slot. SimulateReference handles each of the kPieces slots on its own. A live piece
 * (life > 0) is integrated with drag, gravity and hashed turbulence, then pushed out of the mask,
 * off the ground and off the side walls. A dead slot may respawn by probing hashed points near the
 * mask's edge. Every threshold test goes through Decisions, so a slot whose outcome sat within a
 * margin of its threshold is flagged for the comparison to skip.
 */
#include "tests/debris/debris_simulation_reference.h"

#include <algorithm>
#include <cmath>

namespace zelto::test {
namespace {

// Fractional part measured from the floor, like GLSL fract: Fract(-0.25) is 0.75, not -0.25.
float Fract(float x) { return x - std::floor(x); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
// Hermite step as in GLSL smoothstep: SmoothStep(0.15, 1.2, 0.675) has t = 0.5 and returns 0.5.
float SmoothStep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// Records whether a decision was too close to call between CPU and GPU rounding.
struct Decisions {
    // Sticky: once any comparison in the slot lands inside its margin, the whole slot stays
    // flagged for this step.
    bool ambiguous = false;
    float hashMargin = 2e-3f;  // hashes: products of ~1e3 amplify one ulp to ~1e-4
    float fieldMargin = 2e-3f;
    // Returns the plain a < b, so the simulation follows the CPU's answer either way; the margin
    // only decides whether that answer is trusted. Less(0.4995, 0.5, 2e-3) returns true and flags
    // the slot.
    bool Less(float a, float b, float margin) {
        if (std::fabs(a - b) < margin) ambiguous = true;
        return a < b;
    }
};

// Channel 2 of the mask, the wide blur; the gradients below are central differences of it.
float WideBlur(const FieldImage& mask, float u, float v) { return mask.Sample(u, v)[2]; }

}  // namespace

// Bilinear filtering with texel centres at half-integers: with width 48, u = 0.5 gives x = 23.5,
// so texels 23 and 24 are mixed half and half. Indices clamp to the edge, so coordinates outside
// [0, 1] repeat the border texels.
std::array<float, 4> FieldImage::Sample(float u, float v) const {
    const float x = u * static_cast<float>(width) - 0.5f;
    const float y = v * static_cast<float>(height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    auto texel = [&](int i, int j) {
        i = std::clamp(i, 0, width - 1);
        j = std::clamp(j, 0, height - 1);
        // Requires texels to hold width * height * 4 floats, rows of width texels each.
        return texels.data() + (static_cast<std::size_t>(j) * width + i) * 4;
    };
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) {
        const float bottom = Mix(texel(x0, y0)[c], texel(x0 + 1, y0)[c], ax);
        const float top = Mix(texel(x0, y0 + 1)[c], texel(x0 + 1, y0 + 1)[c], ax);
        out[c] = Mix(bottom, top, ay);
    }
    return out;
}

float Hash21(float a, float b) { return Hash21Scaled(a, 1.f, b, 1.f); }

float Hash21Scaled(float a, float scaleA, float b, float scaleB) {
    // The two scales are multiplied into the hash constants before touching a or b, so each
    // argument is multiplied once by a combined constant.
    float px = Fract(a * (scaleA * 123.34f)), py = Fract(b * (scaleB * 456.21f));
    const float d = px * (px + 45.32f) + py * (py + 45.32f);
    px += d;
    py += d;
    return Fract(px * py);
}

// Counters 9973 apart give the same seed; counter 1 gives 1.61803 and counter 0 gives 1.
float SeedFor(std::uint32_t counter) { return static_cast<float>(counter % 9973u) * 0.61803f + 1.f; }

// Each slot reads only its own piece from current and writes into a copy, so slots never see each
// other's updates within a step. material, mask, physics and effect must be non-null; motion may
// be null.
PieceSet SimulateReference(const PieceSet& current, const SimulationInputs& in, std::array<bool, kPieces>& ambiguous) {
    const DebrisMaterial& m = *in.material;
    const float dt = in.dt, aspect = in.aspect, seed = SeedFor(in.counter);
    // Zero disables mask, ground and side-wall collisions alike.
    const float collide = m.mCollide * in.collide;
    PieceSet next = current;
    for (int index = 0; index < kPieces; ++index) {
        Decisions decide;
        Piece p = current[static_cast<std::size_t>(index)];
        bool finite = true;
        // Reads all 16 floats contiguously from posX, relying on Piece's packed layout; any NaN or
        // infinity resets the piece to zeros, which makes it dead.
        for (int s = 0; s < 16; ++s) finite = finite && std::isfinite((&p.posX)[s]);
        if (!finite) p = Piece{};
        const float i = static_cast<float>(index);
        // A lifeS at or below 0.1, as in a zeroed piece, falls back to 1; a spawn below replaces
        // L.
        float L = p.lifeS > 0.1f ? p.lifeS : 1.f;
        // Set only on the frame a piece spawns.
        p.spawned = 0.f;
        if (p.life > 0.f) {
            const float sizeMid = 0.5f * (m.mSizeMin + m.mSizeMax);
            // Bigger pieces relative to the material's mid size keep their velocity longer, within
            // 0.35 to 2.8 times mTau.
            const float tau = m.mTau * std::clamp(p.size / std::max(sizeMid, 0.0001f), 0.35f, 2.8f);
            // Exact exponential integration of drag towards the terminal velocity gvy, so velocity
            // relaxes by k and position gains its integral; with dt equal to tau, k is about
            // 0.368.
            const float k = std::exp(-dt / tau);
            const float gvy = -p.grav * tau;
            const float oldX = p.velX, oldY = p.velY;
            p.velX = oldX * k;
            p.velY = gvy + (oldY - gvy) * k;
            p.posX += oldX * tau * (1.f - k);
            p.posY += gvy * dt + (oldY - gvy) * tau * (1.f - k);
            // Turbulence grows with sqrt(dt); the x kick is divided by aspect so both kicks have
            // the same screen length.
            const float turb = m.mTurb * std::sqrt(dt) * 4.f;
            p.velX += (Hash21(i, seed) - 0.5f) * turb / aspect;
            p.velY += (Hash21(seed, i + 5.f) - 0.5f) * turb;

            // Life 0.95 with mLife 1 gives age 0.05, below 0.08, so a new piece ignores the mask
            // for a moment.
            const float age = (1.f - p.life) * m.mLife;
            if (collide > 0.f && age > 0.08f && std::fabs(p.z) < 0.28f) {
                const auto F = in.mask->Sample(p.posX, p.posY);
                // Inside the body when channel 0 is at least 0.5.
                if (!decide.Less(F[0], 0.5f, decide.fieldMargin)) {
                    const float gx = WideBlur(*in.mask, p.posX + 0.004f, p.posY) - WideBlur(*in.mask, p.posX - 0.004f, p.posY);
                    const float gy = WideBlur(*in.mask, p.posX, p.posY + 0.004f) - WideBlur(*in.mask, p.posX, p.posY - 0.004f);
                    // Gradient in aspect-corrected space; the outward normal points down the
                    // blur's gradient.
                    const float gPx = gx / aspect, gPy = gy;
                    const float gl = std::hypot(gPx, gPy);
                    // A flat blur gives no direction, so the piece is left where it is.
                    if (gl > 0.000001f) {
                        const float nx = -gPx / gl, ny = -gPy / gl;
                        const auto phys = in.physics->Sample(p.posX, p.posY);
                        // The collision is solved relative to the body's own velocity, with x
                        // scaled by aspect.
                        const float bx = phys[0] * 1.6f * aspect, by = phys[1] * 1.6f;
                        float rx = p.velX * aspect - bx, ry = p.velY - by;
                        const float vn = rx * nx + ry * ny;
                        // Only approaching motion is reflected: the normal part scales by
                        // -restitution, the tangential part loses a friction share, and the sum
                        // goes back to world velocity.
                        if (vn < 0.f) {
                            const float tx = rx - vn * nx, ty = ry - vn * ny;
                            const float r = m.mRest * collide, fr = m.mFric * collide;
                            rx = -r * vn * nx + tx * (1.f - fr);
                            ry = -r * vn * ny + ty * (1.f - fr);
                            p.spin += (tx * ny - ty * nx) * 40.f * fr;
                            p.tspd += std::fabs(vn) * 6.f * fr;
                            p.velX = (bx + rx) / aspect;
                            p.velY = by + ry;
                        }
                        // Depth grows with channel 1 above 0.5 plus a fixed 0.004: F[1] = 0.7
                        // gives 0.006 + 0.004 = 0.01. Applied whether or not the piece was
                        // approaching.
                        const float pen = std::max((F[1] - 0.5f) * 0.03f, 0.f) + 0.004f;
                        p.posX += nx / aspect * pen * collide;
                        p.posY += ny * pen * collide;
                    }
                }
            }
            // Floor height rises with size: size 0.04 gives 0.05.
            if (in.ground > 0.5f && collide > 0.f && p.grav > 0.05f) {
                const float fy = 0.03f + p.size * 0.5f;
                if (p.posY < fy) {
                    p.posY = fy;
                    if (p.velY < 0.f) {
                        p.velY = -p.velY * m.mRest;
                        // Rebounds slower than 0.06 stop dead.
                        if (p.velY < 0.06f) p.velY = 0.f;
                        p.velX *= 1.f - m.mFric * 0.7f;
                        p.spin *= 0.4f;
                        p.tspd *= 0.3f;
                    }
                    p.velX *= std::exp(-dt * 6.f * m.mFric);
                    // Eases tilt a quarter of the way towards the nearest multiple of pi each
                    // frame, so pieces lying on the ground settle flat.
                    p.tilt = Mix(p.tilt, std::floor(p.tilt / 3.14159f + 0.5f) * 3.14159f, 0.25f);
                }
            }
            if (collide > 0.f) {
                // Walls at x = 0 and x = 1 reflect only outward motion.
                if (p.posX < 0.f && p.velX < 0.f) { p.posX = 0.f; p.velX = -p.velX * m.mRest; }
                if (p.posX > 1.f && p.velX > 0.f) { p.posX = 1.f; p.velX = -p.velX * m.mRest; }
            }
            p.vz *= k;
            p.z = std::clamp(p.z + p.vz * dt, -1.1f, 3.f);
            p.ang += p.spin * dt;
            p.spin *= std::exp(-dt / 1.5f);
            p.tilt += p.tspd * dt;
            p.tspd *= std::exp(-dt / 2.f);
            // Life falls from 1 to 0 over mLife * L.
            p.life -= dt / (m.mLife * L);
            // Leaving a margin around the view kills the piece at once; the top margin is wider.
            if (p.posX < -0.2f || p.posX > 1.2f || p.posY < -0.2f || p.posY > 1.35f) p.life = 0.f;
        } else if (decide.Less(Hash21(i, seed), std::min(in.amount * 0.6f * m.mSpawn, 0.95f), decide.hashMargin)) {
            // The first of up to 24 hashed candidates that passes every test is used; if none
            // does, the slot stays dead.
            for (int kk = 0; kk < 24; ++kk) {
                const float fk = static_cast<float>(kk);
                const float cx = Hash21Scaled(i * 1.37f + fk, 1.f, seed, 1.1f);
                const float cy = Hash21(fk * 2.11f + i, seed * 1.7f + 3.f);
                const auto phys = in.physics->Sample(cx, cy);
                const float bvx = phys[0] * 1.6f, bvy = phys[1] * 1.6f;
                const float spd = std::hypot(bvx * aspect, bvy);
                // Edge weight is 1 where the wide blur is 0.5 and 0 where it is 0 or 1.
                const float edge = 1.f - std::fabs(in.mask->Sample(cx, cy)[2] - 0.5f) * 2.f;
                // Without a motion field every point counts as moving.
                const float mot = in.motion != nullptr ? in.motion->Sample(cx, cy)[0] : 1.f;
                if (decide.Less(edge, 0.35f, decide.fieldMargin) || decide.Less(mot, 0.3f, decide.fieldMargin) ||
                    decide.Less(in.effect->Sample(cx, cy)[3], 0.6f, decide.fieldMargin))
                    continue;
                const float gx = WideBlur(*in.mask, cx + 0.004f, cy) - WideBlur(*in.mask, cx - 0.004f, cy);
                const float gy = WideBlur(*in.mask, cx, cy + 0.004f) - WideBlur(*in.mask, cx, cy - 0.004f);
                const float gl = std::hypot(gx, gy);
                // Unlike the collision normal, this one is not aspect-corrected; a flat blur gives
                // a zero normal.
                const float noutX = gl > 0.00001f ? -gx / gl : 0.f, noutY = gl > 0.00001f ? -gy / gl : 0.f;
                const bool slow = decide.Less(spd, 0.15f, decide.fieldMargin);
                // A drip is a slow point facing downwards on a dripping material; other slow
                // points are rejected, and a further hash lets only some drips through.
                const bool drip = m.mDrip > 0.f && decide.Less(noutY, -0.55f, decide.fieldMargin) && slow;
                if (slow && !drip) continue;
                if (drip && !decide.Less(Hash21Scaled(i + 3.f, 1.f, seed, 2.3f), 0.25f, decide.hashMargin)) continue;

                const float hx = Hash21(i, seed + 7.f), hy = Hash21(i + 9.f, seed), hz = Hash21Scaled(seed, 1.f, i, 3.f),
                            hw = Hash21Scaled(seed, 0.7f, i + 11.f, 1.f);
                // Strength ramps from 0 at speed 0.15 to 1 at speed 1.2.
                const float strong = SmoothStep(0.15f, 1.2f, spd);
                p.posX = cx;
                p.posY = cy;
                const float bx = bvx * m.mInherit * in.inertia, by = bvy * m.mInherit * in.inertia;
                if (drip) {
                    p.velX = 0.f;
                    p.velY = -0.05f;
                } else {
                    const float pop = m.mPop * (0.6f + 0.8f * hz) * (0.5f + strong) * in.inertia;
                    p.velX = bx + noutX * pop / aspect + (hx - 0.5f) * (0.14f / aspect) * (0.5f + strong);
                    p.velY = by + noutY * pop + (hy - 0.5f) * 0.14f * (0.5f + strong);
                }
                p.z = 0.f;
                p.vz = drip ? 0.f : (hw - 0.5f) * 2.f * (m.mPop * 1.8f + 0.15f) * (0.4f + strong) * in.inertia;
                p.life = 1.f;
                // mG in [0, 0.5) gets a small hashed gravity between 0.02 and 0.14; any other mG,
                // negative included, is scaled by 0.8 to 1.2.
                p.grav = (m.mG >= 0.f && m.mG < 0.5f) ? 0.02f + 0.12f * hx : m.mG * (0.8f + 0.4f * hx);
                p.ang = 0.f;
                p.spin = (hy - 0.5f) * 2.f * m.mSpin * (0.5f + strong);
                p.tilt = 0.f;
                p.tspd = (hz - 0.5f) * 2.f * (m.mSpin * 1.2f + 0.4f) * (0.4f + strong);
                const float sMid = 0.5f * (m.mSizeMin + m.mSizeMax);
                const float target = m.mSizeBy >= 0.f ? m.mSizeMax : m.mSizeMin;
                // Moves from the mid size towards the max (mSizeBy >= 0) or the min, in proportion
                // to strength times |mSizeBy|, then varies by hz and hw before clamping.
                float size = Mix(sMid, target, strong * std::fabs(m.mSizeBy)) * (0.65f + 0.7f * hz);
                size *= std::exp((hw - 0.5f) * 1.9f);
                p.size = std::clamp(size, m.mSizeMin * 0.4f, m.mSizeMax * 2.f);
                // Heavier pieces keep less of their launch speed relative to the body: massK 2.5
                // divides it by about 1.58.
                const float massK = std::clamp(p.size / std::max(sMid, 0.0001f), 0.4f, 2.5f);
                if (!drip) {
                    const float keep = 0.7f + 0.6f * Fract(hy * 5.3f);
                    p.velX = (p.velX - bx) / std::sqrt(massK) + bx * keep;
                    p.velY = (p.velY - by) / std::sqrt(massK) + by * keep;
                }
                // Becomes this slot's lifeS below.
                L = 0.6f + 0.8f * Fract(hx * 7.31f + hw);
                p.sd = hx * 97.f;
                p.spawned = 1.f;
                break;
            }
        }
        // A piece whose life ran out holds 0, which the next step treats as dead.
        p.life = std::max(p.life, 0.f);
        p.lifeS = L;
        next[static_cast<std::size_t>(index)] = p;
        ambiguous[static_cast<std::size_t>(index)] = decide.ambiguous;
    }
    return next;
}

}  // namespace zelto::test
