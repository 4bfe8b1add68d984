// The internal render scale: "Auto" caps the work at 3840 x 2160 pixels, "Full", "75%" and
// "50%" are fixed factors. Sizes derived from it.
#pragma once

namespace zelto {

constexpr double kAutoPixelBudget = 8294400.0;  // 3840 x 2160

// `renderScaleOption` is the "Render_Scale" value (option index as a float); `hasOption`
// false means the effect has no such parameter, which takes the Auto rule.
float RenderScaleFactor(bool hasOption, float renderScaleOption, int viewportWidth, int viewportHeight);

// max(16, round(size * scale)), rounding halves away from zero on the float product.
int ScaledSize(int size, float scale);

// Inertia is low-passed once per frame at field resolution above 4,000,000 internal pixels.
bool IsBigOutput(bool genericInertia, int internalWidth, int internalHeight);

}  // namespace zelto
