// The plugin through its exported entry point on a real GL context: instances, the GL state
// after every call, Korvo's output against the CPU reference, sharing and leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "host/demo_figure.h"
#include "host/gl_context.h"
#include "host/gl_object_count.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "korvo_reference.h"
#include "tests/support/image_compare.h"

namespace {

using ffgl::kFailure;
using ffgl::kSuccess;
using zelto::host::GlContext;
using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;
using zelto::host::Rgba8Image;
using zelto::test::KorvoControls;
using zelto::test::KorvoReference;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A smooth premultiplied picture with partial alpha, so bilinear reads stay well conditioned.
Rgba8Image MakePicture(std::uint32_t width, std::uint32_t height) {
    // Builds a width × height RGBA8 picture whose colour is already multiplied by alpha. Example
    // at (0, 0) of 64 × 48: fx = 0.0078, a = 0.6031, so red is lround(0.0078 × 0.6031 × 255) = 1
    // and alpha is lround(153.8) = 154.
    Rgba8Image picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // Sampling at pixel centres keeps fx and fy strictly inside (0, 1), so no channel
            // reaches an end of the range.
            const double fx = (x + 0.5) / width, fy = (y + 0.5) / height;
            // Alpha runs from 0.6 at the left to 1.0 at the right, which is 154 to 254 in bytes at
            // 64 wide. It is never zero, so every pixel carries colour.
            const double a = 0.6 + 0.4 * fx;
            // The blue term stays within 0.1 to 0.9 because the sine is scaled by 0.4 around 0.5.
            const double straight[3] = {fx, fy, 0.5 + 0.4 * std::sin(6.0 * fx + 3.0 * fy)};
            std::uint8_t* p = picture.At(x, y);
            // Multiplying by a before rounding keeps each colour byte no larger than the alpha
            // byte, which premultiplied data requires.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(straight[c] * a * 255));
            p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    return picture;
}

// The fixture shares one library and one instance across all tests. Tests that make their own
// instances must release them so the GL object counts return to what they were.
class PluginGL : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Every later GL call in the suite needs this context, so it is made before the library is
        // loaded or any instance exists.
        GlContext::Shared();  // throws (and fails the suite) when there is no context
        // release() hands ownership to the raw static pointer, which TearDownTestSuite deletes
        // after the instance is gone.
        library_ = PluginLibrary::Load(ZELTO_PLUGIN_PATH).release();
        // With checking on every call, each entry-point call records GL state violations. TearDown
        // then collects them per test.
        library_->SetStateChecking(true, /*checkEveryCall=*/true);
        auto instance = PluginInstance::Instantiate(*library_, {0, 0, kWidth, kHeight});
        ASSERT_TRUE(instance) << "instantiation failed";
        // The instance is moved to the heap so the static pointer can outlive this function. If
        // the assertion above fails, instance_ stays null and each SetUp fails.
        instance_ = new PluginInstance(std::move(*instance));
    }
    static void TearDownTestSuite() {
        // The null check covers a suite setup that stopped before an instance was made.
        // Deinstantiate runs before the library is deleted, because the instance calls into that
        // library.
        if (instance_ != nullptr) instance_->Deinstantiate();
        delete instance_;
        delete library_;
        instance_ = nullptr;
        library_ = nullptr;
    }
    void SetUp() override {
        // This stops every test early when suite setup produced no instance.
        ASSERT_NE(instance_, nullptr);
        // Violations left over from suite setup or an earlier test are discarded here, so TearDown
        // reports only this test's calls.
        library_->TakeStateViolations();
    }
    void TearDown() override {
        const auto violations = library_->TakeStateViolations();
        std::string joined;
        // Each violation goes on its own line, so the failure message lists them all.
        for (const auto& v : violations) joined += v + "\n";
        EXPECT_TRUE(violations.empty()) << joined;
    }

    // Sets every Korvo control the reference depends on and the ones it assumes still.
    static void Apply(const KorvoControls& k) {
        // Controls are set by name. The reference's doubles are narrowed to the float that
        // SetParameter takes.
        instance_->SetParameter("Copies", static_cast<float>(k.copies));
        instance_->SetParameter("Offset", static_cast<float>(k.offset));
        instance_->SetParameter("Angle", static_cast<float>(k.angleDegrees));
        instance_->SetParameter("Dispersion", static_cast<float>(k.dispersion));
        instance_->SetParameter("Blur", static_cast<float>(k.blur));
        instance_->SetParameter("Mix", static_cast<float>(k.mix));
        // Speed 0 keeps the effect still between frames, so the single rendered frame can be
        // compared with a time-free reference.
        instance_->SetParameter("Speed", 0.f);
        instance_->SetParameter("Volume_3D", 0.f);
        // The reference assumes the body at rest: no inertia displacement whatever the
        // physics field learnt from earlier pictures.
        instance_->SetParameter("Inertia", 0.f);
    }

    // These are shared by every test. ReleasingEveryInstanceDeletesEveryObject replaces the object
    // behind instance_, so TearDownTestSuite releases whichever instance is current.
    static PluginLibrary* library_;
    static PluginInstance* instance_;
};
PluginLibrary* PluginGL::library_ = nullptr;
PluginInstance* PluginGL::instance_ = nullptr;

