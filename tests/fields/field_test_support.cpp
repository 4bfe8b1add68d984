/*
 * Implements the shared helpers of the field GL tests: a probe effect built from test GLSL that
 * can swap the reveal shader for text that fails to compile, a fixture that loads GL and builds
 * one probe and one Korvo instance the first time any test sets up, and functions that run one
 * frame under a GL state check, set parameters, make and read back float images, and compute the
 * mask field on the CPU. The kept instances live behind a file-local pointer and are released by a
 * global test environment after every test has run. MaskFieldReference builds on SampleLinear and
 * SmoothStep to mirror the GPU's filtering and masking step by step.
 */
#include "tests/fields/field_test_support.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "effects/korvo/tavo_korvo.h"
#include "field_test_glsl.h"
#include "pass_core/field_size.h"
#include "host/gl_state_check.h"
#include "sdk/gl_loader.h"

namespace zelto::test {
namespace {

// Instances that keep the pass programs and Korvo's main program built (the registry shares
// them by text) while the tests make and drop their own instances.
struct ProgramKeepers {
    FieldProbeEffect probe;
    TAVO_Korvo korvo;
};

// Created by the first FieldsGlTest::SetUp and shared by every later test; it stays null when no
// such test runs, which TearDown checks before touching it.
ProgramKeepers* keepers = nullptr;

class KeeperRelease : public ::testing::Environment {
public:
    // Runs once after all tests; each instance's DeInitGL comes before the delete so its GL
    // objects are released while the instance still exists.
    void TearDown() override {
        if (keepers == nullptr) return;
        keepers->probe.DeInitGL();
        keepers->korvo.DeInitGL();
        delete keepers;
        keepers = nullptr;
    }
};

// Registering during static initialisation puts the environment in place before any test runs; the
// constant exists only so that the call is made.
[[maybe_unused]] ::testing::Environment* const keeperRelease =
    ::testing::AddGlobalTestEnvironment(new KeeperRelease);

}  // namespace

FieldProbeEffect::FieldProbeEffect() {
    FrameworkOptions options;
    options.source = {test_glsl::kFieldProbeEffect, test_glsl::kFieldProbeEffectSize};
    options.scope = ScopeKind::kFullFrame;
    SetupFramework(options);
}

std::string_view FieldProbeEffect::PassFragmentText(std::string_view name) const {
    // With breakReveal set, the reveal program gets a valid version line over a body that cannot
    // compile, driving the build-failure path; every other pass, and every instance without the
    // flag, gets the framework's own text.
    if (breakReveal && name == InputStabilisationPass::kRevealProgram) return "#version 410 core\nnot glsl\n";
    return FXBase::PassFragmentText(name);
}

void FieldsGlTest::SetUp() {
    GlTest::SetUp();
    // A fatal failure in the base setup leaves no usable context, so GL loading and program
    // building are skipped.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ffglex::EnsureGlLoaded());
    // Only the first test builds the keepers; later tests reuse them, so the shared programs
    // compile once per binary.
    if (keepers != nullptr) return;
    keepers = new ProgramKeepers;
    ASSERT_EQ(keepers->probe.InitGL({0, 0, 64, 36}), ffgl::kSuccess);
    ASSERT_EQ(keepers->korvo.InitGL({0, 0, 64, 36}), ffgl::kSuccess);
}

ffgl::Value RunFrame(FXBase& effect, ffgl::TextureInfo* input, const host::HostFramebuffer& target,
                     const ffgl::Viewport& viewport, double hostTime) {
    // The host time is set and the target bound before the check object is made, so the check
    // covers what ProcessOpenGL changes; violations become test failures but the effect's answer
    // is still returned.
    effect.SetTime(hostTime);
    target.Bind(viewport);
    // The request always carries exactly one input slot, holding whatever pointer the caller
    // passed.
    ffgl::TextureInfo* inputs[1] = {input};
    const ffgl::ProcessFrame frame{1, inputs, target.Framebuffer()};
    const host::GlStateCheck check;
    const ffgl::Value answer = effect.ProcessOpenGL(frame);
    const auto violations = check.Violations();
    EXPECT_TRUE(violations.empty()) << host::JoinViolations(violations);
    return answer;
}

void SetParam(FXBase& effect, const char* name, float value) {
    ffglqs::Param* param = effect.FindParam(name);
    // ASSERT in a void helper returns only from the helper; the calling test goes on with the
    // failure recorded and the parameter name in the message.
    ASSERT_NE(param, nullptr) << name;
    ASSERT_TRUE(param->SetValue(value)) << name;
}

host::RgbaFloatImage UniformPicture(std::uint32_t width, std::uint32_t height, std::array<float, 4> premultiplied) {
    host::RgbaFloatImage picture(width, height);
    // Pixels are consecutive RGBA floats, so the index modulo 4 picks the channel: a 2 x 1 picture
    // receives the four values twice.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = premultiplied[i % 4];
    return picture;
}

host::RgbaFloatImage ReadTarget(const ffglex::RenderTarget& target) {
    host::RgbaFloatImage image(static_cast<std::uint32_t>(target.Width()),
                               static_cast<std::uint32_t>(target.Height()));
    // The read-framebuffer binding is saved and restored so the read-back leaves the caller's
    // binding as it was.
    GLint savedRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.Framebuffer());
    // Reads the whole target in GL's row order, bottom row first, straight into the image's float
    // buffer.
    glReadPixels(0, 0, target.Width(), target.Height(), GL_RGBA, GL_FLOAT, image.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedRead));
    return image;
}

