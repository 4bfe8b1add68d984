// ISF shaders of our own made into plugins (a copy of the ISF host module with the shader as
// its payload) and run through plugMain on a real GL context: the parameters and plugin types
// they get, and their pixels against small CPU references of what the ISF format says, with
// the framework's controls neutral.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/gl_context.h"
#include "host/gl_object_count.h"
#include "host/host_framebuffer.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "isf/payload.h"
#include "isf/translate.h"
#include "isf/reader.h"
#include "tests/isf/isf_plugin_fixture.h"

namespace {

using ffgl::kSuccess;
using zelto::host::GlContext;
using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PixelFormat;
using zelto::host::PluginInstance;
using zelto::host::PluginLibrary;
using zelto::host::Rgba8Image;
using zelto::host::RgbaFloatImage;
using zelto::test::Premultiplied;
using zelto::test::Rgba;
using zelto::test::Straight;
using zelto::test::Texel;

constexpr std::uint32_t kWidth = zelto::test::kIsfPluginWidth;
constexpr std::uint32_t kHeight = zelto::test::kIsfPluginHeight;
using zelto::test::ExpectPixel;

class IsfPluginGL : public zelto::test::IsfPluginTest {};

// Pixels the references are checked at: corners, edges and the middle.
constexpr std::uint32_t kProbes[][2] = {{0, 0}, {63, 47}, {31, 23}, {5, 40}, {50, 7}, {32, 0}, {0, 24}};

// ------------------------------------------------------------------------------ parameters

TEST_F(IsfPluginGL, InputsBecomeParametersBeforeTheFrameworkControls) {
    PluginLibrary& library = Library("Tint Probe.fs");
    const std::vector<std::string> names = library.ParameterNames();
    const std::vector<std::string> shaderNames = {"amount", "tint_r",   "tint_g",   "tint_b", "tint_a",
                                                  "invert", "mode",     "center_x", "center_y", "level"};
    ASSERT_EQ(names.size(), shaderNames.size() + 15);
    for (std::size_t i = 0; i < shaderNames.size(); ++i) EXPECT_EQ(names[i], shaderNames[i]);
    EXPECT_EQ(names[shaderNames.size()], "Motion_Mode");
    EXPECT_EQ(names.back(), "Render_Scale");

    struct Expected {
        std::uint32_t index;
        ffgl::ParameterType type;
        float defaultValue, min, max;
    } expected[] = {
        {0, ffgl::kTypeStandard, 0.5f, 0.f, 2.f},  {1, ffgl::kTypeRed, 1.f, 0.f, 1.f},
        {2, ffgl::kTypeGreen, 0.5f, 0.f, 1.f},     {3, ffgl::kTypeBlue, 0.25f, 0.f, 1.f},
        {4, ffgl::kTypeAlpha, 1.f, 0.f, 1.f},      {5, ffgl::kTypeBoolean, 0.f, 0.f, 1.f},
        {6, ffgl::kTypeOption, 0.f, 0.f, 2.f},     {7, ffgl::kTypeStandard, 0.25f, 0.f, 1.f},
        {8, ffgl::kTypeStandard, 0.75f, 0.f, 1.f},
        {9, ffgl::kTypeStandard, 2.f, 0.f, 4.f},  // no DEFAULT: the middle of the range
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(library.ParameterType(e.index), static_cast<ffgl::Value>(e.type)) << names[e.index];
        EXPECT_FLOAT_EQ(library.ParameterDefaultFloat(e.index), e.defaultValue) << names[e.index];
        const auto range = library.Range(e.index);
        ASSERT_TRUE(range.has_value()) << names[e.index];
        EXPECT_FLOAT_EQ(range->min, e.min) << names[e.index];
        EXPECT_FLOAT_EQ(range->max, e.max) << names[e.index];
    }
    EXPECT_EQ(library.ElementName(6, 2), std::optional<std::string>("Point"));
    EXPECT_EQ(library.Capability(ffgl::kCapMinimumInputFrames), 1u);
    EXPECT_EQ(library.Capability(ffgl::kCapMaximumInputFrames), 1u);
    EXPECT_EQ(library.Info()->pluginType, static_cast<std::uint32_t>(ffgl::kEffect));
    EXPECT_EQ(library.Info()->name, "Tint Probe");
}

// ------------------------------------------------------------------------------ filter pixels

struct TintCase {
    const char* name;
    float amount, invert, mode, centerX, centerY;
};

TEST_F(IsfPluginGL, FilterGivesWhatTheShaderSays) {
    PluginInstance& instance = Instance("Tint Probe.fs");
    // The picture sits in a larger texture whose padding is opaque red, so a read past the
    // picture (maxUV ignored, edges not clamped) shows.
    const Rgba8Image picture = zelto::test::MakeIsfPicture(kWidth, kHeight, 0);
    InputTexture::Layout layout;
    layout.hardwareWidth = 80;
    layout.hardwareHeight = 64;
    layout.padding[0] = layout.padding[3] = 1.f;
    InputTexture input = InputTexture::Create(picture, layout);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);

