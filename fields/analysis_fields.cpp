/*
 * Sizes and manages the shared analysis-field targets. FieldHeightFor turns the declared viewport
 * into a field height. Allocate makes every target at 480 x that height, or none of them, then
 * clears them and restarts the warm-ups. ReadyAt lets a caller skip reallocation while the
 * recorded size and every needed target still match. Release drops everything and zeroes the
 * recorded size, so ReadyAt stays false until the next successful Allocate.
 */
#include "fields/analysis_fields.h"

#include <algorithm>
#include <cmath>

namespace zelto {

// For example, 1920 x 1080 gives round(1080 * 480 / 1920) = 270 rows. A 100 x 1000 strip would
// give 4800 rows, which is clamped to 1920 when the texture limit allows. Zero sides count as 1.
int FieldHeightFor(int declaredWidth, int declaredHeight, int maxTextureSize) {
    const double width = std::max(1, declaredWidth);
    const double height = std::max(1, declaredHeight);
    const double aspectRows = std::round(height * kFieldWidth / width);
    const int tallest = std::max(16, std::min(kMaxFieldHeight, maxTextureSize));
    return static_cast<int>(std::clamp(aspectRows, 16.0, static_cast<double>(tallest)));
}

bool AnalysisFields::ReadyAt(int fieldHeight, bool withInertia) const {
    return width == kFieldWidth && height == fieldHeight && maskField.Present() &&
           blurScratch.Present() && stabilisedMask.Present() && motion.Present() &&
           physics.Present() && spring.Present() && (!withInertia || inertia.Present());
}

bool AnalysisFields::Allocate(int fieldHeight, bool withInertia) {
    Release();
    const int w = kFieldWidth;
    const int h = fieldHeight;
    const bool made = maskField.Create(w, h, GL_RGBA16F) && blurScratch.Create(w, h, GL_RGBA16F) &&
                      stabilisedMask.Create(w, h, GL_RGBA16F) && motion.Create(w, h, GL_RGBA16F) &&
                      physics.Create(w, h, GL_RGBA16F) && spring.Create(w, h, GL_RGBA16F) &&
                      (!withInertia || inertia.Create(w, h, GL_RGBA16F));
    // The && chain stops at the first failed Create, so later targets are never tried. Releasing
    // everything undoes the ones already made.
    if (!made) {
        Release();
        return false;
    }
    // Cleared so that nothing undefined is ever read, including by the first cold frames.
    maskField.Clear();
    blurScratch.Clear();
    stabilisedMask.Clear();
    motion.Clear();
    physics.Clear();
    spring.Clear();
    inertia.Clear();
    maskWarmUp.Restart();
    motionWarmUp.Restart();
    physicsWarmUp.Restart();
    width = w;
    height = h;
    return true;
}

void AnalysisFields::Release() {
    maskField.Release();
    blurScratch.Release();
    stabilisedMask.Release();
    motion.Release();
    physics.Release();
    spring.Release();
    inertia.Release();
    width = 0;
    height = 0;
}

}  // namespace zelto
