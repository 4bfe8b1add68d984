/*
 * Renders an animated stick figure into an RGBA8 image on the CPU, one pixel at a time. Pose turns
 * the time and the picture's aspect ratio into eleven capsules. DrawDemoFigure finds each pixel's
 * signed distance to the nearest capsule and turns it into anti-aliased coverage and a depth
 * shade. It then either composites that over the procedural Backdrop or writes premultiplied
 * colour with alpha. Coordinates are in picture heights, with y running 0..1 over the height and x
 * running 0..aspect over the width, so a pixel centre sits at (i + 0.5) / height.
 */
#include "host/demo_figure.h"

#include <algorithm>
#include <cmath>

namespace zelto::host {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec2 {
    double x, y;
};
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 Polar(double length, double angle) { return {length * std::cos(angle), length * std::sin(angle)}; }

struct Colour {
    double r, g, b;
};

// A rounded segment of the figure; distances are in picture heights.
struct Capsule {
    Vec2 a, b;
    double radius;
    Colour colour;

    // Projects p onto the segment a..b and clamps the parameter to 0..1, which rounds off the
    // ends, then subtracts the radius, so the result is negative inside, zero on the edge and
    // positive outside. The 1e-12 floor matters for a zero-length segment such as the head, where
    // a == b: the quotient becomes 0, t becomes 0, and the capsule acts as a circle around a.
    double Distance(Vec2 p) const {
        const Vec2 ab = b - a;
        const double t = std::clamp(Dot(p - a, ab) / std::max(Dot(ab, ab), 1e-12), 0.0, 1.0);
        const Vec2 d = p - (a + ab * t);
        return std::sqrt(Dot(d, d)) - radius;
    }
};

// Equals the number of capsules listed in Pose's initialiser below.
constexpr int kPartCount = 11;

struct Figure {
    Capsule parts[kPartCount];
    double minX, maxX;  // horizontal extent, for skipping empty columns
};

// Builds the pose for time t in seconds. The hip drifts across the picture with a 7 s period: at
// aspect 16/9 ≈ 1.78, hip.x ranges over 1.78 × (0.2..0.8), that is about 0.36..1.42. The bob term
// uses fabs, so the hip rises twice per limb cycle.
Figure Pose(double t, double aspect) {
    const double step = 2.0 * kPi * 1.2 * t;  // limb swing, 1.2 cycles per second
    const Vec2 hip{aspect * (0.5 + 0.3 * std::sin(2.0 * kPi * t / 7.0)), 0.40 + 0.025 * std::fabs(std::sin(step))};
    const Vec2 neck = hip + Vec2{0.035 * std::sin(step * 0.5), 0.25};
    const Vec2 shoulder = neck - Vec2{0.0, 0.025};
    const Colour skin{0.96, 0.78, 0.62}, shirt{0.95, 0.33, 0.18}, sleeve{0.15, 0.72, 0.86},
        jeans{0.20, 0.30, 0.82};

    // Arms swing in opposite phase and, every few seconds, rise overhead.
    const double raise = 0.5 + 0.5 * std::sin(2.0 * kPi * t / 3.0);
    // Angles are measured from +x, so -π/2 points straight down. With raise = 1 the upper arms
    // turn 1.6 rad, one each way, and lift outward; the opposite signs on the swing term keep the
    // two arms mirrored.
    const double leftUpper = -kPi / 2 - 0.7 * std::sin(step) - 1.6 * raise;
    const double rightUpper = -kPi / 2 + 0.7 * std::sin(step) + 1.6 * raise;
    const Vec2 leftElbow = shoulder + Polar(0.13, leftUpper);
    const Vec2 rightElbow = shoulder + Polar(0.13, rightUpper);
    // Each forearm bends a further 0.6 rad, plus a 0.3 rad swing, beyond its upper arm, turning
    // outward on each side.
    const Vec2 leftHand = leftElbow + Polar(0.12, leftUpper - 0.6 - 0.3 * std::sin(step + 1.0));
    const Vec2 rightHand = rightElbow + Polar(0.12, rightUpper + 0.6 + 0.3 * std::sin(step + 1.0));

    const Vec2 leftHip = hip - Vec2{0.035, 0.0}, rightHip = hip + Vec2{0.035, 0.0};
    const double leftThigh = -kPi / 2 + 0.45 * std::sin(step);
    const double rightThigh = -kPi / 2 - 0.45 * std::sin(step);
    const Vec2 leftKnee = leftHip + Polar(0.17, leftThigh);
    const Vec2 rightKnee = rightHip + Polar(0.17, rightThigh);
    // The max(0, ...) lets each shin bend back only during half the cycle; the negated sine puts
    // the two legs in opposite halves.
    const Vec2 leftFoot = leftKnee + Polar(0.17, leftThigh - 0.35 * std::max(0.0, std::sin(step + 0.8)));
    const Vec2 rightFoot = rightKnee + Polar(0.17, rightThigh - 0.35 * std::max(0.0, -std::sin(step + 0.8)));
    const Vec2 head = neck + Vec2{0.01 * std::sin(step), 0.09};

    // Order only matters for ties in DrawDemoFigure's nearest search, where the strict < keeps the
    // earlier capsule. The band of 0.45 picture heights either side of the hip bounds where the
    // figure can appear; anything reaching past it is cut off.
    Figure figure{{
                      {head, head, 0.075, skin},
                      {hip, neck, 0.068, shirt},
                      {neck, neck + Vec2{0.0, 0.03}, 0.03, skin},
                      {shoulder, leftElbow, 0.03, sleeve},
                      {shoulder, rightElbow, 0.03, sleeve},
                      {leftElbow, leftHand, 0.025, skin},
                      {rightElbow, rightHand, 0.025, skin},
                      {leftHip, leftKnee, 0.038, jeans},
                      {rightHip, rightKnee, 0.038, jeans},
                      {leftKnee, leftFoot, 0.033, jeans},
                      {rightKnee, rightFoot, 0.033, jeans},
                  },
                  hip.x - 0.45,
                  hip.x + 0.45};
    return figure;
}

// Opaque backdrop: a vertical gradient with faint diagonal stripes and a drifting dot grid.
Colour Backdrop(Vec2 p, double t, double pixel) {
    // Clamping y keeps the gradient within its end colours: (0.28, 0.16, 0.30) at y = 0 and (0.10,
    // 0.12, 0.22) at y = 1.
    const double v = std::clamp(p.y, 0.0, 1.0);
    Colour c{0.10 + 0.18 * (1.0 - v), 0.12 + 0.04 * (1.0 - v), 0.22 + 0.08 * (1.0 - v)};
    // (x + y) × 9 gives diagonal bands with a period of 1/9. The +100 keeps fmod's argument
    // positive, since fmod keeps the sign of a negative input.
    const double stripe = std::fmod((p.x + p.y) * 9.0 + 100.0, 1.0) < 0.5 ? 0.05 : 0.0;
    c = {c.r + stripe, c.g + stripe, c.b + stripe};
    const double cell = 0.1;
    const Vec2 q{p.x + 0.05 * t, p.y};
    // Adding 1000 cells keeps fmod in 0..cell for positive drifts and small negative offsets;
    // subtracting half a cell centres the dot in each cell.
    const Vec2 local{std::fmod(q.x + 1000.0 * cell, cell) - cell / 2, std::fmod(q.y + 1000.0 * cell, cell) - cell / 2};
    // Same anti-aliasing rule as the figure's alpha: coverage is 0.5 exactly at the dot's radius
    // of 0.018 and reaches 1 half a pixel inside it.
    const double dotCoverage = std::clamp(0.5 - (std::sqrt(Dot(local, local)) - 0.018) / pixel, 0.0, 1.0);
    const Colour dot{0.85, 0.75, 0.30};
    return {c.r + (dot.r - c.r) * dotCoverage, c.g + (dot.g - c.g) * dotCoverage,
            c.b + (dot.b - c.b) * dotCoverage};
}

// Clamps, then rounds to nearest, so 0.5 maps to 127.5 and lround gives 128.
std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

// An empty image returns at once; otherwise every pixel is written and nothing is kept between
// calls.
void DrawDemoFigure(Rgba8Image& out, double timeSeconds, DemoBackground background) {
    if (out.width == 0 || out.height == 0) return;
    const double height = out.height;
    const double pixel = 1.0 / height;  // one pixel in picture heights
    // For example, at 640×360 one pixel is 1/360 and the aspect is about 1.78.
    const double aspect = out.width / height;
    const Figure figure = Pose(timeSeconds, aspect);

    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const Vec2 p{(x + 0.5) * pixel, (y + 0.5) * pixel};
            double alpha = 0.0;
            Colour colour{0.0, 0.0, 0.0};
            // Pixels outside the band skip all eleven distance calls. They keep alpha 0 and black
            // colour, so they come out as (0,0,0,0) on a transparent background and as plain
            // backdrop otherwise.
            if (p.x >= figure.minX && p.x <= figure.maxX) {
                // The innermost part gives the colour; depth inside it gives a rounded shade.
                double nearest = 1e9;
                // Set by the first candidate whose distance falls below 1e9, and afterwards
                // replaced only by a strictly nearer one.
                const Capsule* part = nullptr;
                for (const Capsule& candidate : figure.parts) {
                    const double d = candidate.Distance(p);
                    if (d < nearest) nearest = d, part = &candidate;
                }
                // A signed distance of 0 gives half coverage. At pixel = 1/360, nearest = -0.5/360
                // gives 1 and +0.5/360 gives 0.
                alpha = std::clamp(0.5 - nearest / pixel, 0.0, 1.0);
                // Depth is 0 at the edge and 1 on the capsule's axis, so shade runs from 0.65 to
                // 1. The sqrt brightens the shade quickly just inside the edge.
                const double depth = std::clamp(-nearest / part->radius, 0.0, 1.0);
                const double shade = 0.65 + 0.35 * std::sqrt(depth);
                colour = {part->colour.r * shade, part->colour.g * shade, part->colour.b * shade};
            }
            std::uint8_t* texel = out.At(x, y);
            if (background == DemoBackground::kBackdrop) {
                const Colour back = Backdrop(p, timeSeconds, pixel);
                // Blends the figure over the backdrop with straight alpha; the result is always
                // opaque.
                texel[0] = ToByte(colour.r * alpha + back.r * (1.0 - alpha));
                texel[1] = ToByte(colour.g * alpha + back.g * (1.0 - alpha));
                texel[2] = ToByte(colour.b * alpha + back.b * (1.0 - alpha));
                texel[3] = 255;
            } else {
                // Colour is multiplied by alpha and alpha is stored as well, giving premultiplied
                // output.
                texel[0] = ToByte(colour.r * alpha);
                texel[1] = ToByte(colour.g * alpha);
                texel[2] = ToByte(colour.b * alpha);
                texel[3] = ToByte(alpha);
            }
        }
    }
}

// Allocates the image, then draws into it. For a zero width or height, DrawDemoFigure leaves the
// image as constructed.
Rgba8Image MakeDemoFigure(std::uint32_t width, std::uint32_t height, double timeSeconds,
                          DemoBackground background) {
    Rgba8Image image(width, height);
    DrawDemoFigure(image, timeSeconds, background);
    return image;
}

}  // namespace zelto::host
