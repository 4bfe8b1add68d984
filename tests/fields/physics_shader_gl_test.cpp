// The physics shader on its own, on crafted fields: the program the framework builds, drawn
// once per step into both private float targets (spring and physics), compared texel by texel
// with the CPU computation of the same step and with values known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "tests/support/uniform_by_name.h"
#include "host/gl_context.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_scopes.h"
#include "sdk/screen_quad.h"
#include "sdk/shader.h"
#include "fields_glsl.h"
#include "pass_core/pass_program.h"
#include "sdk/multi_target_framebuffer.h"
#include "tests/fields/motion_physics_support.h"

namespace {

using zelto::test::AffineField;
using zelto::test::FieldImage;
using zelto::test::PhysicsReference;
using zelto::test::PhysicsUniforms;
using zelto::test::Vec4;

constexpr int kSize = 32;  // the crafted fields are kSize x kSize; fieldTexel is one texel

// The physics program with a mask field and a ping-pong pair each of physics and spring
// fields, all RGBA32F so that crafted values arrive unrounded.
class PhysicsProbe {
public:
    bool Build() {
        bool ok = program_.Compile(zelto::FieldVertexText(),
                                   std::string_view(zelto::glsl::kPhysics, zelto::glsl::kPhysicsSize)) &&
                  quad_.Create() && mask_.Create(kSize, kSize, GL_RGBA32F);
        for (int i = 0; i < 2; ++i)
            ok = ok && physics_[i].Create(kSize, kSize, GL_RGBA32F) && spring_[i].Create(kSize, kSize, GL_RGBA32F) &&
                 both_[i].Create({spring_[i].Texture(), physics_[i].Texture()});
        return ok;
    }
    void Release() {
        program_.Release();
        quad_.Release();
        mask_.Release();
        for (int i = 0; i < 2; ++i) {
            both_[i].Release();
            physics_[i].Release();
            spring_[i].Release();
        }
    }

    void Load(const AffineField& mask, const AffineField& physics, const AffineField& spring) {
        Upload(mask_, Texels(mask));
        Upload(physics_[current_], Texels(physics));
        Upload(spring_[current_], Texels(spring));
    }
    void LoadMask(const std::vector<float>& texels) { Upload(mask_, texels); }

    // One draw reads the current members and writes both next ones, then the pair flips, as
    // the framework does.
    void Step(const PhysicsUniforms& k) {
        const int next = 1 - current_;
        ffglex::ScopedViewport viewport(0, 0, kSize, kSize);
        ffglex::ScopedProgram program(program_.Program());
        ffglex::ScopedTextureUnits units;
        units.Bind(0, mask_.Texture());
        units.Bind(1, physics_[current_].Texture());
        units.Bind(2, spring_[current_].Texture());
        zelto::test::SetInt(program_, "fieldTex", 0);
        zelto::test::SetInt(program_, "physTex", 1);
        zelto::test::SetInt(program_, "physVTex", 2);
        zelto::test::SetVec2(program_, "fieldTexel", static_cast<float>(k.texelU), static_cast<float>(k.texelV));
        zelto::test::SetFloat(program_, "dt", static_cast<float>(k.dt));
        zelto::test::SetFloat(program_, "warm", static_cast<float>(k.warm));
        zelto::test::SetFloat(program_, "inertia", static_cast<float>(k.inertia));
        ffglex::ScopedFramebuffer target(both_[next].Framebuffer());
        quad_.Draw();
        current_ = next;
    }

    FieldImage Physics() const { return zelto::test::ReadTarget(physics_[current_]); }
    FieldImage Spring() const { return zelto::test::ReadTarget(spring_[current_]); }

private:
    static std::vector<float> Texels(const AffineField& field) {
        std::vector<float> texels(static_cast<std::size_t>(kSize) * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const Vec4 value = field.At((x + 0.5) / kSize, (y + 0.5) / kSize);
                for (int c = 0; c < 4; ++c)
                    texels[(static_cast<std::size_t>(y) * kSize + x) * 4 + c] = static_cast<float>(value[c]);
            }
        return texels;
    }
    static void Upload(const ffglex::RenderTarget& target, const std::vector<float>& texels) {
        ffglex::ScopedTexture2D bound(target.Texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, texels.data());
    }

