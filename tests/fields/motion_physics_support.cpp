/*
 * Provides the CPU-side helpers for the motion and physics tests. A channel scan finds a channel's
 * largest magnitude, and two painters fill RGBA float clips. A frame driver forwards resizes and
 * timed frames to an effect and remembers the last time. Two references compute expected shader
 * texels. PhysicsReference reads affine fields at any coordinate: it solves a regularised flow
 * from a 5 x 5 window, blends it with neighbour velocity, then steps a damped spring.
 * InertiaLowPassReference averages displacement over nine taps of a real image.
 */
#include "tests/fields/motion_physics_support.h"

#include <algorithm>
#include <cmath>


namespace zelto::test {

double MaxAbs(const FieldImage& image, int channel) {
    double largest = 0.0;
    // Starts at the channel and strides by four floats per texel, so channel must be 0 to 3.
    for (std::size_t i = static_cast<std::size_t>(channel); i < image.pixels.size(); i += 4)
        largest = std::max(largest, std::fabs(static_cast<double>(image.pixels[i])));
    return largest;
}

void FillGrey(host::RgbaFloatImage& picture, float grey) {
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = picture.pixels[i + 1] = picture.pixels[i + 2] = grey;
        picture.pixels[i + 3] = 1.f;
    }
}

void DrawRampDisc(host::RgbaFloatImage& picture, double cx, double cy, double radius, double background) {
    const double w = picture.width, h = picture.height;
    for (std::uint32_t y = 0; y < picture.height; ++y)
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            // Distance in pixels, measured isotropically on screen.
            const double dx = (u - cx) * w, dy = (v - cy) * h;
            // Positive inside the disc, in pixels; a pixel centre exactly on the circle gets edge
            // 0, so inside 0.5 and half coverage.
            const double edge = radius * h - std::sqrt(dx * dx + dy * dy);
            const double inside = std::clamp(edge + 0.5, 0.0, 1.0);
            // Colour channels are multiplied by this alpha, giving premultiplied output.
            const double a = background + (1.0 - background) * inside;
            float* p = picture.At(x, y);
            p[0] = static_cast<float>(u * a);
            p[1] = static_cast<float>(v * a);
            p[2] = static_cast<float>(0.5 * a);
            p[3] = static_cast<float>(a);
        }
}

void FrameDriver::Resize(const ffgl::Viewport& viewport) {
    viewport_ = viewport;
    effect_.Resize(viewport);
}

ffgl::Value FrameDriver::Frame(double seconds, const host::HostFramebuffer& output) {
    time_ = seconds;
    return RunFrame(effect_, input_->Info(), output, viewport_, seconds);
}

void FrameDriver::Frames(int count, double step, const host::HostFramebuffer& output) {
    // Each call advances from time_, which Frame updates, so Frames(3, 0.5) from time 1 renders at
    // 1.5, 2 and 2.5.
    for (int i = 0; i < count; ++i) Frame(time_ + step, output);
}

Vec4 AffineField::At(double u, double v) const {
    Vec4 out{};
    for (int c = 0; c < 4; ++c) out[c] = base[c] + perU[c] * u + perV[c] * v;
    return out;
}

