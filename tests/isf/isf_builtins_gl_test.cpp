// What the author's GPU gave: built-ins at the arguments where GLSL leaves their result
// undefined give one pinned result (and the reference renderer's reading when the plugin was
// converted for a comparison), locals named like built-ins, return values a GLSL 1.x compiler
// converts, a vertex shader that pins a corner of ISF's quad, and more images than the
// framework's units leave. Each probe shader's pixels are checked against a CPU reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "sdk/gl.h"
#include "tests/isf/isf_plugin_fixture.h"

namespace {

using ffgl::kSuccess;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PluginInstance;
using zelto::host::Rgba8Image;
using zelto::isf::UndefinedBuiltins;
using zelto::test::ExpectPixel;
using zelto::test::RenderIsfFrame;
using zelto::test::Premultiplied;
using zelto::test::Rgba;

constexpr std::uint32_t kWidth = zelto::test::kIsfPluginWidth;
constexpr std::uint32_t kHeight = zelto::test::kIsfPluginHeight;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class IsfBuiltinsGL : public zelto::test::IsfPluginTest {};

// ------------------------------------------------------------------------------ undefined cases

// How "Undefined Probe.fs" shows a value: red for not a number, green 1 for +infinity and 0.5
// for -infinity, else blue v / 8 + 0.5.
Rgba Shown(double v) {
    if (std::isnan(v)) return {1.0, 0.0, 0.0, 1.0};
    if (std::isinf(v)) return {0.0, v > 0.0 ? 1.0 : 0.5, 0.0, 1.0};
    return {0.0, 0.0, std::clamp(v / 8.0 + 0.5, 0.0, 1.0), 1.0};
}

struct BuiltinCase {
    const char* call;  // as the probe writes it (k = 1)
    double pinned;
    double asReference;  // the reference renderer's reading
};

// The probe's cases in column order (two columns each). The reference reads pow and log of a
// negative number as of its magnitude and pow(0, y < 0) as 2^(-127 y); every other case it
// reads as pinned here.
const BuiltinCase kCases[] = {
    {"pow(-1.5, 3)", -3.375, 3.375},
    {"pow(-1.5, 2)", 2.25, 2.25},
    {"pow(-1.5, 0.5)", kNaN, std::sqrt(1.5)},
    {"pow(0, 0)", 1.0, 1.0},
    {"pow(0, -1)", kInfinity, std::ldexp(1.0, 127)},  // the reference reads log2(0) as -127
    {"pow(2, 0.5)", std::sqrt(2.0), std::sqrt(2.0)},
    {"smoothstep(0.5, 0.5, 0.5)", 0.0, 0.0},
    {"smoothstep(0.5, 0.5, 0.7)", 1.0, 1.0},
    {"smoothstep(0.5, 0.5, 0.3)", 0.0, 0.0},
    {"smoothstep(0.7, 0.3, 0.4)", 0.84375, 0.84375},  // t = 0.75 on the falling curve
    {"smoothstep(0, 1, 0.25)", 0.15625, 0.15625},
    {"atan(0, 0)", 0.0, 0.0},
    {"atan(1, -1)", 0.75 * M_PI, 0.75 * M_PI},
    {"log(0)", -kInfinity, -kInfinity},
    {"log(-1)", kNaN, 0.0},
    {"log2(-2)", kNaN, 1.0},
    {"sqrt(-1)", kNaN, kNaN},
    {"inversesqrt(0)", kInfinity, kInfinity},
    {"inversesqrt(-1)", kNaN, kNaN},
    {"acos(1.0001)", kNaN, kNaN},
    {"asin(-1.0001)", kNaN, kNaN},
    {"clamp(0.5, 0.7, 0.3)", 0.3, 0.3},
    {"normalize(vec2(0)).x", kNaN, kNaN},
    {"mod(1, 0)", kNaN, kNaN},
    {"mod(-1, 3)", 2.0, 2.0},
    {"round(2.5)", 2.0, 2.0},
    {"pow(vec2(-2), vec2(3)).y", -8.0, 8.0},
    {"smoothstep(0.5, 0.5, vec3(0.7)).z", 1.0, 1.0},
    {"clamp(vec2(0.5), 0.7, 0.3).y", 0.3, 0.3},
};

TEST_F(IsfBuiltinsGL, UndefinedCasesGiveTheirPinnedResultOrTheReferencesReading) {
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    for (const UndefinedBuiltins reading : {UndefinedBuiltins::Pinned, UndefinedBuiltins::AsReference}) {
        PluginInstance& instance = Instance("Undefined Probe.fs", reading);
        const Rgba8Image output = RenderIsfFrame(instance, target, nullptr, 0);
        const bool pinned = reading == UndefinedBuiltins::Pinned;
        for (std::size_t i = 0; i < std::size(kCases); ++i) {
            const BuiltinCase& c = kCases[i];
            // 8-bit output of a value the shader computes in float.
            ExpectPixel(output, static_cast<std::uint32_t>(2 * i), kHeight / 2, Shown(pinned ? c.pinned : c.asReference),
                        1.5 / 255, std::string(c.call) + (pinned ? " pinned" : " as the reference reads it"));
        }
    }
    ExpectCleanState("Undefined Probe.fs");
    target.Release();
}

// ------------------------------------------------------------------------------ GLSL 1.x

TEST_F(IsfBuiltinsGL, LocalsNamedLikeBuiltinsAndConvertedReturnValues) {
    PluginInstance& instance = Instance("Scope Probe.fs");
    InputTexture input = InputTexture::Create(zelto::test::MakeIsfPicture(kWidth, kHeight, 0));
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    const Rgba8Image output = RenderIsfFrame(instance, target, inputs, 1);
    for (std::uint32_t y = 3; y < kHeight; y += 11)
        for (std::uint32_t x = 2; x < kWidth; x += 7) {
            const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
            const double distance = std::min(1.0, std::hypot(u - 0.5, v - 0.5));
            // wrap(3u, 1) + 0; mod(v, 0.25) * 4; alpha sqrt(distance) * (1 / 2 in ints, 0) + 0.5.
            const Rgba expected = {distance, 3.0 * u - std::floor(3.0 * u), 4.0 * (v - 0.25 * std::floor(v / 0.25)), 0.5};
            // 8-bit output, premultiplied by an alpha of one half.
            ExpectPixel(output, x, y, Premultiplied(expected), 2.0 / 255, "scope probe");
        }
    ExpectCleanState("Scope Probe.fs");
    input.Release();
    target.Release();
}

// ------------------------------------------------------------------------------ vertex shaders

// Where the pixel's centre falls in ISF's quad with its top-right corner at (0.2, 0.6): the two
// triangles share the diagonal from bottom-right to top-left; outside them nothing is drawn.
// False when the centre is within a pixel of an edge, where rasterisers may differ.
bool CornerPinned(std::uint32_t x, std::uint32_t y, Rgba& expected) {
    const double px = (x + 0.5) / kWidth * 2.0 - 1.0, py = (y + 0.5) / kHeight * 2.0 - 1.0;
    const double texel = 2.0 / kHeight;  // a pixel, in clip units (the larger of the two)
    struct P {
        double x, y, u, v;
    };
    const P bl{-1, -1, 0, 0}, br{1, -1, 1, 0}, tl{-1, 1, 0, 1}, tr{0.2, 0.6, 1, 1};
    auto inside = [&](const P& a, const P& b, const P& c, double& wa, double& wb, double& wc, bool& nearEdge) {
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
        wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
        wc = 1.0 - wa - wb;
        auto edgeDistance = [&](const P& p, const P& q) {
            return std::abs((q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x)) / std::hypot(q.x - p.x, q.y - p.y);
        };
        nearEdge = nearEdge || std::min({edgeDistance(a, b), edgeDistance(b, c), edgeDistance(c, a)}) < texel;
        return wa >= 0 && wb >= 0 && wc >= 0;
    };
    double wa = 0, wb = 0, wc = 0;
    bool nearEdge = false;
    double u = 0, v = 0;
    bool drawn = false;
    if (inside(bl, br, tl, wa, wb, wc, nearEdge)) {
        drawn = true;
        u = wa * bl.u + wb * br.u + wc * tl.u;
        v = wa * bl.v + wb * br.v + wc * tl.v;
    } else if (inside(br, tr, tl, wa, wb, wc, nearEdge)) {
        drawn = true;
        u = wa * br.u + wb * tr.u + wc * tl.u;
        v = wa * br.v + wb * tr.v + wc * tl.v;
    }
    // The probe writes its coordinate and its own position (gl_FragCoord / size) as alpha.
    expected = drawn ? Premultiplied({u, v, (x + 0.5) / kWidth, (y + 0.5) / kHeight}) : Rgba{0.0, 0.0, 0.0, 0.0};
    return !nearEdge;
}

TEST_F(IsfBuiltinsGL, AVertexShaderPinsACornerOfIsfsQuad) {
    PluginInstance& instance = Instance("Corner Pin Probe.fs");
    InputTexture input = InputTexture::Create(zelto::test::MakeIsfPicture(kWidth, kHeight, 0));
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    // What the host's framebuffer held: what the quad leaves undrawn must not keep it.
    target.Clear(0.25f, 0.5f, 0.75f, 1.f);
    ffgl::TextureInfo* inputs[1] = {input.Info()};
    EXPECT_EQ(instance.ProcessFrame(inputs, 1, target.Framebuffer()), kSuccess);
    const Rgba8Image output = target.ReadRgba8();
    int checked = 0, undrawn = 0;
    for (std::uint32_t y = 1; y < kHeight; y += 3)
        for (std::uint32_t x = 1; x < kWidth; x += 3) {
            Rgba expected{};
            if (!CornerPinned(x, y, expected)) continue;
            ++checked;
            undrawn += expected[3] == 0.0;
            // 8-bit output; premultiplied by an alpha as low as 1/48.
            ExpectPixel(output, x, y, expected, 2.0 / 255, "corner pin");
        }
    EXPECT_GT(checked, 200);
    EXPECT_GT(undrawn, 20);
    ExpectCleanState("Corner Pin Probe.fs");
    input.Release();
    target.Release();
}

// ------------------------------------------------------------------------------ images

// Twelve targets and the framework's six fields in the last pass: more than the 16 samplers
// every GL 4.1 GPU has, so this needs a GPU with more (llvmpipe has 32).
TEST_F(IsfBuiltinsGL, AProgramSamplesMoreImagesThanTheFrameworksUnitsLeave) {
    GLint programUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &programUnits);
    ASSERT_GE(programUnits, 18) << "this test needs a GPU that samples 18 images in one program";
    PluginInstance& instance = Instance("Many Images Probe.fs");
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    const Rgba8Image output = RenderIsfFrame(instance, target, nullptr, 0);
    // Target k holds k / 255 in an 8-bit red: their sum, target 12 times 16, target 1 times 64.
    const Rgba expected = {78.0 / 255, 12.0 * 16 / 255, 64.0 / 255, 1.0};
    for (const std::uint32_t x : {0u, 31u, 63u}) ExpectPixel(output, x, 20, expected, 1.5 / 255, "twelve targets read");
    ExpectCleanState("Many Images Probe.fs");
    target.Release();
}

}  // namespace