    const TintCase cases[] = {
        {"defaults: half tint", 0.5f, 0.f, 0.f, 0.25f, 0.75f},
        {"amount past 1 is clamped by the shader, inverted", 1.5f, 1.f, 0.f, 0.25f, 0.75f},
        {"coordinate", 0.5f, 0.f, 1.f, 0.25f, 0.75f},
        {"one texel's centre", 0.5f, 0.f, 2.f, 10.5f / kWidth, 20.5f / kHeight},
        {"the far corner reads the last texel, not the padding", 0.5f, 0.f, 2.f, 1.f, 1.f},
    };
    const Rgba tint = {1.0, 0.5, 0.25, 1.0};
    for (const TintCase& c : cases) {
        instance.SetParameter("amount", c.amount);
        instance.SetParameter("invert", c.invert);
        instance.SetParameter("mode", c.mode);
        instance.SetParameter("center_x", c.centerX);
        instance.SetParameter("center_y", c.centerY);
        ASSERT_EQ(instance.RenderFrame(HostClock{}, target, input.Info()), kSuccess) << c.name;
        const Rgba8Image output = target.ReadRgba8();
        for (const auto& probe : kProbes) {
            const std::uint32_t x = probe[0], y = probe[1];
            Rgba expected{};
            if (c.mode == 0.f) {
                const Rgba s = Straight(Texel(picture, x, y));
                const double amount = std::min(1.0, static_cast<double>(c.amount));
                Rgba straight{};
                for (std::size_t k = 0; k < 3; ++k) {
                    straight[k] = s[k] + (tint[k] - s[k]) * amount;
                    if (c.invert > 0.5f) straight[k] = 1.0 - straight[k];
                }
                straight[3] = s[3];
                expected = Premultiplied(straight);
            } else if (c.mode == 1.f) {
                expected = Premultiplied({(x + 0.5) / kWidth, (y + 0.5) / kHeight, 2.0 / 4.0, 1.0});
            } else {
                const auto tx = static_cast<std::uint32_t>(std::min(c.centerX * kWidth, kWidth - 0.5f));
                const auto ty = static_cast<std::uint32_t>(std::min(c.centerY * kHeight, kHeight - 0.5f));
                // Straight when read, premultiplied again when written: the texel itself.
                expected = Texel(picture, tx, ty);
            }
            // 8-bit input and output; the straight colour is divided by alphas down to 0.35,
            // so a step of the input becomes up to three steps before it is multiplied back.
            ExpectPixel(output, x, y, expected, 3.0 / 255, c.name);
        }
    }
    ExpectCleanState("Tint Probe.fs");
    input.Release();
    target.Release();
}

// ------------------------------------------------------------------------------ passes