// The name labels each case in failure messages. The controls go both to the plugin through Apply
// and to the reference.
struct OutputCase {
    const char* name;
    KorvoControls controls;
};

TEST_F(PluginGL, KorvoMatchesTheCpuReference) {
    const Rgba8Image picture = MakePicture(kWidth, kHeight);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    // The reference is built from the same bytes that were uploaded, so both sides start from
    // identical 8-bit input.
    const KorvoReference reference(picture, kWidth, kHeight, kWidth, kHeight);
    // Values read in the order copies, offset, angle, dispersion, blur, mix, as the case names
    // bear out. For example, "Mix 0" has 0 last and "Offset 0" has 0 second. The empty braces take
    // KorvoControls' own defaults.
    const OutputCase cases[] = {
        {"defaults, Speed 0", {}},
        {"one copy", {1, 0.12, 15, 0.35, 0.7, 1}},
        {"Mix 0 gives the input", {5, 0.2, 40, 0.8, 1.0, 0}},
        {"even count: four split copies", {4, 0.1, 30, 0.35, 0.5, 1}},
        {"Offset 0 stacks the copies", {7, 0.0, 15, 0.35, 0.7, 1}},
        {"Dispersion 0", {3, 0.15, 120, 0.0, 0.3, 1}},
        {"below half a copy draws nothing", {0.4, 0.12, 15, 0.35, 0.7, 1}},
        {"half mix", {2, 0.08, 270, 1.0, 1.0, 0.5}},
    };
    Rgba8Image output;
    // This is sized once and every pixel is overwritten for each case, so no values carry over
    // between cases.
    Rgba8Image expected(kWidth, kHeight);
    for (const OutputCase& c : cases) {
        Apply(c.controls);
        // HostClock{} is the default clock for every case. With Speed 0, the frame should not
        // depend on it.
        ASSERT_EQ(instance_->RenderFrame(HostClock{}, target, input.Info()), kSuccess) << c.name;
        target.ReadRgba8(output);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const auto value = reference.At(static_cast<int>(x), static_cast<int>(y), c.controls);
                for (int ch = 0; ch < 4; ++ch)
                    expected.At(x, y)[ch] = static_cast<std::uint8_t>(std::lround(std::clamp(value[ch], 0.0, 1.0) * 255));
            }
        // 8-bit target and 8-bit input: a few steps of quantisation through the blur.
        EXPECT_TRUE(zelto::test::ImagesNear(output, expected, 3, c.name));
    }
    // Textures are released explicitly while the shared context is still current, before suite
    // teardown.
    input.Release();
    target.Release();
}

TEST_F(PluginGL, PictureInsideALargerTextureNeverShowsThePadding) {
    const Rgba8Image picture = MakePicture(kWidth, kHeight);
    // The 64 × 48 picture sits inside an 80 × 64 hardware texture. The remaining texels are filled
    // with the padding colour.
    InputTexture::Layout layout;
    layout.hardwareWidth = 80;
    layout.hardwareHeight = 64;
    // Padding is given per channel in the 0..1 range: channel 0 is red and channel 3 is alpha.
    layout.padding[0] = 1.f;  // opaque red beyond the picture
    layout.padding[3] = 1.f;
    InputTexture input = InputTexture::Create(picture, layout);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    // The reference reads the same texture, padding included, through maxUV.
    Rgba8Image whole(80, 64);
    // This rebuilds on the CPU the whole 80 × 64 texture as uploaded, with the picture top-left
    // and opaque red elsewhere.
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 80; ++x) {
            std::uint8_t* p = whole.At(x, y);
            if (x < kWidth && y < kHeight) {
                for (int c = 0; c < 4; ++c) p[c] = picture.At(x, y)[c];
            } else {
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
            }
        }
    // The reference gets the padded texture, so it reads the padding only where its own maths
    // reaches it. A match means the plugin reads no more of it than that.
    const KorvoReference reference(whole, kWidth, kHeight, kWidth, kHeight);
    // Five copies at offset 0.3 push samples far from each pixel, toward the picture's edges.
    const KorvoControls controls{5, 0.3, 10, 0.5, 0.8, 1};
    Apply(controls);
    ASSERT_EQ(instance_->RenderFrame(HostClock{}, target, input.Info()), kSuccess);
    const Rgba8Image output = target.ReadRgba8();
    // Three points touch the right or bottom edge, next to the padding. (40, 40) is an interior
    // control.
    for (const auto& p : {std::array<int, 2>{63, 47}, {63, 0}, {0, 47}, {40, 40}}) {
        const auto expected = reference.At(p[0], p[1], controls);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(output.At(p[0], p[1])[ch] / 255.0, expected[ch], 3.0 / 255)
                << "(" << p[0] << ", " << p[1] << ") channel " << ch;
    }
    input.Release();
    target.Release();
}

