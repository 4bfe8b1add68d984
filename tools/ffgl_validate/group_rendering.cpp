// Rendering: frames at 1x1, odd sizes, 1280x720 and 3840x2160; an input picture inside a
// larger texture; an offset viewport; a frame with fewer inputs than the plugin's minimum; its
// minimum and maximum number of inputs; the GL state handed back; no NaN or Inf in a float
// host framebuffer; the same frame twice giving the same pixels (a warning only: a plugin may
// animate by the wall clock). Every test feeds the plugin's minimum number of inputs: none to
// a source, two to a mixer.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PixelFormat;
using zelto::host::PluginInstance;
using zelto::host::Rgba8Image;

// Size used by the tests that read back and compare pixels: 160x90 is 14,400 pixels per readback.
constexpr RenderSize kCompareSize{160, 90};
// A colour no plugin is likely to draw by chance, premultiplied (alpha 1).
constexpr float kSentinel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
// 8-bit outputs of one picture through two texture layouts differ by filtering rounding; 12 of
// 255 leaves room for that and still sees a picture drawn at the wrong scale.
constexpr int kPixelThreshold = 12;
constexpr std::uint32_t kBorder = 2;  // edge pixels, where linear filtering may read the padding

// Compares each of the four 8-bit channels with the sentinel scaled to 0..255 and rounded,
// allowing one step either way: 0.25*255 = 63.75 rounds to 64, so 63, 64 and 65 all count as
// untouched.
bool IsSentinel(const std::uint8_t* pixel) {
    for (int c = 0; c < 4; ++c) {
        if (std::abs(int{pixel[c]} - static_cast<int>(std::lround(kSentinel[c] * 255.0f))) > 1) return false;
    }
    return true;
}

// Collects the fixed sizes the settings allow and appends the main size if it is not among them.
// Each size then runs as a numbered step: one stage and one instance, a few frames, then both are
// released.
void Sizes(ValidationContext& context) {
    std::vector<RenderSize> sizes;
    for (const RenderSize size : {RenderSize{1, 1}, RenderSize{7, 3}, RenderSize{33, 17}, RenderSize{641, 359},
                                  RenderSize{1280, 720}, RenderSize{3840, 2160}}) {
        if (context.Settings().Allows(size)) sizes.push_back(size);
    }
    const RenderSize main = context.Settings().size;
    // Sizes are compared by width and height, so a main size of 1280x720 is not run twice.
    if (std::none_of(sizes.begin(), sizes.end(), [&](RenderSize s) { return s.width == main.width && s.height == main.height; })) {
        sizes.push_back(main);
    }
    for (std::size_t step = 0; step < sizes.size(); ++step) {
        const RenderSize size = sizes[step];
        // A step that Step refuses is skipped before any stage or instance is made, and its index
        // still matches the size's place in the list.
        if (!context.Step(static_cast<int>(step), "frames at " + SizeText(size))) continue;
        // A 4K frame takes seconds on a software rasteriser.
        const bool huge = std::uint64_t{size.width} * size.height > 4000000;
        // Huge sizes pass 2 instead of 3 as Scaled's last argument.
        const int frames = huge ? context.Scaled(1, 1, 2) : context.Scaled(1, 1, 3);
        Stage stage = context.MakeStage(size);
        // Instantiate may give nothing; the stage is still released after the if.
        auto instance = context.Instantiate(size, SizeText(size));
        if (instance) {
            for (int frame = 0; frame < frames; ++frame) {
                context.Frame(*instance, stage, SizeText(size) + " frame " + std::to_string(frame + 1));
            }
            context.Release(*instance, SizeText(size));
        }
        stage.Release();
    }
    context.Note(std::to_string(sizes.size()) + " sizes");
}