TEST_F(IsfPluginGL, PassesRenderIntoTargetsOfTheirOwnSize) {
    PluginInstance& instance = Instance("Pass Probe.fs");
    const Rgba8Image picture = zelto::test::MakeIsfPicture(kWidth, kHeight, 1);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    for (const float divisor : {2.f, 4.f}) {
        instance.SetParameter("divisor", divisor);
        ASSERT_EQ(instance.RenderFrame(HostClock{}, target, input.Info()), kSuccess);
        const Rgba8Image output = target.ReadRgba8();
        const double smallWidth = std::floor(kWidth / divisor) / 100.0, smallHeight = std::floor(kHeight / divisor) / 100.0;
        // Left half: the small FLOAT target's RENDERSIZE and its value 3 (beyond what 8 bits hold).
        const Rgba left = Premultiplied({smallWidth, smallHeight, 3.0 / 4.0, 1.0 - smallWidth});
        for (const std::uint32_t x : {0u, 10u, 31u})
            for (const std::uint32_t y : {0u, 23u, 47u}) ExpectPixel(output, x, y, left, 2.0 / 255, "small target");
        // Right half: the full-size target kept the straight input, made premultiplied again.
        for (const std::uint32_t x : {32u, 40u, 63u})
            for (const std::uint32_t y : {0u, 23u, 47u})
                ExpectPixel(output, x, y, Texel(picture, x, y), 3.0 / 255, "full-size target");
    }
    ExpectCleanState("Pass Probe.fs");
    input.Release();
    target.Release();
}

TEST_F(IsfPluginGL, PersistentTargetAndClockAcrossFrames) {
    PluginInstance& instance = Instance("Feedback Probe.fs");
    const Rgba8Image picture = zelto::test::MakeIsfPicture(kWidth, kHeight, 0);
    InputTexture input = InputTexture::Create(picture);
    // A float framebuffer, so the small values are read back as they were written.
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight, PixelFormat::kRgba16F);
    struct Frame {
        double hostTime;
        double time, timeDelta;
        int frameIndex, sums;
    } frames[] = {{5.0, 0.0, 0.0, 0, 1}, {5.5, 0.5, 0.5, 1, 2}, {6.25, 1.25, 0.75, 2, 3}};
    for (const Frame& f : frames) {
        ASSERT_EQ(instance.RenderFrame(HostClock{f.hostTime}, target, input.Info()), kSuccess);
        const RgbaFloatImage output = target.ReadRgbaFloat();
        const double sum = 0.125 * f.sums / 4.0;
        // Half-float output: about 3 significant decimal digits.
        ExpectPixel(output, 3, 9, {sum, f.time / 10.0, f.timeDelta, 1.0}, 2e-3, "left");
        ExpectPixel(output, 60, 40, {sum, f.time / 10.0, f.frameIndex / 10.0, 1.0}, 2e-3, "right");
    }
    // A new size starts the persistent target again from transparent black.
    const ffgl::Viewport smaller{0, 0, kWidth / 2, kHeight / 2};
    ASSERT_EQ(instance.RenderFrame(HostClock{6.5}, target, input.Info(), &smaller), kSuccess);
    const RgbaFloatImage output = target.ReadRgbaFloat();
    ExpectPixel(output, 3, 9, {0.125 / 4.0, 0.15, 0.25, 1.0}, 2e-3, "after the resize");
    ExpectCleanState("Feedback Probe.fs");
    input.Release();
    target.Release();
}

// ------------------------------------------------------------------------------ .vs and IMPORTED