TEST_F(PluginGL, FramesWithoutAnInputFailAndDrawNothing) {
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    // A known colour is cleared first: 0.25 × 255 = 63.75 reads back as 64, and 0.75 × 255 =
    // 191.25 as 191. Those bytes prove nothing was drawn.
    target.Clear(0.25f, 0.5f, 0.75f, 1.f);
    ffgl::TextureInfo* none = nullptr;
    // These are three ways to give no input: an empty array, one null entry, and a raw call whose
    // argument is 0.
    EXPECT_EQ(instance_->ProcessFrame(nullptr, 0, target.Framebuffer()), kFailure);
    EXPECT_EQ(instance_->ProcessFrame(&none, 1, target.Framebuffer()), kFailure);
    EXPECT_EQ(instance_->Call(ffgl::kProcessOpenGL, 0), kFailure);
    const Rgba8Image output = target.ReadRgba8();
    EXPECT_EQ(output.At(10, 10)[0], 64);
    EXPECT_EQ(output.At(10, 10)[2], 191);
    target.Release();
}

TEST_F(PluginGL, InstanceRequestsAnswerAsSpecified) {
    // The instance reports status 1 for its one input. Index 1 lies past that input and is
    // refused.
    EXPECT_EQ(instance_->InputStatus(0), 1u);
    EXPECT_EQ(instance_->InputStatus(1), kFailure);
    EXPECT_EQ(instance_->EnableCapability(ffgl::kCapTopLeftTextureOrientation), kFailure);
    EXPECT_EQ(library_->Capability(ffgl::kCapTopLeftTextureOrientation), 0u);
    std::vector<ffgl::ParameterEvent> events;
    // Seeding 99 shows that the call writes the pending count rather than leaving it as it was.
    std::uint32_t pending = 99;
    EXPECT_EQ(instance_->ParameterEvents(0, events, &pending), kSuccess);
    EXPECT_EQ(pending, 0u);
    EXPECT_EQ(instance_->ParameterEvents(8, events), kSuccess);
    EXPECT_TRUE(events.empty());
    // Parameters by name: their indices follow from the effect's and the framework's lists.
    auto index = [](const char* name) { return library_->FindParameter(name).value_or(~0u); };
    // The count is the first index past the last parameter, which every by-index call must refuse.
    const std::uint32_t pastTheLast = library_->ParameterCount();
    EXPECT_EQ(instance_->ParameterDisplayName(index("Motion_Sens")).value_or(""), "Motion Sens");
    EXPECT_EQ(instance_->ParameterDisplayName(index("Luma_Key")).value_or(""), "Luma Key");
    // The second argument caps the name at four characters, so "Luma Key" comes back as "Luma".
    EXPECT_EQ(instance_->ParameterDisplayName(index("Luma_Key"), 4).value_or(""), "Luma") << "cut at the host's maximum";
    EXPECT_FALSE(instance_->ParameterDisplayName(pastTheLast));
    const std::uint32_t renderScale = index("Render_Scale");
    EXPECT_EQ(instance_->SetParameter(renderScale, 3.f), kSuccess);
    // A Render_Scale value of 3 is shown as "50%". The value is set back to 0 at 321 so later
    // tests do not render at this scale.
    EXPECT_EQ(instance_->ParameterDisplayText(renderScale).value_or(""), "50%");
    EXPECT_FLOAT_EQ(instance_->GetParameter(renderScale), 3.f);
    EXPECT_EQ(instance_->SetParameter(renderScale, 0.f), kSuccess);
    EXPECT_EQ(instance_->SetParameter(pastTheLast, 1.f), kFailure);
    const std::uint32_t copies = index("Copies");
    EXPECT_EQ(instance_->SetParameter(copies, 3.f), kSuccess);
    EXPECT_EQ(instance_->SetParameter(copies, std::numeric_limits<float>::quiet_NaN()), kFailure);
    EXPECT_EQ(instance_->SetParameter(copies, -std::numeric_limits<float>::infinity()), kFailure);
    // A NaN or negative infinity is refused, and the stored value stays the 3 set at 324.
    EXPECT_FLOAT_EQ(instance_->GetParameter(copies), 3.f) << "a refused value keeps the last one";
    EXPECT_EQ(instance_->Call(ffgl::kSetParameter, 0), kFailure);
    // Element 2 of Material is accepted and element 12 is refused.
    EXPECT_EQ(instance_->SetElementValue(index("Material"), 2, 7.f), kSuccess);
    EXPECT_EQ(instance_->SetElementValue(index("Material"), 12, 7.f), kFailure);
    EXPECT_EQ(instance_->SetBeatInfo(128.f, 0.25f), kSuccess);
    EXPECT_EQ(instance_->SetHostInfo("Test Host", "1.0"), kSuccess);
    EXPECT_EQ(instance_->SetHostInfo(nullptr, nullptr), kSuccess);
    EXPECT_EQ(instance_->SetSampleRate(48000), kSuccess);
    EXPECT_EQ(instance_->Connect(), kSuccess);
    EXPECT_EQ(instance_->Disconnect(), kSuccess);
    // A NaN time is accepted. Time is then reset to 0 so later frames start from a finite clock.
    EXPECT_EQ(instance_->SetTime(std::numeric_limits<double>::quiet_NaN()), kSuccess);
    EXPECT_EQ(instance_->SetTime(0.0), kSuccess);
    EXPECT_EQ(instance_->Call(ffgl::kSetTime, 0), kFailure);
    EXPECT_EQ(instance_->Call(ffgl::kResize, 0), kFailure);
    // The viewport is restored to the full target after the zero-argument resize call was refused.
    EXPECT_EQ(instance_->Resize({0, 0, kWidth, kHeight}), kSuccess);
}

