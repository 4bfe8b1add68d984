// The headless host itself, driven against the fake plugin: context, loading, every record's
// round trip, frames and readback, input textures inside larger textures, and the GL state
// check catching each kind of leak.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/gl_context.h"
#include "host/gl_object_count.h"
#include "host/gl_state_check.h"
#include "host/host_error.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tests/host/fake_plugin.h"
#include "tests/support/gl_test.h"

namespace zelto::host {
namespace {

using test::GlTest;

// A system library that loads but is no plugin.
#if defined(_WIN32)
constexpr const char kLibraryWithoutPlugMain[] = "kernel32.dll";
#else
// LoadFailuresAreClearErrors expects the error from loading this library to name plugMain.
constexpr const char kLibraryWithoutPlugMain[] = "libEGL.so.1";
#endif

// The plugin library is loaded once and shared by every test in the suite, so the fake's State
// keeps counting across tests; tests compare counters before and after rather than reading
// absolute values.
class HostGlTest : public GlTest {
protected:
    // A load failure throws HostError, which fails the whole suite before any test runs.
    static void SetUpTestSuite() { library_ = PluginLibrary::Load(ZELTO_FAKE_PLUGIN_PATH); }
    static void TearDownTestSuite() { library_.reset(); }

    void SetUp() override {
        GlTest::SetUp();
        // Without a working context from GlTest, the library calls below would run with no GL, so
        // the test stops here.
        if (HasFatalFailure()) return;
        // The State lives inside the plugin module; this pointer reads what the plugin itself
        // recorded.
        state_ = reinterpret_cast<fake::StateFn>(library_->Symbol("FakePluginState"))();
        ASSERT_EQ(library_->Initialise(), ffgl::kSuccess);
    }
    // Each test starts from Initialise in SetUp and ends here. Checking is switched back on in
    // case a test changed it, GL is reset, and leftover violations are drained so that none of
    // them reach the next test.
    void TearDown() override {
        library_->Deinitialise();
        library_->SetStateChecking(true);
        ResetGlStateToDefaults();  // a leak a test provoked must not reach the next test
        library_->TakeStateViolations();
    }

    // Turns a refusal into an exception so the test fails with a message instead of dereferencing
    // an empty optional.
    PluginInstance Instantiate(const ffgl::Viewport& viewport) {
        std::optional<PluginInstance> instance = PluginInstance::Instantiate(*library_, viewport);
        if (!instance) throw HostError("the fake plugin refused to instantiate");
        return std::move(*instance);
    }

    static std::unique_ptr<PluginLibrary> library_;
    fake::State* state_ = nullptr;
};
// The definition of the static member that SetUpTestSuite fills and TearDownTestSuite resets.
std::unique_ptr<PluginLibrary> HostGlTest::library_;

// A picture whose every texel differs, so a shifted or flipped copy cannot pass.
Rgba8Image PatternPicture(std::uint32_t width, std::uint32_t height) {
    Rgba8Image picture(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* texel = picture.At(x, y);
            // Alpha runs from 128 to 255. Each colour below is taken modulo alpha, so it never
            // exceeds alpha and the picture stays valid premultiplied; for example, x=2, y=1 gives
            // alpha 128+17=145, red 16, green 12, blue 3.
            texel[3] = static_cast<std::uint8_t>(128 + (x * 7 + y * 3) % 128);
            texel[0] = static_cast<std::uint8_t>((x * 8) % texel[3]);
            texel[1] = static_cast<std::uint8_t>((y * 12) % texel[3]);
            texel[2] = static_cast<std::uint8_t>((x + y) % texel[3]);
        }
    }
    return picture;
}

TEST_F(HostGlTest, ContextIsOpenGl41CoreOrLater) {
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // The version is compared as one number: 4.6 gives 46 and passes, while 3.3 gives 33 and
    // fails. The context's version text is printed on failure.
    EXPECT_GE(major * 10 + minor, 41) << GlContext::Shared().Version();
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_TRUE(GlContext::AnyCurrent());
}

TEST_F(HostGlTest, LoadFailuresAreClearErrors) {
    try {
        // If Load returns, ADD_FAILURE records it. The error text must name the file that was
        // asked for.
        PluginLibrary::Load("no-such-plugin.so");
        ADD_FAILURE() << "loading a missing file succeeded";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("no-such-plugin.so"), std::string::npos) << error.what();
    }
    try {
        PluginLibrary::Load(kLibraryWithoutPlugMain);
        ADD_FAILURE() << "a library without plugMain was accepted";
    } catch (const HostError& error) {
        EXPECT_NE(std::string(error.what()).find("plugMain"), std::string::npos) << error.what();
    }
}