namespace {

double Mix(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

PhysicsTexel PhysicsReference(const AffineField& mask, const AffineField& physics,
                              const AffineField& spring, const PhysicsUniforms& k, double u,
                              double v) {
    const double ex = k.texelU, ey = k.texelV, dt = k.dt;
    auto signal = [&](double qu, double qv) {
        const Vec4 f = mask.At(qu, qv);
        return 0.75 * f[1] + 0.25 * f[3];
    };

    // Flow over the 5 x 5 window.
    double sxx = 0, sxy = 0, syy = 0, sxt = 0, syt = 0;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            // Taps sit 1.5 texels apart, while gradients are central differences one texel wide.
            const double qu = u + i * ex * 1.5, qv = v + j * ey * 1.5;
            const double gx = (signal(qu + ex, qv) - signal(qu - ex, qv)) / (2 * ex);
            const double gy = (signal(qu, qv + ey) - signal(qu, qv - ey)) / (2 * ey);
            const Vec4 stored = spring.At(qu, qv);
            const double t = (signal(qu, qv) - (0.75 * stored[2] + 0.25 * stored[3])) / dt;
            const double w = std::exp(-(i * i + j * j) * 0.25);
            sxx += gx * gx * w;
            sxy += gx * gy * w;
            syy += gy * gy * w;
            sxt += gx * t * w;
            syt += gy * t * w;
        }
    const double tr = sxx + syy;
    // Adding lambda shrinks the flow; for a pure u ramp (syy = sxy = 0) lambda = 0.02 sxx, so vn =
    // -sxt / (1.02 sxx).
    const double lambda = tr * 0.02 + 1e-3;
    const double det = std::max((sxx + lambda) * (syy + lambda) - sxy * sxy, 1e-6);
    // Cramer's rule on (S + lambda I) v = -b; det is floored so a flat window cannot divide by
    // zero.
    double vn[2] = {-((syy + lambda) * sxt - sxy * syt) / det, -((sxx + lambda) * syt - sxy * sxt) / det};
    vn[0] = std::clamp(vn[0], -4.0, 4.0);
    vn[1] = std::clamp(vn[1], -4.0, 4.0);
    // Speeds under 0.03 become zero and speeds over 0.09 pass whole.
    const double clean = SmoothStep(0.03, 0.09, std::hypot(vn[0], vn[1]));
    vn[0] *= clean;
    vn[1] *= clean;
    // Flow is trusted only as the gradient energy rises from 20 to 200.
    const double cw = SmoothStep(20.0, 200.0, tr) * k.warm;

    // Neighbour velocity.
    double nbr[2] = {0, 0}, nw = 0;
    for (int n = 0; n < 8; ++n) {
        const double an = 6.2831853 * n / 8.0;
        const double qu = u + std::cos(an) * ex * 2.5, qv = v + std::sin(an) * ey * 2.5;
        // The weights are at least 0.3 while mask g is non-negative, so nw stays positive.
        const double wm = 0.3 + mask.At(qu, qv)[1];
        const Vec4 p = physics.At(qu, qv);
        nbr[0] += p[0] * wm;
        nbr[1] += p[1] * wm;
        nw += wm;
    }
    nbr[0] /= nw;
    nbr[1] /= nw;

    const Vec4 F = mask.At(u, v), P = physics.At(u, v), V = spring.At(u, v);
    const double inside = SmoothStep(0.3, 0.7, F[1]);
    // The decay depends on dt through an exponential, so velocity fades at the same rate per
    // second at any frame rate.
    const double keep = std::exp(-dt * Mix(4.0, 1.5, inside));
    // Damping is 2 zeta sqrt(k) with zeta 0.35.
    const double stiffness = 101.0, damping = 2.0 * 0.35 * std::sqrt(stiffness);
    PhysicsTexel out;
    for (int c = 0; c < 2; ++c) {
        const double vel = Mix(Mix(nbr[c], P[c], 0.35) * keep, vn[c], cw * 0.6) * k.warm;
        const double acc = std::clamp((vel - P[c]) / dt, -6.0, 6.0);
        // Semi-implicit Euler: velocity first, then the displacement uses the new sv.
        const double sv = V[c] + (-stiffness * P[2 + c] - damping * V[c] - acc * 3.0 * k.inertia) * dt;
        const double d = std::clamp(P[2 + c] + sv * dt, -0.08, 0.08);
        out.spring[c] = sv * k.warm;
        out.physics[c] = vel;
        out.physics[2 + c] = d * k.warm;
    }
    out.spring[2] = F[1];
    out.spring[3] = F[3];
    return out;
}

Vec4 InertiaLowPassReference(const FieldImage& physics, double aspYX, double u, double v) {
    double sum[2] = {0, 0};
    for (int k = 0; k < 9; ++k) {
        const double an = 2.39996 * k;
        // Radii grow as sqrt(k/8), so tap 8 reaches 0.04; 2.39996 rad is the golden angle.
        const double rr = k == 0 ? 0.0 : 0.04 * std::sqrt(k / 8.0);
        const double qu = std::clamp(u + std::cos(an) * rr * aspYX, 0.0, 1.0);
        const double qv = std::clamp(v + std::sin(an) * rr, 0.0, 1.0);
        const double weight = k == 0 ? 2.0 : 1.0;
        const Vec4 p = SampleLinear(physics, qu, qv);
        sum[0] += p[2] * weight;
        sum[1] += p[3] * weight;
    }
    // The centre weight 2 plus eight weights of 1 give 10.
    return {sum[0] / 10.0, sum[1] / 10.0, 0.0, 1.0};
}

}  // namespace zelto::test