TEST_F(IsfPluginGL, VertexShaderAndImportedImage) {
    const Rgba8Image picture = zelto::test::MakeIsfPicture(kWidth, kHeight, 0);
    InputTexture input = InputTexture::Create(picture);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);

    // The vertex stage's varying, interpolated to the pixel centre: shifted = coord * 0.5 + (shift, 0).
    PluginInstance& shift = Instance("Shift Probe.fs");
    shift.SetParameter("shift", 0.125f);
    ASSERT_EQ(shift.RenderFrame(HostClock{}, target, input.Info()), kSuccess);
    Rgba8Image output = target.ReadRgba8();
    for (const auto& probe : kProbes) {
        const Rgba expected = {(probe[0] + 0.5) / kWidth * 0.5 + 0.125, (probe[1] + 0.5) / kHeight * 0.5, 0.5, 1.0};
        ExpectPixel(output, probe[0], probe[1], expected, 1.0 / 255, "vertex shader");
    }
    ExpectCleanState("Shift Probe.fs");

    // corners.png, rows from the top: red, green / blue, white at alpha 128 (straight).
    PluginInstance& stamp = Instance("Stamp Probe.fs");
    ASSERT_EQ(stamp.RenderFrame(HostClock{}, target, input.Info()), kSuccess);
    output = target.ReadRgba8();
    const double half = 128.0 / 255;
    for (const auto& probe : kProbes) {
        const Rgba expected = probe[0] < kWidth / 2 ? Rgba{1.0, 0.0, 0.0, 1.0} : Rgba{half, half, half, half};
        ExpectPixel(output, probe[0], probe[1], expected, 1.0 / 255, "imported picture");
    }
    ExpectCleanState("Stamp Probe.fs");
    input.Release();
    target.Release();
}

// ------------------------------------------------------------------------------ transition

TEST_F(IsfPluginGL, TransitionIsAMixerOfTwoInputs) {
    PluginLibrary& library = Library("Fade Probe.fs");
    EXPECT_EQ(library.Info()->pluginType, static_cast<std::uint32_t>(ffgl::kMixer));
    EXPECT_EQ(library.Capability(ffgl::kCapMinimumInputFrames), 2u);
    EXPECT_EQ(library.Capability(ffgl::kCapMaximumInputFrames), 2u);
    EXPECT_EQ(library.ParameterNames().front(), "progress");
    PluginInstance& instance = Instance("Fade Probe.fs");
    EXPECT_EQ(instance.InputStatus(1), 1u);
    EXPECT_EQ(instance.InputStatus(2), ffgl::kFailure);

    const Rgba8Image start = zelto::test::MakeIsfPicture(kWidth, kHeight, 0);
    const Rgba8Image end = zelto::test::MakeIsfPicture(kWidth, kHeight, 1);
    InputTexture startTexture = InputTexture::Create(start);
    InputTexture endTexture = InputTexture::Create(end);
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);
    ffgl::TextureInfo* inputs[2] = {startTexture.Info(), endTexture.Info()};
    for (const float progress : {0.f, 0.3f, 1.f}) {
        instance.SetParameter("progress", progress);
        instance.SetTime(0.0);
        target.Bind();
        ASSERT_EQ(instance.ProcessFrame(inputs, 2, target.Framebuffer()), kSuccess);
        const Rgba8Image output = target.ReadRgba8();
        for (const auto& probe : kProbes) {
            const Rgba a = Straight(Texel(start, probe[0], probe[1]));
            const Rgba b = Straight(Texel(end, probe[0], probe[1]));
            Rgba mixed{};
            for (std::size_t k = 0; k < 4; ++k) mixed[k] = a[k] + (b[k] - a[k]) * progress;
            ExpectPixel(output, probe[0], probe[1], Premultiplied(mixed), 3.0 / 255, "progress " + std::to_string(progress));
        }
    }
    ExpectCleanState("Fade Probe.fs");
    startTexture.Release();
    endTexture.Release();
    target.Release();
}

// ------------------------------------------------------------------------------ generator