// Reads the global records the fake reports and checks each one against the values the fake
// declares in fake_plugin.h.
TEST_F(HostGlTest, GlobalRecordsRoundTrip) {
    const std::optional<PluginIdentity> info = library_->Info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->apiMajor, 2u);
    EXPECT_EQ(info->apiMinor, 1u);
    EXPECT_EQ(info->uniqueId, "FAKE");
    EXPECT_EQ(info->name, "Fake Plugin");
    EXPECT_EQ(info->pluginType, ffgl::kEffect);
    const std::optional<PluginExtendedIdentity> extended = library_->ExtendedInfo();
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->versionMajor, 1u);
    EXPECT_EQ(extended->versionMinor, 2u);
    EXPECT_EQ(extended->description, "A plugin for host tests");
    EXPECT_EQ(library_->Capability(ffgl::kCapMaximumInputFrames), 1u);
    EXPECT_EQ(library_->Capability(ffgl::kCapTopLeftTextureOrientation), 0u);

    EXPECT_EQ(library_->ParameterCount(), fake::kParameterCount);
    EXPECT_EQ(library_->ParameterName(fake::kDrawMode), "Draw_Mode");
    // An index past the parameter count gives nullopt rather than a result code.
    EXPECT_EQ(library_->ParameterName(99), std::nullopt);
    EXPECT_EQ(library_->FindParameter("Blue"), fake::kBlue);
    EXPECT_EQ(library_->FindParameter("Purple"), std::nullopt);
    EXPECT_EQ(library_->ParameterDefaultFloat(fake::kRed), 1.0f);
    EXPECT_EQ(library_->ParameterDefaultText(fake::kLabel), "fake");
    EXPECT_EQ(library_->ParameterType(fake::kLeak), ffgl::kTypeOption);
    EXPECT_EQ(library_->ParameterUsage(fake::kRed), 0u);
    EXPECT_EQ(library_->ParameterVisibility(fake::kRed), 1u);
    const std::optional<ParameterRange> range = library_->Range(fake::kDrawMode);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->min, 0.0f);
    EXPECT_EQ(range->max, 2.0f);
    EXPECT_EQ(library_->ElementCount(fake::kDrawMode), 3u);
    EXPECT_EQ(library_->ElementName(fake::kDrawMode, 1), "Copy_Input");
    EXPECT_EQ(library_->ElementValue(fake::kDrawMode, 1), 1.0f);
    // String requests: full, empty (no group), and cut to maxBytes without a terminator.
    EXPECT_EQ(library_->ParameterGroup(fake::kGreen), "Colour");
    EXPECT_EQ(library_->ParameterGroup(fake::kLeak), "");
    // maxBytes 3 cuts "Colour" to "Col"; with no terminator written, the host must still end the
    // string at three bytes.
    EXPECT_EQ(library_->ParameterGroup(fake::kGreen, 3), "Col");
    EXPECT_EQ(library_->ParameterGroup(99), std::nullopt);
    ffgl::Thumbnail thumbnail{16, 16, nullptr};
    // The thumbnail is given no pixel buffer, and the expected result is kFailure.
    EXPECT_EQ(library_->Thumbnail(thumbnail), ffgl::kFailure);
    EXPECT_EQ(library_->Call(1), ffgl::kFailure);  // retired code, raw
}

