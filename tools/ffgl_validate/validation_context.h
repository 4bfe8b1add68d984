// What every test of a group's child process works with: the loaded plugin on the child's GL
// context, the facts read from its boundary once, a seeded random generator, the host side of
// a frame (Stage), and the result of the running test. The helpers check every answer and
// the GL state handed back, and record the first offending call.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/gl_object_count.h"
#include "host/host_framebuffer.h"
#include "host/image.h"
#include "host/input_texture.h"
#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tools/ffgl_validate/options.h"
#include "tools/ffgl_validate/test_result.h"

namespace ffgl_validate {

class EventWriter;

struct ParameterFacts {
    std::uint32_t index = 0;
    std::string name;
    std::uint32_t type = 0;
    bool text = false;  // text and file parameters take a char*
    float defaultValue = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    std::vector<float> elementValues;  // option parameters
};

struct PluginFacts {
    zelto::host::PluginIdentity identity;
    std::uint32_t minimumInputs = 1;
    std::uint32_t maximumInputs = 1;
    std::vector<ParameterFacts> parameters;  // empty when the table is inconsistent
};

// The host side of frames at one size: an input picture (possibly inside a larger texture)
// and the host framebuffer.
struct Stage {
    static Stage Create(RenderSize size, zelto::host::PixelFormat format = zelto::host::PixelFormat::kRgba8,
                        const zelto::host::InputTexture::Layout& layout = {});
    void Release();

    RenderSize size;
    zelto::host::InputTexture input;
    zelto::host::HostFramebuffer target;
};

// A premultiplied test picture: colour gradients, a soft-edged disc and a transparent corner.
zelto::host::Rgba8Image MakeTestPicture(std::uint32_t width, std::uint32_t height);

// Texts for the messages.
std::string CodeText(std::uint32_t code);  // "code 17 (process frame)"
std::string Hex(std::uint64_t value);      // "0xFFFFFFFF"
std::string Formatted(double value);       // "%g": "1e+07", "nan"
std::string Milliseconds(double seconds);  // "12.3 ms"
std::string Percent(double share);         // 0.125: "12.5%"

class ValidationContext {
public:
    ValidationContext(const Options& options, zelto::host::PluginLibrary& library, EventWriter& events);

    const Options& Settings() const { return options_; }
    zelto::host::PluginLibrary& Library() { return library_; }
    const PluginFacts& Facts();
    std::mt19937& Rng() { return rng_; }
    // A count that grows with strictness, linearly from atOne at 1 to atFive at 5 and on to
    // atTen at 10: strictness 5, the default, stays quick enough for CI on a software rasteriser.
    int Scaled(int atOne, int atFive, int atTen) const;

    void BeginTest(const std::string& group, const std::string& name);
    TestResult TakeResult();

    // The first failure is the result; later ones are counted. A warning never hides a failure.
    void Fail(const std::string& message, const std::string& call = "");
    void Warn(const std::string& message, const std::string& call = "");
    void Note(const std::string& text);  // what a test measured, shown even when it passes
    bool Failed() const { return result_.status == Status::kFail; }

    std::string LastCall() const { return lastCall_; }

    // Host requests with their answers and the GL state checked; `what` names the moment in
    // the messages ("1x1 frame 2").
    std::optional<zelto::host::PluginInstance> Instantiate(RenderSize size, const std::string& what);
    void Release(zelto::host::PluginInstance& instance, const std::string& what);
    bool Frame(zelto::host::PluginInstance& instance, Stage& stage, const std::string& what,
               const ffgl::Viewport* viewport = nullptr);  // at the next host time
    bool FrameAt(zelto::host::PluginInstance& instance, Stage& stage, const zelto::host::HostClock& clock,
                 const std::string& what, const ffgl::Viewport* viewport = nullptr);
    bool CheckState(const std::string& what);  // the violations recorded since the last check
    double NextHostTime();                     // seconds, 1/60 further at every call

    // Parameter values.
    ffgl::Value SetValue(zelto::host::PluginInstance& instance, const ParameterFacts& parameter, float value);

private:
    void OnCall(std::uint32_t code, ffgl::Value input, void* instance);
    void Record(Status status, const std::string& message, const std::string& call);

    const Options& options_;
    zelto::host::PluginLibrary& library_;
    EventWriter& events_;
    std::optional<PluginFacts> facts_;
    std::mt19937 rng_;
    TestResult result_;
    int extraFailures_ = 0;
    std::string lastCall_;
    double hostTime_ = 0.0;
};

// Live GL objects among the names a plugin is likely to use, found with glIs*.
zelto::host::GlObjectCount CountObjects();
int TotalObjects(const zelto::host::GlObjectCount& count);
// "textures +3, programs +1": the kinds that grew from `before` to `after`; empty when none did.
std::string GrowthText(const zelto::host::GlObjectCount& before, const zelto::host::GlObjectCount& after);

// Output checks.
// "3 NaN or Inf values, the first at (12, 7)"; nullopt when every value is finite.
std::optional<std::string> NonFiniteValues(const zelto::host::RgbaFloatImage& image);
// The share of pixels (0..1) where some channel differs by more than `threshold`, leaving out
// `border` pixels along each edge.
double DifferingShare(const zelto::host::Rgba8Image& a, const zelto::host::Rgba8Image& b, int threshold,
                      std::uint32_t border);

}  // namespace ffgl_validate
