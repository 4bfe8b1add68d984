// The analysis-field size: 480 columns, rows at the aspect of the host-declared viewport.
#pragma once

namespace zelto {

constexpr int kFieldWidth = 480;
// The tallest field: four times its width. An LED column or strip of any aspect still gets a
// field GL can allocate, and its analysis cost stays bounded instead of growing with the aspect.
constexpr int kMaxFieldHeight = 4 * kFieldWidth;

// max(16, round(max(1, height) * 480 / max(1, width))) from the host-declared viewport, at
// most kMaxFieldHeight and the context's largest texture side.
int FieldHeightFor(int declaredWidth, int declaredHeight, int maxTextureSize = kMaxFieldHeight);

}  // namespace zelto