void LargerInput(ValidationContext& context) {
    // Feeds at least one input whenever the plugin accepts any, as max(FedInputs, min(1,
    // MostInputs)). A source with minimum 0 and maximum 2 gets 1; one whose maximum is 0 gets 0
    // and the test ends.
    const std::uint32_t inputs = std::max(context.FedInputs(), std::min(1u, context.MostInputs()));
    if (inputs == 0) return context.Note("takes no input: nothing to check");
    Stage exact = Stage::Create(kCompareSize, inputs);
    InputTexture::Layout layout;
    // The texture is 197x119 around the 160x90 picture, and its padding is filled with magenta, so
    // sampling outside Width x Height pulls that colour into the output.
    layout.hardwareWidth = kCompareSize.width + 37;
    layout.hardwareHeight = kCompareSize.height + 29;
    const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    std::copy(std::begin(magenta), std::end(magenta), layout.padding);
    Stage padded = Stage::Create(kCompareSize, inputs, PixelFormat::kRgba8, layout);
    auto instance = context.Instantiate(kCompareSize, "larger input");
    if (instance) {
        // Warm-up: temporal passes settle on the still picture first.
        for (int frame = 0; frame < 2; ++frame) context.Frame(*instance, exact, "warm-up frame " + std::to_string(frame + 1));
        // One instance renders exact, padded, then exact again. The two exact frames measure how
        // much the output changes on its own, and that sets the tolerance for the padded
        // comparison.
        context.Frame(*instance, exact, "exact texture");
        const Rgba8Image before = exact.target.ReadRgba8();
        context.Frame(*instance, padded, "texture larger than the picture");
        const Rgba8Image inLarger = padded.target.ReadRgba8();
        context.Frame(*instance, exact, "exact texture again");
        const Rgba8Image after = exact.target.ReadRgba8();
        // Both shares ignore channel differences up to 12 and the kBorder edge pixels.
        const double noise = DifferingShare(before, after, kPixelThreshold, kBorder);
        const double difference = DifferingShare(before, inLarger, kPixelThreshold, kBorder);
        // When over 20% of pixels change between two exact frames, the comparison cannot decide,
        // so it only warns.
        if (noise > 0.2) {
            context.Warn("inconclusive: the output changes by itself between frames (" + Percent(noise) + " of pixels)");
        } else if (difference > 2.0 * noise + 0.02) {
            context.Fail("with the picture inside a larger texture (" + std::to_string(layout.hardwareWidth) + "x" +
                             std::to_string(layout.hardwareHeight) + ") " + Percent(difference) +
                             " of the output differs: the plugin reads outside Width x Height (scale by Width / HardwareWidth)",
                         CodeText(ffgl::kProcessOpenGL) + ", texture larger than the picture");
        }
        context.Note(Percent(difference) + " of pixels differ (between frames: " + Percent(noise) + ")");
        context.Release(*instance, "larger input");
    }
    exact.Release();
    padded.Release();
}

