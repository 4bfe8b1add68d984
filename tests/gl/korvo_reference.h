// An independent CPU computation of Korvo's output at one pixel, for "Speed" 0 (no wobble),
// "Volume_3D" 0, "Studio_3D" 0, no motion reveal and the body at rest, reading a picture the
// way the GPU does (bilinear, clamp to edge, picture inside a possibly larger texture).
#pragma once

#include <array>

#include "host/image.h"

namespace zelto::test {

using Vec4 = std::array<double, 4>;

struct KorvoControls {
    double copies = 3, offset = 0.12, angleDegrees = 15, dispersion = 0.35, blur = 0.7, mix = 1;
};

class KorvoReference {
public:
    // `texture` is the whole input texture (hardware size) as uploaded, 8-bit premultiplied;
    // the picture is its lower-left pictureWidth x pictureHeight.
    KorvoReference(const host::Rgba8Image& texture, int pictureWidth, int pictureHeight, int outputWidth,
                   int outputHeight);

    // Premultiplied output at output pixel (x, y), y from the bottom.
    Vec4 At(int x, int y, const KorvoControls& controls) const;

    Vec4 SourcePremultiplied(double u, double v) const;  // srcPM
    std::array<double, 3> SourceStraight(double u, double v) const;  // srcRGB

private:
    std::array<double, 3> RingBlur(double u, double v, double radiusPixels) const;  // blurR

    const host::Rgba8Image& texture_;
    double maxU_, maxV_;
    int outputWidth_, outputHeight_;
};

}  // namespace zelto::test
