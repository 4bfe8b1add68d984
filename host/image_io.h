// Picture files for the host and its tools. In memory pictures are premultiplied, rows
// bottom-up (see image.h); files hold straight alpha, rows top-down, as every viewer expects.
#pragma once

#include <string>

#include "host/image.h"

namespace zelto::host {

// Any format stb_image reads (PNG, JPEG, ...), as premultiplied RGBA. Throws HostError.
Rgba8Image LoadImagePremultiplied(const std::string& path);

// Writes a PNG with straight alpha. Throws HostError.
void WritePngPremultiplied(const std::string& path, const Rgba8Image& image);

// Straight <-> premultiplied 8-bit, rounded to nearest.
void Premultiply(Rgba8Image& image);
void Unpremultiply(Rgba8Image& image);

}  // namespace zelto::host
