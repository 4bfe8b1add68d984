/*
 * Converts the "Render_Scale" option into a scale factor and derives internal sizes from it.
 */
#include "pass_core/render_scale.h"

#include <algorithm>
#include <cmath>

namespace zelto {
namespace {

float AutoFactor(int width, int height) {
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    // A zero or negative size skips the division and keeps factor 1.
    if (pixels > 1.0) {
        // 7680 x 4320 pixels gives sqrt(0.25) = 0.5.
        const double c = std::sqrt(kAutoPixelBudget / pixels);
        // Factors from 0.92 up stay 1: 4000 x 2250 gives about 0.96.
        if (c < 0.92) return static_cast<float>(c);
    }
    return 1.0f;
}

}  // namespace

float RenderScaleFactor(bool hasOption, float renderScaleOption, int viewportWidth, int viewportHeight) {
    if (!hasOption || !std::isfinite(renderScaleOption)) return AutoFactor(viewportWidth, viewportHeight);
    // Indices 1..3 are fixed factors; any other index takes Auto.
    switch (std::lround(renderScaleOption)) {
        case 1: return 1.0f;
        case 2: return 0.75f;
        case 3: return 0.5f;
        default: return AutoFactor(viewportWidth, viewportHeight);
    }
}

int ScaledSize(int size, float scale) {
    // Sizes never drop below 16.
    return std::max(16, static_cast<int>(std::lround(static_cast<float>(size) * scale)));
}

bool IsBigOutput(bool genericInertia, int internalWidth, int internalHeight) {
    return genericInertia &&
           static_cast<double>(internalWidth) * static_cast<double>(internalHeight) > 4000000.0;
}

}  // namespace zelto
