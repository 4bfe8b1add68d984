#include "isf/image_decoding.h"

#include <climits>
#include <memory>

// stb_image is compiled here, private to this library, so the plugin module carries its own
// copy on every platform and no other copy in the same program collides with it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // mingw's GCC 12 inside stb's reader
#endif
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zelto::isf {

bool DecodeImage(const std::string& bytes, int& width, int& height, std::vector<std::uint8_t>& rgba,
                 std::string& reason) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        reason = "the file is empty or too large";
        return false;
    }
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                              &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels) {
        reason = stbi_failure_reason() ? stbi_failure_reason() : "unknown image format";
        return false;
    }
    rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return true;
}

}  // namespace zelto::isf