    ffglex::Shader program_;
    ffglex::ScreenQuad quad_;
    ffglex::RenderTarget mask_;
    ffglex::RenderTarget physics_[2];
    ffglex::RenderTarget spring_[2];
    ffglex::MultiTargetFramebuffer both_[2];  // spring and physics member i together
    int current_ = 0;
};

class PhysicsShaderGL : public testing::Test {
protected:
    static void SetUpTestSuite() {
        zelto::host::GlContext::Shared();
        ASSERT_TRUE(ffglex::EnsureGlLoaded());
        probe_ = new PhysicsProbe();
        ASSERT_TRUE(probe_->Build());
    }
    static void TearDownTestSuite() {
        probe_->Release();
        delete probe_;
        probe_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(probe_, nullptr); }

    static PhysicsProbe* probe_;
};
PhysicsProbe* PhysicsShaderGL::probe_ = nullptr;

// A field with one channel c = slope * (u or v) + offset, the rest zero.
AffineField Ramp(int channel, double perU, double perV, double offset = 0.0) {
    AffineField field;
    field.base[channel] = offset;
    field.perU[channel] = perU;
    field.perV[channel] = perV;
    return field;
}
AffineField Uniform(Vec4 value) {
    AffineField field;
    field.base = value;
    return field;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct StepCase {
    const char* name;
    AffineField mask, physics, spring;
    PhysicsUniforms uniforms;
    // Values known in closed form (NaN: not stated) for the physics field and the spring rg.
    Vec4 physicsKnown{kNaN, kNaN, kNaN, kNaN};
    Vec4 springKnown{kNaN, kNaN, kNaN, kNaN};
};

// The soft mask g = 10 u: a steep edge-like ramp, tr = 610 (well above 200, full confidence).
// The previous frame stored the same ramp shifted by -speed * dt; the flow is then speed,
// shrunk by the Tikhonov term to speed / 1.02, and taken at weight 0.6 against a zero
// history: vel = 0.6 * speed / 1.02.
StepCase MovingRamp(const char* name, double speed, double warm = 1.0) {
    StepCase c{name, Ramp(1, 10, 0), AffineField{}, Ramp(2, 10, 0, 10 * speed / 60.0), {}};
    c.uniforms.warm = warm;
    return c;
}

TEST_F(PhysicsShaderGL, OneStepMatchesTheCpuComputationAndClosedForms) {
    const double dt = 1.0 / 60.0;
    const double outsideKeep = std::exp(-dt * 4.0);
    std::vector<StepCase> cases;

    cases.push_back(MovingRamp("ramp moving right at 1 uv/s", 1.0));
    cases.back().physicsKnown = {0.6 / 1.02, 0, kNaN, kNaN};
    // acc = 35 uv/s^2 is limited to 6: the spring gets -18 uv/s^2 for one frame.
    cases.back().springKnown = {-18 * dt, 0, kNaN, kNaN};

    cases.push_back({"ramp in v moving down at 0.5 uv/s", Ramp(1, 0, 10), AffineField{}, Ramp(2, 0, 10, -10 * 0.5 * dt), {}});
    cases.back().physicsKnown = {0, -0.6 * 0.5 / 1.02, kNaN, kNaN};

    cases.push_back(MovingRamp("flow beyond 4 uv/s is clamped to 4", 10.0));
    cases.back().physicsKnown = {0.6 * 4.0, 0, kNaN, kNaN};

    cases.push_back(MovingRamp("flow below 0.03 uv/s is noise", 0.02));
    cases.back().physicsKnown = {0, 0, 0, 0};

    cases.push_back({"uniform field with flicker: nothing to track", Uniform({0, 0.7, 0, 0.3}), AffineField{},
                     Uniform({0, 0, 0.2, 0.9}), {}});
    cases.back().physicsKnown = {0, 0, 0, 0};
    cases.back().springKnown = {0, 0, 0.7, 0.3};

    // Outside the body the velocity keeps exp(-4 dt) per frame: (4 keep - 4) / dt = -15.5
    // uv/s^2, limited to 6; the spring is pushed by 6 * 3 * Inertia the other way.
    cases.push_back({"a body stopping: acceleration limited to 6", AffineField{}, Uniform({4, -4, 0, 0}),
                     AffineField{}, {}});
    cases.back().uniforms.inertia = 2.0;
    cases.back().physicsKnown = {4 * outsideKeep, -4 * outsideKeep, 36 * dt * dt, -36 * dt * dt};
    cases.back().springKnown = {36 * dt, -36 * dt, 0, 0};

    cases.push_back({"displacement clamped at 0.08", AffineField{}, Uniform({0, 0, 0.079, -0.079}),
                     Uniform({3, -3, 0, 0}), {}});
    cases.back().uniforms.inertia = 0.0;
    cases.back().physicsKnown = {0, 0, 0.08, -0.08};

    cases.push_back({"Inertia 0: the spring gets no drive", AffineField{}, Uniform({4, -4, 0, 0}), AffineField{}, {}});
    cases.back().uniforms.inertia = 0.0;
    cases.back().physicsKnown = {4 * outsideKeep, -4 * outsideKeep, 0, 0};
    cases.back().springKnown = {0, 0, 0, 0};

    cases.push_back(MovingRamp("a cold frame writes no motion", 1.0, /*warm=*/0.0));
    cases.back().physicsKnown = {0, 0, 0, 0};
    cases.back().springKnown = {0, 0, kNaN, kNaN};

    // Every term at work: flow along both axes, velocities varying across the neighbours,
    // partly inside the body, a spring already moving.
    AffineField mask, physics, spring;
    mask.base = {0.2, 0.1, 0.0, 0.3};
    mask.perU = {0, 6.0, 0, 1.0};
    mask.perV = {0, 4.0, 0, -0.5};
    physics.base = {0.3, -0.2, 0.01, -0.02};
    physics.perU = {0.8, 0.1, 0.02, 0.0};
    physics.perV = {-0.4, 0.6, 0.0, 0.03};
    spring.base = {0.1, 0.2, 0.1 - 0.02, 0.3};
    spring.perU = {0.2, 0, 5.8, 1.0};
    spring.perV = {0, -0.3, 4.1, -0.5};
    cases.push_back({"every term at once", mask, physics, spring, {}});
    cases.back().uniforms.dt = 1.0 / 30.0;
    cases.back().uniforms.inertia = 1.5;

    // Texels well inside, so that every tap (up to 4 texels away) reads the affine field
    // exactly; the centre of each texel is where the fragment is evaluated.
    const int texels[][2] = {{14, 15}, {16, 16}, {17, 13}};
    for (const StepCase& c : cases) {
        probe_->Load(c.mask, c.physics, c.spring);
        probe_->Step(c.uniforms);
        const FieldImage physicsOut = probe_->Physics();
        const FieldImage springOut = probe_->Spring();
        EXPECT_TRUE(zelto::test::AllFinite(physicsOut) && zelto::test::AllFinite(springOut)) << c.name;
        for (const auto& t : texels) {
            const double u = (t[0] + 0.5) / kSize, v = (t[1] + 0.5) / kSize;
            const auto expected = PhysicsReference(c.mask, c.physics, c.spring, c.uniforms, u, v);
            const float* p = physicsOut.At(t[0], t[1]);
            const float* s = springOut.At(t[0], t[1]);
            for (int ch = 0; ch < 4; ++ch) {
                // Float targets; the flow sums 25 products of large gradients, so allow 1e-3
                // of the value plus a small absolute floor for the float arithmetic.
                const double tolerance = 2e-5 + 1e-3 * std::fabs(expected.physics[ch]);
                EXPECT_NEAR(p[ch], expected.physics[ch], tolerance) << c.name << " physics ch " << ch;
                EXPECT_NEAR(s[ch], expected.spring[ch], 2e-5 + 1e-3 * std::fabs(expected.spring[ch]))
                    << c.name << " spring ch " << ch;
                if (!std::isnan(c.physicsKnown[ch])) {
                    EXPECT_NEAR(p[ch], c.physicsKnown[ch], 3e-5 + 2e-3 * std::fabs(c.physicsKnown[ch]))
                        << c.name << " closed form, physics ch " << ch;
                }
                if (!std::isnan(c.springKnown[ch])) {
                    EXPECT_NEAR(s[ch], c.springKnown[ch], 3e-5 + 2e-3 * std::fabs(c.springKnown[ch]))
                        << c.name << " closed form, spring ch " << ch;
                }
            }
        }
    }
}

// The spring per second, not per frame: released from 0.05 uv at 30 and at 60 frames per
// second it follows the damped oscillator (1.6 Hz, damping ratio 0.35). The semi-implicit step
// deviates from the continuous solution by up to about 0.001 at 30 fps at these times; a
// spring stepped per frame instead would be half a swing away at 30 fps.
TEST_F(PhysicsShaderGL, SpringAndVelocityMemoryAreTheSamePerSecondAt30And60Fps) {
    const double k = 101.0, zeta = 0.35, omega = std::sqrt(k), x0 = 0.05;
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    auto continuous = [&](double t) {
        return std::exp(-zeta * omega * t) * (x0 * std::cos(omegaD * t) + zeta * omega * x0 / omegaD * std::sin(omegaD * t));
    };
    struct Checkpoint {
        double seconds;
        double tolerance;
    };
    const Checkpoint checkpoints[] = {{0.3, 1.5e-3}, {0.6, 1.0e-3}};
    for (const int fps : {60, 30}) {
        PhysicsUniforms uniforms;
        uniforms.dt = 1.0 / fps;
        uniforms.inertia = 1.0;
        // At rest everywhere (no velocity, so no drive) except for the displacement.
        probe_->Load(AffineField{}, Uniform({0, 0, x0, -x0}), AffineField{});
        int frames = 0;
        for (const Checkpoint& checkpoint : checkpoints) {
            for (; frames < static_cast<int>(std::lround(checkpoint.seconds * fps)); ++frames) probe_->Step(uniforms);
            const auto physics = probe_->Physics();  // p points into it
            const float* p = physics.At(kSize / 2, kSize / 2);
            EXPECT_NEAR(p[2], continuous(checkpoint.seconds), checkpoint.tolerance) << fps << " fps at " << checkpoint.seconds << " s";
            EXPECT_NEAR(p[3], -continuous(checkpoint.seconds), checkpoint.tolerance) << fps << " fps at " << checkpoint.seconds << " s";
        }

        // The body's velocity outside the subject fades by exp(-4 t) whatever the frame rate
        // (exactly, because keep is an exponential of dt).
        probe_->Load(AffineField{}, Uniform({1, -0.5, 0, 0}), AffineField{});
        for (int i = 0; i < static_cast<int>(std::lround(0.3 * fps)); ++i) probe_->Step(uniforms);
        const auto physics = probe_->Physics();
        const float* p = physics.At(kSize / 2, kSize / 2);
        EXPECT_NEAR(p[0], std::exp(-1.2), 1e-4) << fps << " fps";
        EXPECT_NEAR(p[1], -0.5 * std::exp(-1.2), 1e-4) << fps << " fps";
    }
}

TEST_F(PhysicsShaderGL, NonFiniteMaskTexelsLeaveTheStateFinite) {
    std::vector<float> mask(static_cast<std::size_t>(kSize) * kSize * 4, 0.5f);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 3; ++i) {
        const std::size_t texel = static_cast<std::size_t>(14 + i * 2) * kSize + 16;
        for (int c = 0; c < 4; ++c) mask[texel * 4 + c] = bad[i];
    }
    probe_->Load(AffineField{}, Uniform({0.5, 0.5, 0.01, 0.01}), Uniform({0.1, 0.1, 0.5, 0.5}));
    probe_->LoadMask(mask);
    PhysicsUniforms uniforms;
    for (int i = 0; i < 3; ++i) {
        probe_->Step(uniforms);
        EXPECT_TRUE(zelto::test::AllFinite(probe_->Physics())) << "step " << i;
        EXPECT_TRUE(zelto::test::AllFinite(probe_->Spring())) << "step " << i;
    }
}

}  // namespace