bool AllFinite(const host::RgbaFloatImage& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](float v) { return std::isfinite(v); });
}

double SmoothStep(double edge0, double edge1, double x) {
    // t is clamped to 0..1 before the cubic; with edges 0.1 and 0.45 and x = 0.2, t = 0.2857 and
    // the result is 0.198.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

Texel SampleLinear(const host::RgbaFloatImage& texture, double s, double t) {
    // Texel centres sit at half-integer positions: for a width of 4, s = 0.5 gives x = 1.5, x0 = 1
    // and fx = 0.5, an even mix of texels 1 and 2, while s = 0.375 gives x = 1 exactly and texel 1
    // alone.
    const double x = s * texture.width - 0.5;
    const double y = t * texture.height - 0.5;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    // Neighbours outside the texture clamp to the edge texel, so at s = 0 (x = -0.5) both taps
    // read texel 0 and the edge colour returns unchanged.
    auto at = [&](int tx, int ty, int c) -> double {
        tx = std::clamp(tx, 0, static_cast<int>(texture.width) - 1);
        ty = std::clamp(ty, 0, static_cast<int>(texture.height) - 1);
        return texture.At(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty))[c];
    };
    Texel out{};
    for (int c = 0; c < 4; ++c) {
        // Each of the two rows is filtered along x first, then the rows are mixed along y by fy,
        // as bilinear filtering does.
        const double bottom = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
        const double top = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
        out[c] = bottom * (1 - fy) + top * fy;
    }
    return out;
}

host::RgbaFloatImage ToFloat(const host::Rgba8Image& image) {
    host::RgbaFloatImage out(image.width, image.height);
    // Each byte is divided by 255, so 255 becomes exactly 1 and 128 about 0.502.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) out.pixels[i] = image.pixels[i] / 255.f;
    return out;
}

