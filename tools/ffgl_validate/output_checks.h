// What the tests measure on the GL side: live GL objects, and the pixels a plugin drew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/gl_object_count.h"
#include "host/image.h"

namespace ffgl_validate {

// Live GL objects among the names a plugin is likely to use, found with glIs*.
zelto::host::GlObjectCount CountObjects();
int TotalObjects(const zelto::host::GlObjectCount& count);
// "textures +3, programs +1": the kinds that grew from `before` to `after`; empty when none did.
std::string GrowthText(const zelto::host::GlObjectCount& before, const zelto::host::GlObjectCount& after);

// "3 NaN or Inf values, the first at (12, 7)"; nullopt when every value is finite.
std::optional<std::string> NonFiniteValues(const zelto::host::RgbaFloatImage& image);
// The share of pixels (0..1) where some channel differs by more than `threshold`, leaving out
// `border` pixels along each edge.
double DifferingShare(const zelto::host::Rgba8Image& a, const zelto::host::Rgba8Image& b, int threshold,
                      std::uint32_t border);

}  // namespace ffgl_validate
