/*
 * Uploads host pictures into GL_TEXTURE_2D objects that a plugin reads as inputs. Create checks
 * that the picture fits the requested hardware size. A padded texture is first filled with the
 * padding colour, and the picture is then written into its lower-left corner. Create returns a
 * texture record holding both the picture size and the hardware size. Update overwrites the
 * picture area in place. Each texture bind goes through a scoped guard, so the active unit's 2D
 * binding is restored even when an exception leaves the function. Moves hand the record over and
 * zero the source.
 */
#include "host/input_texture.h"

#include <GL/glew.h>

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/host_error.h"

namespace zelto::host {
namespace {

// Binds a texture on the active unit and puts the previous binding back.
class ScopedTexture2D {
public:
    // The binding is saved before rebinding so the destructor can restore it; only the currently
    // active texture unit is affected.
    explicit ScopedTexture2D(GLuint texture) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    ~ScopedTexture2D() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }

private:
    GLint previous_ = 0;
};

struct UploadFormat {
    GLint internalFormat;
    GLenum type;
};

// Float formats upload from GL_FLOAT data and RGBA8 from unsigned bytes; a value outside the enum
// falls back to RGBA8.
UploadFormat FormatFor(PixelFormat format) {
    switch (format) {
        case PixelFormat::kRgba8: return {GL_RGBA8, GL_UNSIGNED_BYTE};
        case PixelFormat::kRgba16F: return {GL_RGBA16F, GL_FLOAT};
        case PixelFormat::kRgba32F: return {GL_RGBA32F, GL_FLOAT};
    }
    return {GL_RGBA8, GL_UNSIGNED_BYTE};
}

// Fills the whole hardware-sized texture with the padding colour. For byte channels each value is
// clamped to 0..1 and rounded to nearest, e.g. 0.5 gives lround(127.5) = 128.
template <typename Channel>
std::vector<Channel> PaddingTexels(std::uint32_t width, std::uint32_t height, const float (&padding)[4]) {
    std::vector<Channel> texels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const float value = padding[i % 4];
        if constexpr (std::is_same_v<Channel, float>) {
            texels[i] = value;
        } else {
            texels[i] = static_cast<Channel>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
        }
    }
    return texels;
}

template <typename Channel>
ffgl::TextureInfo CreateTexture(const Image<Channel>& picture, PixelFormat format,
                                const InputTexture::Layout& layout) {
    // A zero hardware size means the picture's own size, so no padding; e.g. a 100x50 picture with
    // hardwareWidth 128 and hardwareHeight 0 gives a 128x50 texture.
    const std::uint32_t hardwareWidth = layout.hardwareWidth != 0 ? layout.hardwareWidth : picture.width;
    const std::uint32_t hardwareHeight = layout.hardwareHeight != 0 ? layout.hardwareHeight : picture.height;
    if (picture.width == 0 || picture.height == 0 || hardwareWidth < picture.width ||
        hardwareHeight < picture.height) {
        throw HostError("input texture: the picture (" + std::to_string(picture.width) + "x" +
                        std::to_string(picture.height) + ") must be non-empty and fit the texture (" +
                        std::to_string(hardwareWidth) + "x" + std::to_string(hardwareHeight) + ")");
    }
    const UploadFormat upload = FormatFor(format);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ScopedTexture2D bound(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // glTexImage2D takes data for every texel, so a padded texture is first uploaded entirely as
    // padding and the picture is then written over its lower-left corner. An unpadded picture is
    // uploaded directly.
    const bool padded = hardwareWidth != picture.width || hardwareHeight != picture.height;
    const std::vector<Channel> padding =
        padded ? PaddingTexels<Channel>(hardwareWidth, hardwareHeight, layout.padding) : std::vector<Channel>();
    glTexImage2D(GL_TEXTURE_2D, 0, upload.internalFormat, static_cast<GLsizei>(hardwareWidth),
                 static_cast<GLsizei>(hardwareHeight), 0, GL_RGBA, upload.type,
                 padded ? padding.data() : picture.pixels.data());
    if (padded) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(picture.width),
                        static_cast<GLsizei>(picture.height), GL_RGBA, upload.type, picture.pixels.data());
    }
    // One glGetError check covers the allocation and both uploads. On failure the texture is
    // deleted before throwing, and the scoped guard still restores the previous binding.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        throw HostError("input texture: uploading " + std::to_string(hardwareWidth) + "x" +
                        std::to_string(hardwareHeight) + " failed");
    }
    // The record holds the picture size first, then the hardware size, then the GL name.
    return ffgl::TextureInfo{picture.width, picture.height, hardwareWidth, hardwareHeight, texture};
}

template <typename Channel>
void UpdateTexture(const ffgl::TextureInfo& info, const Image<Channel>& picture) {
    // Update refuses a released texture and any picture whose size differs from the stored picture
    // size, since it only rewrites the area Create set up.
    if (info.handle == 0 || picture.width != info.width || picture.height != info.height) {
        throw HostError("input texture: Update needs a live texture and a picture of the same size");
    }
    ScopedTexture2D bound(info.handle);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(picture.width),
                    static_cast<GLsizei>(picture.height), GL_RGBA,
                    std::is_same_v<Channel, float> ? GL_FLOAT : GL_UNSIGNED_BYTE, picture.pixels.data());
}

}  // namespace

InputTexture InputTexture::Create(const Rgba8Image& picture, const Layout& layout) {
    InputTexture texture;
    texture.info_ = CreateTexture(picture, PixelFormat::kRgba8, layout);
    return texture;
}

InputTexture InputTexture::Create(const RgbaFloatImage& picture, PixelFormat format, const Layout& layout) {
    InputTexture texture;
    texture.info_ = CreateTexture(picture, format, layout);
    return texture;
}

// The source's record is reset to all zeros, so its Release and Valid see no texture.
InputTexture::InputTexture(InputTexture&& other) noexcept
    : info_(std::exchange(other.info_, ffgl::TextureInfo{0, 0, 0, 0, 0})) {}

InputTexture& InputTexture::operator=(InputTexture&& other) noexcept {
    if (this != &other) info_ = std::exchange(other.info_, ffgl::TextureInfo{0, 0, 0, 0, 0});
    return *this;
}

void InputTexture::Update(const Rgba8Image& picture) { UpdateTexture(info_, picture); }
void InputTexture::Update(const RgbaFloatImage& picture) { UpdateTexture(info_, picture); }

// Handle 0 means no texture, so Release does nothing harmful on an empty, moved-from or already
// released object.
void InputTexture::Release() {
    if (info_.handle != 0) {
        GLuint texture = info_.handle;
        glDeleteTextures(1, &texture);
    }
    info_ = ffgl::TextureInfo{0, 0, 0, 0, 0};
}

}  // namespace zelto::host