host::RgbaFloatImage MaskFieldReference(const host::RgbaFloatImage& texture, double maxU, double maxV,
                                        int fieldHeight, int maskMode, double lumaKey) {
    // Only the height varies; each field texel's centre (u, v) in 0..1 is mapped into the texture
    // by scaling with maxU and maxV, so the field always spans the picture, never the padding.
    const int w = kFieldWidth;
    const int h = fieldHeight;
    const double texelX = 1.0 / w;
    const double texelY = 1.0 / h;

    // Mask pass: four sub-samples a quarter texel off the centre, clamped to the picture.
    std::vector<double> mask(static_cast<std::size_t>(w) * h), luma(mask.size());
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const double u = (i + 0.5) * texelX, v = (j + 0.5) * texelY;
            double m = 0, l = 0;
            // The four offsets form a 2 x 2 pattern a quarter texel from the centre; each sample
            // contributes a quarter to the texel's mask and luma.
            for (auto [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
                const double pu = std::clamp(u + dx * 0.25 * texelX, 0.0, 1.0);
                const double pv = std::clamp(v + dy * 0.25 * texelY, 0.0, 1.0);
                // Half a texel inside the picture: the filter never reaches the padding.
                const double halfU = 0.5 / texture.width, halfV = 0.5 / texture.height;
                const Texel c = SampleLinear(texture, std::clamp(pu * maxU, halfU, std::max(maxU - halfU, halfU)),
                                             std::clamp(pv * maxV, halfV, std::max(maxV - halfV, halfV)));
                // Luma uses the straight colour (RGB divided by alpha) and is 0 where alpha is at
                // or below 1e-4, so near-transparent samples never divide by a tiny alpha.
                const double y = c[3] > 1e-4 ? (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / c[3] : 0.0;
                double mm = c[3];
                // Mode 1 ramps across lumaKey ± 0.04, so with key 0.12 a luma of 0.05 gives 0 and
                // 0.3 gives 1, and near-transparent samples give 0; mode 2 covers everything; any
                // other mode uses alpha.
                if (maskMode == 1) mm = SmoothStep(lumaKey - 0.04, lumaKey + 0.04, y) * (c[3] < 1e-4 ? 0.0 : 1.0);
                if (maskMode == 2) mm = 1.0;
                m += mm;
                // The luma channel stores y times alpha, the premultiplied colour's luma, whatever
                // the mask mode.
                l += y * c[3];
            }
            mask[static_cast<std::size_t>(j) * w + i] = m * 0.25;
            luma[static_cast<std::size_t>(j) * w + i] = l * 0.25;
        }

    // The blur taps fall on texel centres (whole-texel steps from a centre), so the linear
    // filter reduces to the texel itself; beyond the border the edge texel repeats.
    auto blur = [&](const std::vector<double>& src, bool horizontal, int radius, int stride, double twoSigmaSq) {
        std::vector<double> out(src.size());
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                double sum = 0, weights = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // Gaussian weights with twoSigmaSq = 2σ²; dividing by the weight sum keeps a
                    // constant input constant, even where clamped taps repeat the edge texel.
                    const double weight = std::exp(-double(k * k) / twoSigmaSq);
                    // The stride spreads the taps: radius 7 with stride 3 reaches 21 texels on
                    // each side.
                    const int x = horizontal ? std::clamp(i + k * stride, 0, w - 1) : i;
                    const int y = horizontal ? j : std::clamp(j + k * stride, 0, h - 1);
                    sum += weight * src[static_cast<std::size_t>(y) * w + x];
                    weights += weight;
                }
                out[static_cast<std::size_t>(j) * w + i] = sum / weights;
            }
        return out;
    };
    // Both blurs are separable, horizontal then vertical: the small one has 9 taps one texel apart
    // with σ = 2, the large one 15 taps three texels apart with σ = 4 in tap units.
    const std::vector<double> small = blur(blur(mask, true, 4, 1, 8.0), false, 4, 1, 8.0);
    const std::vector<double> large = blur(blur(mask, true, 7, 3, 32.0), false, 7, 3, 32.0);

    host::RgbaFloatImage field(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    // Output channels: r raw coverage, g small blur, b large blur, a premultiplied luma.
    for (std::size_t n = 0; n < mask.size(); ++n) {
        field.pixels[n * 4 + 0] = static_cast<float>(mask[n]);
        field.pixels[n * 4 + 1] = static_cast<float>(small[n]);
        field.pixels[n * 4 + 2] = static_cast<float>(large[n]);
        field.pixels[n * 4 + 3] = static_cast<float>(luma[n]);
    }
    return field;
}

}  // namespace zelto::test