// Checking on every call means any instance request that changes GL state is reported, not only
// frames.
TEST_F(HostGlTest, InstanceRecordsRoundTrip) {
    library_->SetStateChecking(true, /*checkEveryCall=*/true);  // no request may disturb GL state
    PluginInstance instance = Instantiate({0, 0, 64, 32});
    // Instantiation hands the viewport to the plugin, which records it in the State.
    EXPECT_EQ(state_->viewport.width, 64u);
    EXPECT_EQ(instance.SetParameter("Green", 0.25f), ffgl::kSuccess);
    EXPECT_EQ(instance.GetParameter(fake::kGreen), 0.25f);
    EXPECT_EQ(instance.GetParameter("Green"), 0.25f);
    EXPECT_EQ(instance.ParameterDisplayText(fake::kGreen), "0.25");
    EXPECT_THROW(instance.SetParameter("Purple", 1.0f), HostError);
    EXPECT_EQ(instance.SetParameterText(fake::kLabel, "hello"), ffgl::kSuccess);
    EXPECT_EQ(instance.GetParameterText(fake::kLabel), "hello");
    // The display name is the parameter name with its underscore shown as a space.
    EXPECT_EQ(instance.ParameterDisplayName(fake::kDrawMode), "Draw Mode");

    EXPECT_EQ(instance.SetTime(12345.678901234), ffgl::kSuccess);
    EXPECT_EQ(state_->time, 12345.678901234);  // the double travels by pointer, unrounded
    EXPECT_EQ(instance.SetBeatInfo(128.0f, 0.375f), ffgl::kSuccess);
    EXPECT_EQ(state_->bpm, 128.0f);
    EXPECT_EQ(state_->barPhase, 0.375f);
    EXPECT_EQ(instance.SetHostInfo("Test Host", "9.1"), ffgl::kSuccess);
    EXPECT_STREQ(state_->hostName, "Test Host");
    EXPECT_STREQ(state_->hostVersion, "9.1");
    EXPECT_EQ(instance.SetSampleRate(48000), ffgl::kSuccess);
    EXPECT_EQ(state_->sampleRate, 48000u);
    instance.Connect();
    EXPECT_TRUE(state_->connected);
    instance.Disconnect();
    EXPECT_FALSE(state_->connected);
    EXPECT_EQ(instance.Resize({5, 6, 70, 80}), ffgl::kSuccess);
    EXPECT_EQ(state_->viewport.x, 5u);
    EXPECT_EQ(state_->viewport.height, 80u);
    // Input 0 reports 1, while input 1 fails, since the capability check above gives at most one
    // input frame.
    EXPECT_EQ(instance.InputStatus(0), 1u);
    EXPECT_EQ(instance.InputStatus(1), ffgl::kFailure);
    std::vector<ffgl::ParameterEvent> events;
    // Starting at 99 shows that the call wrote the pending count and did not just leave it alone.
    std::uint32_t pending = 99;
    EXPECT_EQ(instance.ParameterEvents(8, events, &pending), ffgl::kSuccess);
    EXPECT_EQ(pending, 0u);
    EXPECT_TRUE(events.empty());
    // This fails, consistent with capability kCapTopLeftTextureOrientation reporting 0 above.
    EXPECT_EQ(instance.EnableCapability(ffgl::kCapTopLeftTextureOrientation), ffgl::kFailure);

    // liveInstances persists across tests in the shared module, so only the change is checked.
    const int before = state_->liveInstances;
    EXPECT_EQ(instance.Deinstantiate(), ffgl::kSuccess);
    EXPECT_EQ(state_->liveInstances, before - 1);
    // After Deinstantiate the handle is cleared, so a second release has nothing to act on.
    EXPECT_EQ(instance.Handle(), nullptr);
    EXPECT_GL_STATE_CLEAN(*library_);
}

TEST_F(HostGlTest, HostClockDerivesBarPhaseFromTempo) {
    // 120 bpm: a beat is 0.5 s, a 4-beat bar 2 s.
    EXPECT_FLOAT_EQ(HostClock::At(0.5, 120.0f).barPhase, 0.25f);
    EXPECT_FLOAT_EQ(HostClock::At(3.0, 120.0f).barPhase, 0.5f);
    EXPECT_FLOAT_EQ(HostClock::At(-0.5, 120.0f).barPhase, 0.75f);
    EXPECT_EQ(HostClock::At(3.0, 120.0f).timeSeconds, 3.0);
}

struct ClearCase {
    const char* name;
    PixelFormat format;
    float tolerance;  // 8-bit: one step of rounding; 16-bit float: half-float precision near 1
};

// Runs the same clear test once for each ClearCase format.
class HostClearTest : public HostGlTest, public ::testing::WithParamInterface<ClearCase> {};

