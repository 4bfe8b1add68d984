// The built-in animated input picture: a stylised dancing figure with an anti-aliased alpha
// silhouette that walks to and fro, over a transparent background or over an opaque textured
// backdrop. Drawn on the CPU, premultiplied, rows bottom-up, deterministic in time.
#pragma once

#include <cstdint>

#include "host/image.h"

namespace zelto::host {

enum class DemoBackground { kTransparent, kBackdrop };

// Draws the picture at timeSeconds into out, which keeps its size (and storage).
void DrawDemoFigure(Rgba8Image& out, double timeSeconds, DemoBackground background);

Rgba8Image MakeDemoFigure(std::uint32_t width, std::uint32_t height, double timeSeconds,
                          DemoBackground background);

}  // namespace zelto::host