TEST_F(PluginGL, DegenerateViewportsDoNotBreakTheInstance) {
    const Rgba8Image picture = MakePicture(kWidth, kHeight);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    const ffgl::Viewport empty{0, 0, 0, 0};
    EXPECT_EQ(instance_->Resize(empty), kSuccess);
    const ffgl::Value answer = instance_->RenderFrame(HostClock{}, target, input.Info(), &empty);
    // Either answer passes. The test requires only that the instance works again once given a real
    // viewport at 352 and 353.
    EXPECT_TRUE(answer == kSuccess || answer == kFailure);
    EXPECT_EQ(instance_->Resize({0, 0, kWidth, kHeight}), kSuccess);
    EXPECT_EQ(instance_->RenderFrame(HostClock{}, target, input.Info()), kSuccess);
    input.Release();
    target.Release();
}

TEST_F(PluginGL, SecondInstanceSharesProgramsAndReleaseLeavesNothing) {
    const Rgba8Image picture = MakePicture(kWidth, kHeight);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    // The counts are taken with the suite instance alive, so any programs it holds are already
    // included.
    const auto before = zelto::host::CountGlObjects();

    auto second = PluginInstance::Instantiate(*library_, {0, 0, kWidth, kHeight});
    ASSERT_TRUE(second);
    const auto withSecond = zelto::host::CountGlObjects();
    // A second instance adding no program or shader means it reuses the ones the first instance
    // already holds.
    EXPECT_EQ(withSecond.programs, before.programs) << "every program comes from the registry";
    EXPECT_EQ(withSecond.shaders, before.shaders);
    EXPECT_EQ(second->RenderFrame(HostClock{}, target, input.Info()), kSuccess);
    EXPECT_EQ(second->Deinstantiate(), kSuccess);
    // Every object the second instance made, including during its frame, must be gone once it is
    // released.
    EXPECT_EQ(zelto::host::CountGlObjects(), before) << zelto::host::CountGlObjects().ToString();

    // The first instance keeps rendering with the shared programs.
    EXPECT_EQ(instance_->RenderFrame(HostClock{}, target, input.Info()), kSuccess);
    input.Release();
    target.Release();
}