TEST_F(IsfPluginGL, GeneratorIsASourceAndAnEventLastsOneFrame) {
    PluginLibrary& library = Library("Ramp Probe.fs");
    EXPECT_EQ(library.Info()->pluginType, static_cast<std::uint32_t>(ffgl::kSource));
    EXPECT_EQ(library.Capability(ffgl::kCapMinimumInputFrames), 0u);
    EXPECT_EQ(library.Capability(ffgl::kCapMaximumInputFrames), 0u);
    EXPECT_EQ(library.ParameterType(1), static_cast<ffgl::Value>(ffgl::kTypeEvent));
    PluginInstance& instance = Instance("Ramp Probe.fs");
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight);

    auto render = [&](double time) {
        instance.SetTime(time);
        target.Bind();
        EXPECT_EQ(instance.ProcessFrame(nullptr, 0, target.Framebuffer()), kSuccess);
        return target.ReadRgba8();
    };
    auto expectRamp = [&](const Rgba8Image& output, double time, const std::string& what) {
        for (const auto& probe : kProbes) {
            const Rgba straight = {(probe[0] + 0.5) / kWidth, (probe[1] + 0.5) / kHeight, std::fmod(time, 1.0), 0.5};
            ExpectPixel(output, probe[0], probe[1], Premultiplied(straight), 2.0 / 255, what);
        }
    };
    expectRamp(render(10.0), 0.0, "first frame");
    expectRamp(render(10.25), 0.25, "a quarter second later");
    instance.SetParameter("flash", 1.f);
    ExpectPixel(render(10.5), 20, 20, {1.0, 1.0, 1.0, 1.0}, 1.0 / 255, "the frame after the press");
    expectRamp(render(10.75), 0.75, "the next frame, the event still held");
    instance.SetParameter("flash", 0.f);
    ExpectCleanState("Ramp Probe.fs");
    target.Release();
}

// ------------------------------------------------------------------------------ audioFFT buffers

// The red channel's reference: the bins sampled linearly at the pixel's x, clamped half a bin
// inside the ends as every ISF image is.
double SampledBins(const std::vector<float>& bins, std::uint32_t x) {
    const double count = static_cast<double>(bins.size());
    const double at = std::clamp((x + 0.5) / kWidth * count - 0.5, 0.0, count - 1.0);
    const auto low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, bins.size() - 1);
    const double weight = at - static_cast<double>(low);
    return bins[low] * (1.0 - weight) + bins[high] * weight;
}

TEST_F(IsfPluginGL, AudioFftInputsAreFftBuffersTheHostFillsBinByBin) {
    PluginLibrary& library = Library("FFT Probe.fs");
    PluginInstance& instance = Instance("FFT Probe.fs");
    void* handle = instance.Handle();
    const std::pair<const char*, std::uint32_t> buffers[] = {{"spectrum", 8}, {"wide", 256}};  // MAX 8; no MAX
    for (std::uint32_t index = 0; index < 2; ++index) {
        const auto& [name, bins] = buffers[index];
        EXPECT_EQ(library.ParameterName(index), std::optional<std::string>(name));
        EXPECT_EQ(library.ParameterType(index), static_cast<ffgl::Value>(ffgl::kTypeBuffer)) << name;
        EXPECT_EQ(library.ParameterUsage(index), static_cast<ffgl::Value>(ffgl::kUsageFFT)) << name;
        EXPECT_EQ(library.ElementCount(index), bins) << name;
        EXPECT_EQ(library.ElementCount(index, handle), bins) << name;
        EXPECT_EQ(library.ElementName(index, 0), std::nullopt) << name;  // bins have no names
        EXPECT_FLOAT_EQ(library.ElementValue(index, bins - 1, handle), 0.f) << name;
    }
    const std::uint32_t inertia = *library.FindParameter("Inertia");
    EXPECT_EQ(library.ParameterUsage(inertia), static_cast<ffgl::Value>(ffgl::kUsageStandard));
    EXPECT_EQ(library.ParameterUsage(library.ParameterCount()), ffgl::kFailure);

    // Only bins within a buffer's count take values; a buffer has no value of its own.
    struct Refused {
        const char* what;
        std::uint32_t index, element;
        float value;
    } refused[] = {{"the bin after the last", 0, 8, 0.5f},
                   {"the largest bin index", 0, 0xFFFFFFFFu, 0.5f},
                   {"a bin past the first buffer's count, within the second's", 0, 200, 0.5f},
                   {"a value that is not a number", 0, 0, std::nanf("")},
                   {"a ranged parameter", inertia, 0, 0.5f},
                   {"a parameter past the table", library.ParameterCount(), 0, 0.5f}};
    for (const Refused& r : refused)
        EXPECT_EQ(instance.SetElementValue(r.index, r.element, r.value), ffgl::kFailure) << r.what;
    EXPECT_EQ(instance.SetParameter(0u, 0.5f), ffgl::kFailure);
    EXPECT_FLOAT_EQ(library.ElementValue(0, 0, handle), 0.f);

    // A float target holds the sampled values as the shader wrote them (alpha 1).
    HostFramebuffer target = HostFramebuffer::Create(kWidth, kHeight, PixelFormat::kRgba32F);
    std::vector<float> bins = {0.1f, 0.9f, 0.3f, 0.6f, 0.f, 1.f, 0.45f, 0.2f};
    auto expectBins = [&](const std::string& what) {
        target.Bind();
        ASSERT_EQ(instance.ProcessFrame(nullptr, 0, target.Framebuffer()), kSuccess) << what;
        const RgbaFloatImage output = target.ReadRgbaFloat();
        for (const std::uint32_t x : {0u, 3u, 4u, 11u, 20u, 36u, 59u, 63u}) {
            // Blue: 8 bins / 16 + 1 row / 4. Alpha: 256 bins / 256. The pixels sample at whole
            // sixteenths of a bin, which even 8-bit filter weights hold exactly; the rest is
            // float rounding through the framework's half-float targets.
            ExpectPixel(output, x, 10, {SampledBins(bins, x), bins[2], 0.75, 1.0}, 2e-3, what);
        }
    };
    ASSERT_EQ(instance.SetBufferValues(0, bins), kSuccess);
    expectBins("the bins as set");
    EXPECT_FLOAT_EQ(library.ElementValue(0, 5, handle), 1.f);
    bins[2] = 0.8f;
    bins[5] = 0.25f;
    ASSERT_EQ(instance.SetElementValue(0, 2, bins[2]), kSuccess);
    ASSERT_EQ(instance.SetElementValue(0, 5, bins[5]), kSuccess);
    expectBins("two bins changed in a later frame");
    // A frame in which no bin changed creates no GL object.
    const zelto::host::GlObjectCount before = zelto::host::CountGlObjects();
    expectBins("a steady frame");
    EXPECT_EQ(zelto::host::CountGlObjects(), before) << zelto::host::CountGlObjects().ToString();
    ExpectCleanState("FFT Probe.fs");
    target.Release();
}