// The plugin clears only its viewport, x 10 to 29 and y 5 to 19, with colour (0.2, 0.4, 0.6) at
// alpha 0.5. Premultiplied, that is (0.1, 0.2, 0.3, 0.5).
TEST_P(HostClearTest, ReadsBackTheClearedColourInsideAnOffsetViewport) {
    const ClearCase& c = GetParam();
    HostFramebuffer target = HostFramebuffer::Create(40, 30, c.format);
    const ffgl::Viewport viewport{10, 5, 20, 15};
    PluginInstance instance = Instantiate(viewport);
    instance.SetParameter("Red", 0.2f);
    instance.SetParameter("Green", 0.4f);
    instance.SetParameter("Blue", 0.6f);
    instance.SetParameter("Alpha", 0.5f);
    InputTexture input = InputTexture::Create(PatternPicture(20, 15));
    // Opaque blue marks every pixel outside the viewport, which the plugin must leave alone.
    target.Clear(0.0f, 0.0f, 1.0f, 1.0f);

    // At 1 s and 120 bpm the clock gives half of a 2 s bar, which the barPhase check below
    // expects.
    EXPECT_EQ(instance.RenderFrame(HostClock::At(1.0, 120.0f), target, input.Info(), &viewport), ffgl::kSuccess);
    EXPECT_GL_STATE_CLEAN(*library_);
    EXPECT_EQ(state_->time, 1.0);
    EXPECT_FLOAT_EQ(state_->barPhase, 0.5f);

    const RgbaFloatImage pixels = target.ReadRgbaFloat();
    const float inside[4] = {0.1f, 0.2f, 0.3f, 0.5f};  // premultiplied by the fake plugin
    const float outside[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const struct {
        std::uint32_t x, y;
        const float* expected;
    } probes[] = {{10, 5, inside}, {29, 19, inside}, {20, 12, inside}, {9, 5, outside},
                  {30, 19, outside}, {15, 4, outside}, {15, 20, outside}};
    for (const auto& probe : probes) {
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_NEAR(pixels.At(probe.x, probe.y)[channel], probe.expected[channel], c.tolerance)
                << "pixel (" << probe.x << "," << probe.y << ") channel " << channel;
        }
    }
    instance.Deinstantiate();
    input.Release();
    target.Release();
}

// The 8-bit tolerance is half a step plus a little slack; each case's name becomes the test-name
// suffix.
INSTANTIATE_TEST_SUITE_P(Formats, HostClearTest,
                         ::testing::Values(ClearCase{"Rgba8", PixelFormat::kRgba8, 0.5f / 255.0f + 1e-6f},
                                           ClearCase{"Rgba16F", PixelFormat::kRgba16F, 1e-3f}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HostGlTest, InputPictureInsideALargerTextureIsCopiedExactly) {
    const Rgba8Image picture = PatternPicture(30, 20);
    // The 30x20 picture sits in a 64x32 texture, so maxUV is (30/64, 20/32) and the rest is
    // padding.
    InputTexture::Layout layout;
    layout.hardwareWidth = 64;
    layout.hardwareHeight = 32;
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};  // shows up if anything past maxUV is read
    std::copy(magenta, magenta + 4, layout.padding);
    InputTexture input = InputTexture::Create(picture, layout);
    EXPECT_EQ(input.Info()->width, 30u);
    EXPECT_EQ(input.Info()->hardwareWidth, 64u);

    HostFramebuffer target = HostFramebuffer::Create(30, 20);
    PluginInstance instance = Instantiate(target.FullViewport());
    // Option 1 is Copy_Input, so the frame copies the input into the target.
    instance.SetParameter("Draw_Mode", 1.0f);
    // A default HostClock is used because this test checks only pixels, not time.
    EXPECT_EQ(instance.RenderFrame(HostClock{}, target, input.Info()), ffgl::kSuccess);
    EXPECT_GL_STATE_CLEAN(*library_);
    EXPECT_EQ(target.ReadRgba8().pixels, picture.pixels);  // a same-size nearest blit is exact

    // Update replaces the picture in place; the padding stays.
    const Rgba8Image second = PatternPicture(30, 20);
    // PatternPicture always gives the same bytes, so `second` equals `picture`. Setting red to
    // half of alpha (for example 145 gives 72) makes the update visible while keeping red at or
    // below alpha.
    Rgba8Image shifted = second;
    for (std::size_t i = 0; i < shifted.pixels.size(); i += 4) shifted.pixels[i] = shifted.pixels[i + 3] / 2;
    input.Update(shifted);
    instance.RenderFrame(HostClock{}, target, input.Info());
    EXPECT_EQ(target.ReadRgba8().pixels, shifted.pixels);
    instance.Deinstantiate();
    input.Release();
    target.Release();
}