// Debris through the plugin: with "Material" "Fragment" and "Debris" 1 a moving figure sheds
// pieces, so the output departs from the same frames without debris; every frame hands the GL
// state back, steady debris frames make no GL object, and release takes every object back.
TEST_F(PluginGL, DebrisFramesShedPiecesAndLeaveNothingBehind) {
    const auto baseline = zelto::host::CountGlObjects();
    auto plain = PluginInstance::Instantiate(*library_, {0, 0, kWidth, kHeight});
    auto shedding = PluginInstance::Instantiate(*library_, {0, 0, kWidth, kHeight});
    ASSERT_TRUE(plain && shedding);
    // Both instances get identical settings here. Only Material and Debris below set them apart.
    for (PluginInstance* instance : {&*plain, &*shedding}) {
        instance->SetParameter("Speed", 0.f);
        instance->SetParameter("Render_Scale", 1.f);
        instance->SetParameter("Scope", 1.f);  // "Person": the figure's alpha outline sheds pieces
    }
    shedding->SetParameter("Material", 2.f);  // "Fragment"
    shedding->SetParameter("Debris", 1.f);
    InputTexture input = InputTexture::Create(
        zelto::host::MakeDemoFigure(kWidth, kHeight, 0.0, zelto::host::DemoBackground::kTransparent));
    HostFramebuffer plainTarget = HostFramebuffer::Create(kWidth, kHeight);
    HostFramebuffer sheddingTarget = HostFramebuffer::Create(kWidth, kHeight);
    zelto::host::GlObjectCount steady;
    constexpr int kFrames = 24;
    for (int frame = 0; frame < kFrames; ++frame) {
        // Frames run at 1/30 s steps, so the 24 frames cover 0 to 0.767 s of figure motion.
        const double time = frame / 30.0;
        input.Update(zelto::host::MakeDemoFigure(kWidth, kHeight, time, zelto::host::DemoBackground::kTransparent));
        ASSERT_EQ(plain->RenderFrame(HostClock{time}, plainTarget, input.Info()), kSuccess);
        ASSERT_EQ(shedding->RenderFrame(HostClock{time}, sheddingTarget, input.Info()), kSuccess);
        // Objects are counted after three frames, so allocations from the first frames are
        // allowed. The remaining 21 frames must add none.
        if (frame == 2) steady = zelto::host::CountGlObjects();
    }
    EXPECT_EQ(zelto::host::CountGlObjects(), steady) << "steady debris frames make no GL object";
    const Rgba8Image without = plainTarget.ReadRgba8();
    const Rgba8Image with = sheddingTarget.ReadRgba8();
    int largest = 0;
    for (std::size_t i = 0; i < with.pixels.size(); ++i)
        largest = std::max(largest, std::abs(int{with.pixels[i]} - int{without.pixels[i]}));
    // A gap above 24 levels must appear somewhere for the debris to count as visible.
    EXPECT_GT(largest, 24) << "pieces show over the effect";

    EXPECT_EQ(plain->Deinstantiate(), kSuccess);
    EXPECT_EQ(shedding->Deinstantiate(), kSuccess);
    input.Release();
    plainTarget.Release();
    sheddingTarget.Release();
    EXPECT_EQ(zelto::host::CountGlObjects(), baseline) << zelto::host::CountGlObjects().ToString();
}

TEST_F(PluginGL, ReleasingEveryInstanceDeletesEveryObject) {
    const Rgba8Image picture = MakePicture(kWidth, kHeight);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    // The suite instance is released here so the count below reflects the library with no live
    // instance.
    instance_->Deinstantiate();
    const auto baseline = zelto::host::CountGlObjects();
    // Zero programs means the shared programs went away with their last holder.
    EXPECT_EQ(baseline.programs, 0) << "the last holder deleted every program";

    auto fresh = PluginInstance::Instantiate(*library_, {0, 0, kWidth, kHeight});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->RenderFrame(HostClock{}, target, input.Info()), kSuccess);
    EXPECT_EQ(fresh->Deinstantiate(), kSuccess);
    // A second release of the same handle must be refused.
    EXPECT_EQ(fresh->Deinstantiate(), kFailure) << "a released handle is refused";
    EXPECT_EQ(zelto::host::CountGlObjects(), baseline);

    auto again = PluginInstance::Instantiate(*library_, {0, 0, kWidth, kHeight});
    ASSERT_TRUE(again);
    *instance_ = std::move(*again);
    input.Release();
    target.Release();
}

}  // namespace