// ------------------------------------------------------------------------------ damaged payloads

std::vector<std::string>& LoggedMessages() {
    static std::vector<std::string> messages;
    return messages;
}
void CaptureLog(const char* message) { LoggedMessages().push_back(message != nullptr ? message : ""); }

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(IsfPluginGL, ADamagedOrMissingPayloadIsLoggedAndRefused) {
    // A file of its own: the filter test may hold "Tint Probe.fs"'s plugin loaded, and Windows
    // refuses to replace a loaded module.
    const std::filesystem::path good = zelto::test::MakeIsfPlugin("Tint Probe.fs", "intact_payload");
    ASSERT_FALSE(good.empty());
    std::string damaged = ReadAll(good);
    damaged[damaged.size() - 200] ^= 0x5A;  // inside the payload body: its checksum fails
    const std::filesystem::path folder = good.parent_path();
    // An intact payload whose picture does not decode: the plugin lists and answers its
    // parameters (the picture is decoded for instances only), and refuses to instantiate.
    const std::filesystem::path badPicture = folder / (std::string("bad_picture") + zelto::test::kIsfPluginExtension);
    zelto::isf::Error error;
    std::optional<zelto::isf::ShaderBundle> stamp =
        zelto::isf::ReadShaderFiles(zelto::test::IsfTestShader("Stamp Probe.fs"), error);
    ASSERT_TRUE(stamp.has_value()) << error.OneLine();
    stamp->images.at(0).bytes = "not a picture";
    ASSERT_TRUE(zelto::isf::WritePluginWithPayload(ZELTO_ISF_HOST_PATH, {"Stamp Probe", "STMP", *stamp}, badPicture, error))
        << error.OneLine();
    struct Case {
        std::string fileName;  // the log names the module file
        std::string bytes;     // empty: the file is written already
        std::string listedAs;
        ffgl::Value initialised;
        std::string reason;
    } cases[] = {
        {std::string("damaged_payload") + zelto::test::kIsfPluginExtension, damaged, "Zelto ISF Host", ffgl::kFailure,
         "checksum mismatch"},
        {std::string("no_payload") + zelto::test::kIsfPluginExtension, ReadAll(ZELTO_ISF_HOST_PATH), "Zelto ISF Host",
         ffgl::kFailure, "no ISF payload"},
        {badPicture.filename().string(), "", "Stamp Probe", kSuccess, "\"corners.png\" cannot be read"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = folder / c.fileName;
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        LoggedMessages().clear();
        std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(path.string());
        library->SetLogCallback(&CaptureLog);
        ASSERT_TRUE(library->Info().has_value()) << c.fileName;
        EXPECT_EQ(library->Info()->name, c.listedAs) << c.fileName;
        EXPECT_EQ(library->Initialise(), c.initialised) << c.fileName;
        EXPECT_FALSE(PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight}).has_value()) << c.fileName;
        EXPECT_FALSE(PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight}).has_value()) << c.fileName;
        ASSERT_EQ(LoggedMessages().size(), 1u) << c.fileName;
        EXPECT_NE(LoggedMessages()[0].find(c.fileName), std::string::npos) << LoggedMessages()[0];
        EXPECT_NE(LoggedMessages()[0].find(c.reason), std::string::npos) << LoggedMessages()[0];
        library->Deinitialise();
    }
}