TEST_F(HostGlTest, FrameWithoutInputFailsAndDrawsNothing) {
    HostFramebuffer target = HostFramebuffer::Create(8, 8);
    PluginInstance instance = Instantiate(target.FullViewport());
    target.Clear(0.0f, 1.0f, 0.0f, 1.0f);
    const int framesBefore = state_->frames;
    // Neither call may draw or count a frame: one passes zero inputs, the other a null first
    // input.
    EXPECT_EQ(instance.ProcessFrame(nullptr, 0, target.Framebuffer()), ffgl::kFailure);  // zero inputs
    EXPECT_EQ(instance.ProcessFrame(nullptr, target.Framebuffer()), ffgl::kFailure);     // null first input
    EXPECT_EQ(state_->frames, framesBefore);
    const Rgba8Image pixels = target.ReadRgba8();
    // Green 255 is the host's clear colour, so the plugin drew nothing.
    EXPECT_EQ(pixels.At(4, 4)[1], 255);
    EXPECT_GL_STATE_CLEAN(*library_);
    instance.Deinstantiate();
    target.Release();
}

// Instantiating adds exactly one framebuffer and one texture. Deinstantiating must bring every
// object count back to the baseline.
TEST_F(HostGlTest, ObjectCountReturnsToBaselineAfterRelease) {
    const GlObjectCount baseline = CountGlObjects();
    PluginInstance instance = Instantiate({0, 0, 8, 8});
    const GlObjectCount live = CountGlObjects();
    EXPECT_EQ(live.framebuffers, baseline.framebuffers + 1);
    EXPECT_EQ(live.textures, baseline.textures + 1);
    instance.Deinstantiate();
    EXPECT_EQ(CountGlObjects(), baseline) << CountGlObjects().ToString() << " vs " << baseline.ToString();
}

struct LeakCase {
    fake::Leak leak;
    const char* expected;  // part of the violation text
};

class HostLeakTest : public HostGlTest, public ::testing::WithParamInterface<LeakCase> {};

TEST_P(HostLeakTest, StateCheckReportsTheLeak) {
    HostFramebuffer target = HostFramebuffer::Create(8, 8);
    InputTexture input = InputTexture::Create(PatternPicture(8, 8));
    PluginInstance instance = Instantiate(target.FullViewport());
    // The option value is the Leak enumerator, so each case makes the frame leave one kind of
    // state behind.
    instance.SetParameter("Leak", static_cast<float>(GetParam().leak));
    instance.RenderFrame(HostClock{}, target, input.Info());
    const std::vector<std::string> violations = library_->TakeStateViolations();
    // Exactly one violation is expected, so the check reports only the state that was leaked and
    // nothing alongside it.
    ASSERT_EQ(violations.size(), 1u) << JoinViolations(violations);
    EXPECT_NE(violations[0].find(GetParam().expected), std::string::npos) << violations[0];
    // rfind at position 0 tests a prefix: the violation must begin with the request code that
    // caused it, 17.
    EXPECT_EQ(violations[0].rfind("code 17: ", 0), 0u) << violations[0];
    // The leaked state is cleared before the instance is torn down, and the target is bound again
    // afterwards.
    ResetGlStateToDefaults();
    target.Bind();
    instance.Deinstantiate();
    input.Release();
    target.Release();
}

INSTANTIATE_TEST_SUITE_P(
    Leaks, HostLeakTest,
    ::testing::Values(LeakCase{fake::kLeakTextureUnit3, "texture unit 3 GL_TEXTURE_2D bound to"},
                      LeakCase{fake::kLeakActiveUnit, "active texture unit GL_TEXTURE2"},
                      LeakCase{fake::kLeakArrayBuffer, "GL_ARRAY_BUFFER bound to"},
                      LeakCase{fake::kLeakVertexArray, "vertex array bound to"},
                      LeakCase{fake::kLeakBlend, "GL_BLEND enabled"},
                      LeakCase{fake::kLeakDepthFunction, "depth function GL_LEQUAL (expected GL_LESS)"},
                      LeakCase{fake::kLeakColourMask, "colour mask (1,1,1,0)"},
                      LeakCase{fake::kLeakScissor, "GL_SCISSOR_TEST enabled"},
                      LeakCase{fake::kLeakDrawFramebuffer, "draw framebuffer"},
                      LeakCase{fake::kLeakViewport, "viewport (0,0,1,1) (expected (0,0,8,8))"}));

// GlStateCheck must look at texture units without leaving another unit active. Unit 5 being active
// is itself the one violation expected.
TEST_F(HostGlTest, StateCheckLeavesTheActiveUnitAlone) {
    glActiveTexture(GL_TEXTURE5);
    const GlStateCheck check;
    const std::vector<std::string> violations = check.Violations();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE5);
    ASSERT_EQ(violations.size(), 1u) << JoinViolations(violations);
    // Restores the default unit so the next test starts clean.
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace
}  // namespace zelto::host
