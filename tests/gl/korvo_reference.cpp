/*
 * Computes Korvo's output at one pixel on the CPU, as an independent check of the shader.
 * SourcePremultiplied reproduces a GL bilinear sample of the picture inside a larger texture;
 * SourceStraight divides out alpha; RingBlur averages seventeen weighted straight samples on a
 * ring; At screens up to seven offset, blurred copies together, mixes the result with the input
 * and applies the output guard. The texture is held by reference, so the image must outlive the
 * object.
 */
#include "korvo_reference.h"

#include <algorithm>
#include <cmath>

namespace zelto::test {
namespace {

constexpr double kPi = 3.14159265358979323846;  // M_PI is POSIX, not standard C++

double Clamp01(double x) { return std::min(1.0, std::max(0.0, x)); }

}  // namespace

// Picture-to-texture scale, e.g. a 2-texel picture in a 4-texel texture gives maxU_ 0.5.
KorvoReference::KorvoReference(const host::Rgba8Image& texture, int pictureWidth, int pictureHeight,
                               int outputWidth, int outputHeight)
    : texture_(texture),
      maxU_(static_cast<double>(pictureWidth) / texture.width),
      maxV_(static_cast<double>(pictureHeight) / texture.height),
      outputWidth_(outputWidth),
      outputHeight_(outputHeight) {}

Vec4 KorvoReference::SourcePremultiplied(double u, double v) const {
    // Texture coordinate, kept half a texel inside the picture, then GL's linear filter with
    // clamp-to-edge.
    const double halfU = 0.5 / texture_.width, halfV = 0.5 / texture_.height;
    // Keeps the coordinate half a texel inside the picture, so padding beyond it is never blended
    // in. std::max keeps the upper bound at or above the lower when the picture is narrower than a
    // texel.
    const double tu = std::clamp(Clamp01(u) * maxU_, halfU, std::max(maxU_ - halfU, halfU));
    const double tv = std::clamp(Clamp01(v) * maxV_, halfV, std::max(maxV_ - halfV, halfV));
    // Texel centres sit at whole numbers: tu 0.25 in a 4-wide texture gives s 0.5, so x0 0 and fx
    // 0.5, an even blend of texels 0 and 1.
    const double s = tu * texture_.width - 0.5;
    const double t = tv * texture_.height - 0.5;
    const int x0 = static_cast<int>(std::floor(s));
    const int y0 = static_cast<int>(std::floor(t));
    const double fx = s - x0;
    const double fy = t - y0;
    // Clamping the indices repeats the edge texel, as clamp-to-edge does for x0 + 1 at the last
    // column.
    auto texel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, static_cast<int>(texture_.width) - 1);
        y = std::clamp(y, 0, static_cast<int>(texture_.height) - 1);
        return texture_.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[c] / 255.0;
    };
    Vec4 out{};
    for (int c = 0; c < 4; ++c) {
        const double bottom = texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx;
        const double top = texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx;
        out[c] = bottom * (1 - fy) + top * fy;
    }
    return out;
}

std::array<double, 3> KorvoReference::SourceStraight(double u, double v) const {
    const Vec4 c = SourcePremultiplied(u, v);
    // Near-zero alpha gives black rather than a division by a tiny number.
    if (c[3] <= 1e-4) return {0, 0, 0};
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

std::array<double, 3> KorvoReference::RingBlur(double u, double v, double radiusPixels) const {
    std::array<double, 3> sum{};
    auto add = [&](double weight, double pu, double pv) {
        const auto s = SourceStraight(pu, pv);
        for (int c = 0; c < 3; ++c) sum[c] += weight * s[c];
    };
    // Weights 2 for the centre plus 8 × (1 + 1.5) on the ring sum to 22, the divisor below.
    add(2.0, u, v);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * 0.785398 + 0.39;
        // Dividing by the output size makes radiusPixels a radius in output pixels on both axes.
        const double du = std::cos(angle) / outputWidth_ * radiusPixels;
        const double dv = std::sin(angle) / outputHeight_ * radiusPixels;
        add(1.0, u + du, v + dv);
        add(1.5, u + 0.5 * du, v + 0.5 * dv);
    }
    for (double& c : sum) c /= 22.0;
    return sum;
}

Vec4 KorvoReference::At(int x, int y, const KorvoControls& k) const {
    const double u = (x + 0.5) / outputWidth_;
    const double v = (y + 0.5) / outputHeight_;
    const double aspect = static_cast<double>(outputWidth_) / std::max(outputHeight_, 1);
    // The copy count rounds to nearest, and the loop below stops at 7.
    const int n = static_cast<int>(k.copies + 0.5);
    const double angle = k.angleDegrees * kPi / 180.0;
    // Dividing by aspect gives an offset the same on-screen length whatever the angle.
    const double dirU = std::cos(angle) / aspect;
    const double dirV = std::sin(angle);
    std::array<double, 3> acc{};
    double alpha = 0;
    for (int i = 0; i < 7 && i < n; ++i) {
        // Centres the copies on the pixel: n 3 gives positions -1, 0, 1.
        const double position = i - (n - 1) * 0.5;
        const double breathe = 1 + 0.15 * std::sin(position);  // "Speed" 0 leaves sin(k)
        const double ou = dirU * position * k.offset * breathe;
        const double ov = dirV * position * k.offset * breathe;
        const double dsp = k.dispersion * 0.35;
        std::array<double, 3> colour;
        // Only an odd count has a centre copy; it gets a half-pixel blur and no dispersion.
        if (std::abs(position) < 0.25) {
            colour = RingBlur(u, v, 0.5);
        } else {
            // Outer copies blur more: blur 0.7 at position 1 gives 4.7 pixels. Red is pushed
            // outward by 1 + dsp and blue pulled inward by 1 - dsp.
            const double r = k.blur * 6 * std::abs(position) + 0.5;
            colour[0] = RingBlur(u + ou * (1 + dsp), v + ov * (1 + dsp), r)[0];
            colour[1] = RingBlur(u + ou, v + ov, r)[1];
            colour[2] = RingBlur(u + ou * (1 - dsp), v + ov * (1 - dsp), r)[2];
        }
        const double w = std::abs(position) < 0.5 ? 1.0 : 0.75;
        // Screen blend: each copy lifts acc towards 1 without exceeding it, since colour × w × 0.8
        // stays below 1.
        for (int c = 0; c < 3; ++c) acc[c] = 1 - (1 - acc[c]) * (1 - colour[c] * w * 0.8);
        alpha = std::max(alpha, SourcePremultiplied(u + ou, v + ov)[3] * w);
    }
    // finish(): mix with the input's straight colour and alpha, then the output guard.
    const Vec4 source = SourcePremultiplied(u, v);
    const auto original = SourceStraight(u, v);
    // Alpha and straight colour are each interpolated by mix, and the colour is premultiplied by
    // the mixed alpha.
    const double a = source[3] + (Clamp01(alpha) - source[3]) * k.mix;
    Vec4 out{};
    for (int c = 0; c < 3; ++c) {
        const double straight = original[c] + (Clamp01(acc[c]) - original[c]) * k.mix;
        out[c] = straight * a;
    }
    out[3] = a;
    // The guard clamps alpha to [0, 1] and every colour channel to at most that alpha.
    const double guardAlpha = Clamp01(out[3]);
    for (int c = 0; c < 3; ++c) out[c] = std::min(Clamp01(out[c]), guardAlpha);
    out[3] = guardAlpha;
    return out;
}

}  // namespace zelto::test
