/*
 * Checks whether the current GL context is back in a fixed baseline, and can force it there.
 * GlStateCheck's constructor snapshots the framebuffer bindings and the viewport, which may be
 * anything but must stay unchanged. Violations drains pending errors, then compares bindings and
 * raster, blend, depth, mask and scissor state against GL defaults, returning one readable line
 * per difference. ResetGlStateToDefaults and SetDefaultRasterState restore that baseline apart
 * from framebuffers and viewport; JoinViolations and GlEnumName format the results.
 */
#include "host/gl_state_check.h"

#include <GL/glew.h>

#include <cstdio>

namespace zelto::host {
namespace {

struct NamedEnum {
    GLenum value;
    const char* name;
};

// Pairs each binding query with the target name used in messages. It lists the same targets that
// ResetGlStateToDefaults unbinds.
constexpr NamedEnum kTextureTargets[] = {
    {GL_TEXTURE_BINDING_1D, "GL_TEXTURE_1D"},
    {GL_TEXTURE_BINDING_2D, "GL_TEXTURE_2D"},
    {GL_TEXTURE_BINDING_3D, "GL_TEXTURE_3D"},
    {GL_TEXTURE_BINDING_1D_ARRAY, "GL_TEXTURE_1D_ARRAY"},
    {GL_TEXTURE_BINDING_2D_ARRAY, "GL_TEXTURE_2D_ARRAY"},
    {GL_TEXTURE_BINDING_RECTANGLE, "GL_TEXTURE_RECTANGLE"},
    {GL_TEXTURE_BINDING_CUBE_MAP, "GL_TEXTURE_CUBE_MAP"},
    {GL_TEXTURE_BINDING_CUBE_MAP_ARRAY, "GL_TEXTURE_CUBE_MAP_ARRAY"},
    {GL_TEXTURE_BINDING_BUFFER, "GL_TEXTURE_BUFFER"},
    {GL_TEXTURE_BINDING_2D_MULTISAMPLE, "GL_TEXTURE_2D_MULTISAMPLE"},
    {GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY, "GL_TEXTURE_2D_MULTISAMPLE_ARRAY"},
};

constexpr NamedEnum kBufferTargets[] = {
    {GL_ARRAY_BUFFER_BINDING, "GL_ARRAY_BUFFER"},
    {GL_ELEMENT_ARRAY_BUFFER_BINDING, "GL_ELEMENT_ARRAY_BUFFER"},
    {GL_UNIFORM_BUFFER_BINDING, "GL_UNIFORM_BUFFER"},
    {GL_DRAW_INDIRECT_BUFFER_BINDING, "GL_DRAW_INDIRECT_BUFFER"},
    {GL_PIXEL_PACK_BUFFER_BINDING, "GL_PIXEL_PACK_BUFFER"},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, "GL_PIXEL_UNPACK_BUFFER"},
    {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, "GL_TRANSFORM_FEEDBACK_BUFFER"},
};

// Lookup table for messages only; GlEnumName takes the first entry with a matching value.
constexpr NamedEnum kEnumNames[] = {
    {GL_ZERO, "GL_ZERO"},  // also GL_NONE; the check reports 0 only as a blend factor
    {GL_FILL, "GL_FILL"},
    {GL_LINE, "GL_LINE"},
    {GL_POINT, "GL_POINT"},
    {GL_CW, "GL_CW"},
    {GL_CCW, "GL_CCW"},
    {GL_FUNC_ADD, "GL_FUNC_ADD"},
    {GL_FUNC_SUBTRACT, "GL_FUNC_SUBTRACT"},
    {GL_FUNC_REVERSE_SUBTRACT, "GL_FUNC_REVERSE_SUBTRACT"},
    {GL_MIN, "GL_MIN"},
    {GL_MAX, "GL_MAX"},
    {GL_ONE, "GL_ONE"},
    {GL_SRC_COLOR, "GL_SRC_COLOR"},
    {GL_ONE_MINUS_SRC_COLOR, "GL_ONE_MINUS_SRC_COLOR"},
    {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
    {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
    {GL_DST_ALPHA, "GL_DST_ALPHA"},
    {GL_ONE_MINUS_DST_ALPHA, "GL_ONE_MINUS_DST_ALPHA"},
    {GL_DST_COLOR, "GL_DST_COLOR"},
    {GL_ONE_MINUS_DST_COLOR, "GL_ONE_MINUS_DST_COLOR"},
    {GL_CONSTANT_COLOR, "GL_CONSTANT_COLOR"},
    {GL_NEVER, "GL_NEVER"},
    {GL_LESS, "GL_LESS"},
    {GL_EQUAL, "GL_EQUAL"},
    {GL_LEQUAL, "GL_LEQUAL"},
    {GL_GREATER, "GL_GREATER"},
    {GL_NOTEQUAL, "GL_NOTEQUAL"},
    {GL_GEQUAL, "GL_GEQUAL"},
    {GL_ALWAYS, "GL_ALWAYS"},
    {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
    {GL_INVALID_FRAMEBUFFER_OPERATION, "GL_INVALID_FRAMEBUFFER_OPERATION"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
};

// If the query raises a GL error, the output is left untouched, so 0 is returned and the error
// stays pending.
GLint GetInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Appends to a vector owned by the caller, so a Report must not outlive it.
class Report {
public:
    explicit Report(std::vector<std::string>& out) : out_(out) {}

    // The queried integer is cast to GLenum so it compares correctly against the expected enum.
    void ExpectEnum(const char* what, GLint actual, GLenum expected) {
        if (static_cast<GLenum>(actual) != expected) {
            out_.push_back(std::string(what) + " " + GlEnumName(static_cast<GLenum>(actual)) +
                           " (expected " + GlEnumName(expected) + ")");
        }
    }
    void ExpectDisabled(GLenum capability, const char* name) {
        if (glIsEnabled(capability)) out_.push_back(std::string(name) + " enabled");
    }
    void ExpectUnbound(const char* what, GLint name) {
        if (name != 0) out_.push_back(std::string(what) + " bound to " + std::to_string(name));
    }
    void Add(std::string text) { out_.push_back(std::move(text)); }

private:
    std::vector<std::string>& out_;
};

std::string ViewportText(const GLint* v) {
    return "(" + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) +
           "," + std::to_string(v[3]) + ")";
}

// Texture and sampler binding queries answer for the active unit only, so the check switches units
// one by one and temporarily changes state while it runs.
void CheckTextureUnits(Report& report) {
    const GLint activeUnit = GetInteger(GL_ACTIVE_TEXTURE);
    const GLint unitCount = GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < unitCount; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        const auto unitName = [unit](const char* what) { return "texture unit " + std::to_string(unit) + " " + what; };
        for (const NamedEnum& target : kTextureTargets) {
            const GLint bound = GetInteger(target.value);
            if (bound != 0) report.ExpectUnbound(unitName(target.name).c_str(), bound);
        }
        const GLint sampler = GetInteger(GL_SAMPLER_BINDING);
        if (sampler != 0) report.ExpectUnbound(unitName("sampler object").c_str(), sampler);
    }
    // Restores the unit found on entry; Violations has already reported that unit before calling
    // this.
    glActiveTexture(static_cast<GLenum>(activeUnit));
}

}  // namespace

// Must run with the context current and before the code under test, since later framebuffer and
// viewport values are compared against this snapshot.
GlStateCheck::GlStateCheck() {
    drawFramebuffer_ = static_cast<std::uint32_t>(GetInteger(GL_DRAW_FRAMEBUFFER_BINDING));
    readFramebuffer_ = static_cast<std::uint32_t>(GetInteger(GL_READ_FRAMEBUFFER_BINDING));
    glGetIntegerv(GL_VIEWPORT, viewport_);
}

std::vector<std::string> GlStateCheck::Violations() const {
    std::vector<std::string> violations;
    Report report(violations);

    // Errors first, so that the check's own queries cannot be blamed for them.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        report.Add("GL error " + GlEnumName(error) + " pending");
    }

    report.ExpectUnbound("program", GetInteger(GL_CURRENT_PROGRAM));
    // Stored as an offset from GL_TEXTURE0, so 0 means unit zero.
    const GLint activeUnit = GetInteger(GL_ACTIVE_TEXTURE) - GL_TEXTURE0;
    if (activeUnit != 0) {
        report.Add("active texture unit GL_TEXTURE" + std::to_string(activeUnit) + " (expected GL_TEXTURE0)");
    }
    CheckTextureUnits(report);
    for (const NamedEnum& target : kBufferTargets) {
        report.ExpectUnbound(target.name, GetInteger(target.value));
    }
    report.ExpectUnbound("vertex array", GetInteger(GL_VERTEX_ARRAY_BINDING));

    // Only the first returned value is compared.
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    report.ExpectEnum("polygon mode", polygonMode[0], GL_FILL);
    report.ExpectDisabled(GL_CULL_FACE, "GL_CULL_FACE");
    report.ExpectEnum("front face", GetInteger(GL_FRONT_FACE), GL_CCW);

    report.ExpectDisabled(GL_BLEND, "GL_BLEND");
    report.ExpectEnum("blend equation rgb", GetInteger(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    report.ExpectEnum("blend equation alpha", GetInteger(GL_BLEND_EQUATION_ALPHA), GL_FUNC_ADD);
    report.ExpectEnum("blend source rgb", GetInteger(GL_BLEND_SRC_RGB), GL_ONE);
    report.ExpectEnum("blend source alpha", GetInteger(GL_BLEND_SRC_ALPHA), GL_ONE);
    // The factors are expected at GL_ONE/GL_ZERO even with blending disabled, so enabling blending
    // later behaves as a plain copy.
    report.ExpectEnum("blend destination rgb", GetInteger(GL_BLEND_DST_RGB), GL_ZERO);
    report.ExpectEnum("blend destination alpha", GetInteger(GL_BLEND_DST_ALPHA), GL_ZERO);

    report.ExpectDisabled(GL_DEPTH_TEST, "GL_DEPTH_TEST");
    report.ExpectEnum("depth function", GetInteger(GL_DEPTH_FUNC), GL_LESS);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    if (!depthMask) report.Add("depth writes off");

    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    if (!colorMask[0] || !colorMask[1] || !colorMask[2] || !colorMask[3]) {
        // Each GLboolean prints as 0 or 1.
        report.Add("colour mask (" + std::to_string(colorMask[0]) + "," + std::to_string(colorMask[1]) +
                   "," + std::to_string(colorMask[2]) + "," + std::to_string(colorMask[3]) +
                   ") (expected all channels writable)");
    }
    report.ExpectDisabled(GL_SCISSOR_TEST, "GL_SCISSOR_TEST");

    // Framebuffers are compared with the constructor's snapshot, not with 0.
    const GLint drawFramebuffer = GetInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    const GLint readFramebuffer = GetInteger(GL_READ_FRAMEBUFFER_BINDING);
    if (static_cast<std::uint32_t>(drawFramebuffer) != drawFramebuffer_) {
        report.Add("draw framebuffer " + std::to_string(drawFramebuffer) + " (expected " +
                   std::to_string(drawFramebuffer_) + ")");
    }
    if (static_cast<std::uint32_t>(readFramebuffer) != readFramebuffer_) {
        report.Add("read framebuffer " + std::to_string(readFramebuffer) + " (expected " +
                   std::to_string(readFramebuffer_) + ")");
    }
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[0] != viewport_[0] || viewport[1] != viewport_[1] || viewport[2] != viewport_[2] ||
        viewport[3] != viewport_[3]) {
        report.Add("viewport " + ViewportText(viewport) + " (expected " + ViewportText(viewport_) + ")");
    }
    return violations;
}

// Errors are drained first, so the restored state starts with none pending. Framebuffer bindings
// and the viewport are left as they are.
void ResetGlStateToDefaults() {
    while (glGetError() != GL_NO_ERROR) {
    }
    glUseProgram(0);
    const GLint unitCount = GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    constexpr GLenum kTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_1D_ARRAY,
                                   GL_TEXTURE_2D_ARRAY, GL_TEXTURE_RECTANGLE, GL_TEXTURE_CUBE_MAP,
                                   GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER, GL_TEXTURE_2D_MULTISAMPLE,
                                   GL_TEXTURE_2D_MULTISAMPLE_ARRAY};
    for (GLint unit = 0; unit < unitCount; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        for (GLenum target : kTargets) glBindTexture(target, 0);
        // glBindSampler takes the plain unit index, not GL_TEXTURE0 + unit.
        glBindSampler(static_cast<GLuint>(unit), 0);
    }
    // Leaves unit zero active, as Violations expects.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    constexpr GLenum kBuffers[] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_UNIFORM_BUFFER,
                                   GL_DRAW_INDIRECT_BUFFER, GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER,
                                   GL_TRANSFORM_FEEDBACK_BUFFER};
    for (GLenum target : kBuffers) glBindBuffer(target, 0);
    SetDefaultRasterState();
}

// Each setter matches one expectation in Violations. glBlendEquation and glBlendFunc set the rgb
// and alpha parts together, so changing only one part here would be reported.
void SetDefaultRasterState() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
}

// Joins with "; " and answers an empty string for no violations.
std::string JoinViolations(const std::vector<std::string>& violations) {
    std::string joined;
    for (const std::string& violation : violations) {
        if (!joined.empty()) joined += "; ";
        joined += violation;
    }
    return joined;
}

// Values missing from the table come out as at least four upper-case hex digits; 5, for example,
// gives "0x0005".
std::string GlEnumName(std::uint32_t value) {
    for (const NamedEnum& entry : kEnumNames) {
        if (entry.value == value) return entry.name;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", value);
    return hex;
}

}  // namespace zelto::host