// A shader the GPU's driver refuses (made into a plugin without zelto_isf's check): the host's
// log gets the driver's reason at the author's file, line and names, and no instance is made.
TEST_F(IsfPluginGL, ADriversRefusalReachesTheHostsLogInTheAuthorsTerms) {
    const std::filesystem::path path = zelto::test::MakeIsfPlugin("Undeclared Name.fs");
    ASSERT_FALSE(path.empty());
    LoggedMessages().clear();
    std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(path.string());
    library->SetLogCallback(&CaptureLog);
    EXPECT_EQ(library->Initialise(), kSuccess);
    EXPECT_FALSE(PluginInstance::Instantiate(*library, {0, 0, kWidth, kHeight}).has_value());
    ASSERT_FALSE(LoggedMessages().empty());
    const std::string& message = LoggedMessages()[0];
    EXPECT_EQ(message.rfind("Zelto ISF: Undeclared Name.fs", 0), 0u) << message;
    EXPECT_NE(message.find("Undeclared Name.fs:9"), std::string::npos) << message;
    EXPECT_NE(message.find("brightnessThatDoesNotExist"), std::string::npos) << message;
    EXPECT_EQ(message.find(zelto::isf::kRenamedPrefix), std::string::npos) << message;
    library->Deinitialise();
}

TEST_F(IsfPluginGL, LoadingTheModuleReadsNoPayloadUntilTheFirstRequest) {
    // Loaded as one shader's plugin, its file replaced by another's before the first request:
    // the plugin is the replacement, so the load itself read nothing.
    const std::string stem = "read_at_first_request";
    const std::filesystem::path path = zelto::test::MakeIsfPlugin("Tint Probe.fs", stem);
    ASSERT_FALSE(path.empty());
    std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(path.string());
    std::filesystem::path moved = path;
    moved += ".loaded";
    std::error_code code;
    std::filesystem::rename(path, moved, code);  // the loaded module keeps what it mapped
    if (code) GTEST_SKIP() << "this system does not rename a loaded module: " << code.message();
    ASSERT_EQ(zelto::test::MakeIsfPlugin("Ramp Probe.fs", stem), path);
    const auto info = library->Info();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->name, "Ramp Probe");
    EXPECT_EQ(info->pluginType, static_cast<std::uint32_t>(ffgl::kSource));
    EXPECT_EQ(library->ParameterNames().front(), "speed");
    library->Deinitialise();
    library.reset();
    std::filesystem::remove(moved, code);
}

}  // namespace
