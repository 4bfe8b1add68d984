/*
 * Computes the analysis field's row count from the host viewport's aspect, held between 16 rows
 * and the smaller of kMaxFieldHeight and maxTextureSize.
 */
#include "pass_core/field_size.h"

#include <algorithm>
#include <cmath>

namespace zelto {

int FieldHeightFor(int declaredWidth, int declaredHeight, int maxTextureSize) {
    const double width = std::max(1, declaredWidth);
    const double height = std::max(1, declaredHeight);
    // For example, a 1920x1080 viewport gives round(1080 * 480 / 1920) = 270 rows.
    const double aspectRows = std::round(height * kFieldWidth / width);
    // The floor of 16 keeps clamp's upper bound at or above its lower bound even when
    // maxTextureSize is below 16.
    const int tallest = std::max(16, std::min(kMaxFieldHeight, maxTextureSize));
    return static_cast<int>(std::clamp(aspectRows, 16.0, static_cast<double>(tallest)));
}

}  // namespace zelto
