// Checks that the GL state handed back by a plugin is the default state hosts expect: no
// program, unit 0 active, nothing bound on any texture unit or buffer target, vertex array 0,
// fill / no culling / CCW, blending and depth test off with default functions, every colour
// channel writable, no scissor test, and the host's framebuffers and viewport as on entry.
//
//   GlStateCheck entry;                 // remembers framebuffers and viewport
//   plugMain(17, ...);
//   std::vector<std::string> violations = entry.Violations();
//
// The check changes nothing: it queries state and restores the one thing it must move, the
// active texture unit. Pending GL errors are reported (and thereby cleared).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelto::host {

class GlStateCheck {
public:
    GlStateCheck();  // captures the host bindings; a GL context must be current

    std::vector<std::string> Violations() const;

    std::uint32_t DrawFramebuffer() const { return drawFramebuffer_; }
    std::uint32_t ReadFramebuffer() const { return readFramebuffer_; }

private:
    std::uint32_t drawFramebuffer_ = 0;
    std::uint32_t readFramebuffer_ = 0;
    int viewport_[4] = {0, 0, 0, 0};
};

// Puts back everything the check looks at except the framebuffers and viewport: for tests
// that provoke a leak on purpose and must not hand it on to the next test.
void ResetGlStateToDefaults();

// FFGL's defaults for the rasteriser and blending: fill, no culling, CCW, blending, depth test
// and scissor test off with default functions, depth writes on, every colour channel writable.
void SetDefaultRasterState();

// "a; b; c" — for test failure messages.
std::string JoinViolations(const std::vector<std::string>& violations);

// GL's name for an enum value the check reports ("GL_TEXTURE_2D"), or its hex value.
std::string GlEnumName(std::uint32_t value);

}  // namespace zelto::host
