// The two conversions between GStreamer's pictures and an FFGL plugin's: straight to
// premultiplied alpha (and top-down rows to bottom-up) on the way in, and back on the way out.
// Each is one draw that reads every texel once. GL thread only; the caller saves and restores
// the GL state around them (ScopedFfglGlState).
#pragma once

#include <cstdint>
#include <string>

namespace zelto::gst {

class AlphaPasses {
public:
    AlphaPasses() = default;
    AlphaPasses(const AlphaPasses&) = delete;
    AlphaPasses& operator=(const AlphaPasses&) = delete;

    // Compiles the programs and makes the vertex array and framebuffer. False, with the driver's
    // log in `error`, when a program does not build.
    bool Create(std::string& error);
    void Release();

    // GStreamer's texture (width x height of it is the picture) into the framebuffer, which has
    // the picture's size.
    void Premultiply(std::uint32_t sourceTexture, std::uint32_t targetFramebuffer, std::uint32_t width,
                     std::uint32_t height) const;
    // The plugin's picture into GStreamer's texture, through this object's framebuffer.
    void Unpremultiply(std::uint32_t sourceTexture, std::uint32_t targetTexture, std::uint32_t width,
                       std::uint32_t height) const;

private:
    void Draw(bool premultiply, std::uint32_t sourceTexture, std::uint32_t height) const;

    std::uint32_t program_ = 0;
    int topRow_ = -1;  // uniform locations
    int premultiply_ = -1;
    std::uint32_t vertexArray_ = 0;
    std::uint32_t outputFramebuffer_ = 0;
};

}  // namespace zelto::gst
