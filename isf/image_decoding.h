// Decoding IMPORTED images (PNG, JPEG, ...) from their bytes (internal to isf/).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::isf {

// Straight RGBA8, first row = top of the picture. Refuses images above 8192 x 8192.
bool DecodeImage(const std::string& bytes, int& width, int& height, std::vector<std::uint8_t>& rgba,
                 std::string& reason);

}  // namespace zelto::isf
