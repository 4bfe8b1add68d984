// Support for the motion-field and body-physics tests: reading field targets back, the
// synthetic clips, an effect driven frame by frame like a host would, and CPU computations
// of the physics shader and of the inertia low-pass to compare texels with.
#pragma once

#include <array>

#include "framework/fx_base.h"
#include "host/host_framebuffer.h"
#include "host/image.h"
#include "host/input_texture.h"
#include "sdk/render_target.h"
#include "tests/fields/field_test_support.h"

namespace zelto::test {

using Vec4 = std::array<double, 4>;
using FieldImage = host::RgbaFloatImage;

// ------------------------------------------------------------------ reading targets
// (ReadTarget, AllFinite and SampleLinear come from the fields' common test support.)
// Largest |value| of one channel over the image.
double MaxAbs(const FieldImage& image, int channel);

// ------------------------------------------------------------------ clips
// Every texel (grey, grey, grey, 1): premultiplied luma `grey`.
void FillGrey(host::RgbaFloatImage& picture, float grey);
// A disc of `radius` picture heights at (cx, cy) (picture coordinates), alpha 1 inside with a
// one-pixel anti-aliased edge and `background` outside. The straight colour is the texel's own
// picture coordinate (u, v, 0.5), so an output pixel's colour tells where it was sampled.
void DrawRampDisc(host::RgbaFloatImage& picture, double cx, double cy, double radius, double background);

// ------------------------------------------------------------------ an effect on the host side
// Drives one FXBase like a host: binds its framebuffer and viewport, sets the time, sends the
// input and checks the GL state after every frame.
class FrameDriver {
public:
    explicit FrameDriver(FXBase& effect) : effect_(effect) {}

    void SetInput(host::InputTexture* input) { input_ = input; }

    // Declares a new viewport to the effect (the host's resize request).
    void Resize(const ffgl::Viewport& viewport);
    // One frame at host time `seconds` into `output` at the declared viewport.
    ffgl::Value Frame(double seconds, const host::HostFramebuffer& output);
    // `count` frames `step` seconds apart, continuing from the last time.
    void Frames(int count, double step, const host::HostFramebuffer& output);
    double Time() const { return time_; }
    // The GL state violations seen after frames since the last call.
    std::vector<std::string> TakeViolations();

private:
    FXBase& effect_;
    host::InputTexture* input_ = nullptr;
    ffgl::Viewport viewport_{0, 0, 16, 16};
    double time_ = 0.0;
    std::vector<std::string> violations_;
};

// ------------------------------------------------------------------ CPU references
// A field whose four channels are affine in the picture coordinate:
// value(c) = base[c] + perU[c] * u + perV[c] * v. Uploaded at texel centres, GL's linear filter
// reproduces it exactly away from the borders, so the CPU can evaluate it directly.
struct AffineField {
    Vec4 base{0, 0, 0, 0};
    Vec4 perU{0, 0, 0, 0};
    Vec4 perV{0, 0, 0, 0};
    Vec4 At(double u, double v) const;
};

struct PhysicsUniforms {
    double texelU = 1.0 / 32.0, texelV = 1.0 / 32.0;
    double dt = 1.0 / 60.0;
    double warm = 1.0;
    double inertia = 1.0;
};

struct PhysicsTexel {
    Vec4 spring;   // what stage 0 writes
    Vec4 physics;  // what stage 1 writes
};

// The physics step at (u, v) from the mask field, the previous physics and spring fields:
// regularised Lucas-Kanade flow, cleaning, neighbour velocity, acceleration and the spring.
PhysicsTexel PhysicsReference(const AffineField& mask, const AffineField& physics,
                              const AffineField& spring, const PhysicsUniforms& uniforms, double u,
                              double v);

// The inertia low-pass at (u, v): nine golden-angle taps of the displacement (ba) in a disc
// of 0.04 picture heights, made round by aspYX.
Vec4 InertiaLowPassReference(const FieldImage& physics, double aspYX, double u, double v);

}  // namespace zelto::test