void OffsetViewport(ValidationContext& context) {
    const RenderSize targetSize{200, 120};
    // The viewport ends at x 147 and y 93, so it touches no edge of the 200x120 framebuffer.
    // Inputs are sized to the viewport.
    const ffgl::Viewport viewport{37, 23, 110, 70};
    Stage stage = Stage::CreateInputs({viewport.width, viewport.height}, context.FedInputs());
    // The target covers the whole framebuffer and is filled with the sentinel, so any pixel
    // outside the viewport that changes shows as drawn.
    stage.target = HostFramebuffer::Create(targetSize.width, targetSize.height);
    stage.target.Clear(kSentinel[0], kSentinel[1], kSentinel[2], kSentinel[3]);
    auto instance = context.Instantiate(stage.size, "viewport (37, 23) 110x70");
    if (instance) {
        for (int frame = 0; frame < 2; ++frame) {
            context.Frame(*instance, stage, "viewport (37, 23) 110x70, frame " + std::to_string(frame + 1), &viewport);
        }
        const Rgba8Image output = stage.target.ReadRgba8();
        std::size_t outside = 0, insideDrawn = 0;
        std::string first;
        for (std::uint32_t y = 0; y < output.height; ++y) {
            for (std::uint32_t x = 0; x < output.width; ++x) {
                const bool inside = x >= viewport.x && x < viewport.x + viewport.width && y >= viewport.y &&
                                    y < viewport.y + viewport.height;
                const bool untouched = IsSentinel(output.At(x, y));
                if (inside && !untouched) ++insideDrawn;
                // outside++ == 0 holds only for the first stray pixel, so first keeps the earliest
                // one in row order.
                if (!inside && !untouched && outside++ == 0) {
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
        // Drawing outside the viewport fails; an untouched viewport only warns.
        if (outside > 0) {
            context.Fail(std::to_string(outside) + " pixels outside the host viewport (37, 23) 110x70 were drawn, the first at " +
                             first + ": the plugin ignores the host viewport",
                         CodeText(ffgl::kProcessOpenGL) + ", viewport (37, 23) 110x70 in a 200x120 framebuffer");
        } else if (insideDrawn == 0) {
            context.Warn("nothing was drawn inside the offset viewport",
                         CodeText(ffgl::kProcessOpenGL) + ", viewport (37, 23) 110x70");
        }
        context.Release(*instance, "offset viewport");
    }
    stage.Release();
}

// Fewer inputs than the plugin's minimum: none, and the last one null.
void NoInput(ValidationContext& context) {
    // FedInputs is the minimum the other tests feed; a plugin whose minimum is 0 has no smaller
    // count to try.
    const std::uint32_t minimum = context.FedInputs();
    if (minimum == 0) return context.Note("takes no input: nothing to check");
    Stage stage = context.MakeStage(kCompareSize);
    auto instance = context.Instantiate(kCompareSize, "no input");
    if (!instance) return stage.Release();
    // Cleared to the sentinel so that any drawing by a refused frame shows up in the pixel scan.
    stage.target.Clear(kSentinel[0], kSentinel[1], kSentinel[2], kSentinel[3]);
    // A copy of the stage's input pointers with the last one null: with minimum 2, the plugin gets
    // one real input and one null.
    std::vector<ffgl::TextureInfo*> lastNull = stage.infos;
    lastNull.back() = nullptr;
    const std::string nullText = minimum == 1 ? "one null input" : std::to_string(minimum) + " inputs, the last null";
    const struct {
        ffgl::TextureInfo* const* inputs;
        std::uint32_t count;
        std::string what;
    } cases[] = {{nullptr, 0, "zero inputs"}, {lastNull.data(), minimum, nullText}};
    for (const auto& entry : cases) {
        stage.target.Bind();
        // Called directly rather than through Frame, so the raw answer can be compared with
        // kFailure, and the GL state is checked right after.
        const ffgl::Value answer = instance->ProcessFrame(entry.inputs, entry.count, stage.target.Framebuffer());
        context.CheckState(entry.what);
        // Any answer other than kFailure fails the test.
        if (answer != ffgl::kFailure) {
            context.Fail("a frame with " + entry.what + " answered success (expected failure)",
                         CodeText(ffgl::kProcessOpenGL) + ", " + entry.what);
        }
        const Rgba8Image output = stage.target.ReadRgba8();
        // Scans 4 bytes per pixel and stops at the first pixel that is not the sentinel, so each
        // case reports drawing at most once.
        for (std::uint32_t i = 0; i < output.width * output.height; ++i) {
            if (!IsSentinel(output.pixels.data() + i * 4)) {
                context.Fail("a frame with " + entry.what + " drew into the host framebuffer",
                             CodeText(ffgl::kProcessOpenGL) + ", " + entry.what);
                break;
            }
        }
    }
    // An ordinary frame afterwards, on the same instance that refused the frames without input.
    context.Frame(*instance, stage, "a frame with input after the frames without");
    context.Release(*instance, "no input");
    stage.Release();
}

// The other tests feed the minimum; a plugin that takes more is fed its maximum here too, in
// turns with the minimum on one instance.
void InputCounts(ValidationContext& context) {
    // When the minimum equals the maximum, the other tests already cover the only count.
    const std::uint32_t fewest = context.FedInputs(), most = context.MostInputs();
    if (fewest == most) return context.Note("minimum and maximum inputs both " + std::to_string(fewest));
    // Both stages have float targets, so each frame's output can be scanned for NaN and Inf.
    Stage stages[2] = {Stage::Create(kCompareSize, fewest, PixelFormat::kRgba32F),
                       Stage::Create(kCompareSize, most, PixelFormat::kRgba32F)};
    auto instance = context.Instantiate(kCompareSize, "input counts");
    if (instance) {
        // Alternates minimum, maximum, minimum, maximum on one instance, so the input count
        // changes in both directions; the first non-finite output ends the loop.
        for (const int turn : {0, 1, 0, 1}) {
            const std::string what = std::to_string(stages[turn].InputCount()) + " inputs";
            context.Frame(*instance, stages[turn], what);
            if (const auto bad = NonFiniteValues(stages[turn].target.ReadRgbaFloat())) {
                context.Fail("the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + what);
                break;
            }
        }
        context.Release(*instance, "input counts");
    }
    for (Stage& stage : stages) stage.Release();
    context.Note("fed " + std::to_string(fewest) + " and " + std::to_string(most) + " inputs");
}

void GlState(ValidationContext& context) {
    context.Library().SetStateChecking(true, true);
    const RenderSize size = context.Settings().size;
    Stage stage = context.MakeStage(size);
    auto instance = context.Instantiate(size, "GL state check");
    if (instance) {
        for (int frame = 0; frame < 3; ++frame) context.Frame(*instance, stage, "frame " + std::to_string(frame + 1));
        // Half size plus one: 1280x720 gives 641x361, and a 1x1 main size still gives 1x1, never
        // zero.
        const ffgl::Viewport half{0, 0, size.width / 2 + 1, size.height / 2 + 1};
        // A failed resize is reported, but the state check and the frame at the new viewport still
        // run.
        if (instance->Resize(half) != ffgl::kSuccess) context.Fail("resize answered failure", CodeText(ffgl::kResize));
        context.CheckState("resize to half size");
        context.Frame(*instance, stage, "frame at half size", &half);
        context.Release(*instance, "GL state check");
    }
    stage.Release();
}

void NanInf(ValidationContext& context) {
    Stage stage = context.MakeStage(kCompareSize, PixelFormat::kRgba32F);
    auto instance = context.Instantiate(kCompareSize, "float framebuffer");
    if (instance) {
        // Each frame is read back as floats, and the loop stops at the first NaN or Inf.
        const int frames = context.Scaled(2, 2, 8);
        for (int frame = 0; frame < frames; ++frame) {
            const std::string what = "RGBA32F host framebuffer, frame " + std::to_string(frame + 1);
            context.Frame(*instance, stage, what);
            if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
                context.Fail("the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + what);
                break;
            }
        }
        context.Release(*instance, "float framebuffer");
    }
    stage.Release();
}

void Repeatable(ValidationContext& context) {
    Stage stage = context.MakeStage(kCompareSize);
    auto instance = context.Instantiate(kCompareSize, "repeated frame");
    if (instance) {
        // Every frame gets this same host time, so the two compared frames can differ only through
        // something other than the host clock.
        const HostClock clock = HostClock::At(2.0, 120.0f);
        for (int frame = 0; frame < 2; ++frame) context.FrameAt(*instance, stage, clock, "warm-up frame");
        context.FrameAt(*instance, stage, clock, "first of two equal frames");
        const Rgba8Image first = stage.target.ReadRgba8();
        context.FrameAt(*instance, stage, clock, "second of two equal frames");
        // Threshold 0 and border 0: any change in any channel of any pixel counts.
        const double share = DifferingShare(first, stage.target.ReadRgba8(), 0, 0);
        if (share > 0.0) {
            context.Warn("the same frame rendered twice with the same inputs differs in " + Percent(share) +
                             " of pixels (a plugin animated by the wall clock does this)",
                         CodeText(ffgl::kProcessOpenGL) + ", second of two equal frames");
        }
        context.Release(*instance, "repeated frame");
    }
    stage.Release();
}

}  // namespace

// Lists the tests in running order under their names; none sets beyondHosts or ownProcess, so both
// stay false.
Group RenderingGroup() {
    return Group{"rendering",
                 {{"sizes", Sizes},
                  {"larger-input", LargerInput},
                  {"offset-viewport", OffsetViewport},
                  {"no-input", NoInput},
                  {"input-counts", InputCounts},
                  {"gl-state", GlState},
                  {"nan-inf", NanInf},
                  {"repeatable", Repeatable}}};
}

}  // namespace ffgl_validate
