// The FFGL effect the GStreamer element tests run: one parameter of every kind the element maps
// to a property, a copy of the input, and the values it received written into marker pixels of
// its picture's bottom row (FFGL's first row), so that a test reads back what reached the plugin
// and at which frame:
//   pixel 0: Level / 2, Steps / 10, Enabled
//   pixel 1: Flash, Shape (its element value), Caption's length / 10
//   pixel 2: Spectrum[0], Spectrum[7], Name
//   pixel 3: host time's fraction of a second, bar phase, tempo / 240
//   pixel 4: the instance's viewport width and height (from 18 or 23) / 255
// It checks the GL state it is handed against FFGL's defaults on every frame and counts live
// instances; both counts are exported for the tests.
//   GST_PROBE_REFUSE  "Gst Refuser": logs why and refuses to instantiate
//   GST_PROBE_CRASH   "Gst Crasher": crashes when asked for its parameter count
//   GST_PROBE_HANG    "Gst Hanger": never answers when asked for its parameter count
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <thread>

#include "host/gl_state_check.h"
#include "sdk/ffgl_abi.h"
#include "tests/support/test_plugin_gl.h"

namespace {

// One row per parameter; a row's position in kParameters is the index the host uses for it, and
// the enum below names those positions.
struct ParameterInfo {
    const char* name;
    std::uint32_t type;
    float defaultValue;
    float min;
    float max;
};

// Order must stay in step with the enum that follows. The min and max are what kGetRange answers,
// and the defaults are what kGetParameterDefault answers, except for Caption, which answers text.
// "3D Depth" is only stored and read back; no marker shows it.
constexpr ParameterInfo kParameters[] = {
    {"Level", ffgl::kTypeStandard, 1.0f, 0.0f, 2.0f},
    {"Steps", ffgl::kTypeInteger, 3.0f, 0.0f, 10.0f},
    {"Enabled", ffgl::kTypeBoolean, 1.0f, 0.0f, 1.0f},
    {"Flash", ffgl::kTypeEvent, 0.0f, 0.0f, 1.0f},
    {"Shape", ffgl::kTypeOption, 0.5f, 0.0f, 1.0f},
    {"Caption", ffgl::kTypeText, 0.0f, 0.0f, 1.0f},
    {"Spectrum", ffgl::kTypeBuffer, 0.0f, 0.0f, 1.0f},
    {"Name", ffgl::kTypeStandard, 0.25f, 0.0f, 1.0f},
    {"3D Depth", ffgl::kTypeStandard, 0.5f, 0.0f, 1.0f},
};
// Taken from the table, so a new row also widens Valid, the default loop in Instantiate and the
// size of Instance::values.
constexpr std::uint32_t kParameterCount = sizeof kParameters / sizeof kParameters[0];
// Indices into kParameters and Instance::values, in the same order as the table rows.
enum : std::uint32_t { kLevel, kSteps, kEnabled, kFlash, kShape, kCaption, kSpectrum, kName, kDepth };
// Shape's element names, answered through Element; the matching values are in kShapeValues, so the
// default 0.5 is "Square Box".
constexpr const char* kShapes[] = {"Circle", "Square Box", "Star"};
constexpr float kShapeValues[] = {0.0f, 0.5f, 1.0f};
// Answered for Spectrum on kGetNumElements; only bins 0 and 7 reach a marker.
constexpr std::uint32_t kSpectrumBins = 8;
constexpr const char* kDefaultCaption = "hello";

#if defined(GST_PROBE_REFUSE)
// Chosen by the build define, so each variant registers under its own name; MakeInfo copies all 16
// bytes, which carry the terminator.
constexpr char kName16[16] = "Gst Refuser";
#elif defined(GST_PROBE_CRASH)
constexpr char kName16[16] = "Gst Crasher";
#elif defined(GST_PROBE_HANG)
constexpr char kName16[16] = "Gst Hanger";
#else
constexpr char kName16[16] = "Gst Probe";
#endif

// Value-initialised first, so every field not set here is zero; the unique id is four bytes with
// no terminator.
ffgl::PluginInfo MakeInfo() {
    ffgl::PluginInfo info{};
    info.apiMajor = 2;
    info.apiMinor = 1;
    std::memcpy(info.uniqueId, "GSTP", 4);
    std::memcpy(info.name, kName16, sizeof kName16);
    info.pluginType = ffgl::kEffect;
    return info;
}
// Built once at load; kGetInfo hands out its address, so it must live as long as the library.
const ffgl::PluginInfo kInfo = MakeInfo();
const ffgl::PluginExtendedInfo kExtendedInfo{1, 2, "GStreamer element test plugin", "Test only", 0, nullptr};

// Created by Instantiate; its address is the handle the host passes back. Float parameters sit in
// values, while Caption and the Spectrum bins are held separately.
struct Instance {
    float values[kParameterCount] = {};
    std::string caption = kDefaultCaption;
    float spectrum[kSpectrumBins] = {};
    ffgl::Viewport viewport{0, 0, 0, 0};
    double hostSeconds = 0.0;
    float bpm = 0.0f;
    float barPhase = 0.0f;
    GLuint readFramebuffer = 0;
};

// The live handles. plugMain looks a handle up here before any per-instance request, so an unknown
// or deleted handle gets kFailure and is never dereferenced; its size is the exported live count.
std::set<Instance*> gInstances;
// Goes up once per frame whose incoming GL state had any violation, however many there were.
int gStateViolations = 0;
ffgl::LogFn gLog = nullptr;

// Reads through a null pointer so that the process faults; the volatile pointer forces the read to
// take place.
[[maybe_unused]] ffgl::Value Crash() {
    static const char* volatile nowhere = nullptr;
    return static_cast<ffgl::Value>(*nowhere);
}

// In the refusing build it returns before any allocation or GL call, and logs only when a log
// callback was set.
ffgl::Value Instantiate(const ffgl::Viewport* viewport) {
#if defined(GST_PROBE_REFUSE)
    if (gLog != nullptr) gLog("Gst Refuser: no licence for this machine");
    return ffgl::kFailure;
#endif
    // GLEW must be loaded before the first GL call below.
    if (viewport == nullptr || !zelto::test_plugin::LoadGlewOnce()) return ffgl::kFailure;
    auto* instance = new (std::nothrow) Instance();
    if (instance == nullptr) return ffgl::kFailure;
    // Defaults are copied so that kGetParameter and the markers show them before the host sets
    // anything.
    for (std::uint32_t i = 0; i < kParameterCount; ++i) instance->values[i] = kParameters[i].defaultValue;
    instance->viewport = *viewport;
    glGenFramebuffers(1, &instance->readFramebuffer);
    gInstances.insert(instance);
    return ffgl::FromPointer(instance);
}

// Turns a marker value into a clear-colour channel: NaN or infinity becomes 0, anything else is
// clamped to 0..1. For example, a 25-character caption gives 2.5, which becomes 1.
float Unit(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

// Paints the one pixel at column index of the viewport's bottom row (GL's viewport[1]); this only
// stays one pixel wide while the caller has the scissor test on.
void Marker(const GLint* viewport, int index, float red, float green, float blue) {
    glScissor(viewport[0] + index, viewport[1], 1, 1);
    glClearColor(Unit(red), Unit(green), Unit(blue), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The state check comes first, before any GL call of its own, so it sees exactly what the host
// handed over. The input is then copied and the markers are painted over it.
ffgl::Value ProcessFrame(Instance& instance, const ffgl::ProcessFrame* frame) {
    if (!zelto::host::GlStateCheck().Violations().empty()) ++gStateViolations;
    if (frame == nullptr || frame->inputCount < 1 || frame->inputs == nullptr || frame->inputs[0] == nullptr) {
        return ffgl::kFailure;
    }
    // Markers follow the viewport GL reports; instance.viewport is only reported, in pixel 4.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    zelto::test_plugin::BlitInput(instance.readFramebuffer, *frame->inputs[0], viewport);
    glEnable(GL_SCISSOR_TEST);
    const float* v = instance.values;
    Marker(viewport, 0, v[kLevel] / 2.0f, v[kSteps] / 10.0f, v[kEnabled]);
    Marker(viewport, 1, v[kFlash], v[kShape], static_cast<float>(instance.caption.size()) / 10.0f);
    Marker(viewport, 2, instance.spectrum[0], instance.spectrum[kSpectrumBins - 1], v[kName]);
    // Fraction of the second, for example 3.75 s gives 0.75 and -0.25 s gives 0.75 as well, since
    // floor rounds down.
    const double fraction = instance.hostSeconds - std::floor(instance.hostSeconds);
    // Tempo 120 bpm gives 0.5; from 240 bpm upward the channel is 1.
    Marker(viewport, 3, static_cast<float>(fraction), instance.barPhase, instance.bpm / 240.0f);
    // A width of 128 gives about 0.502; sizes above 255 clamp to 1.
    Marker(viewport, 4, static_cast<float>(instance.viewport.width) / 255.0f,
           static_cast<float>(instance.viewport.height) / 255.0f, 0.0f);
    // Puts the clear colour and the scissor test back to their defaults before returning to the
    // host.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_SCISSOR_TEST);
    return ffgl::kSuccess;
}

// Only Shape has elements here. A failed name request answers 0 (no string), and a failed value
// request answers kFailure.
ffgl::Value Element(const ffgl::ElementReference* reference, bool name) {
    if (reference == nullptr || reference->parameterIndex != kShape || reference->elementIndex >= 3) {
        return name ? 0 : ffgl::kFailure;
    }
    return name ? ffgl::FromPointer(kShapes[reference->elementIndex]) : ffgl::FromFloat(kShapeValues[reference->elementIndex]);
}

bool Valid(ffgl::Value index) { return index < kParameterCount; }

ffgl::Value GlobalRequest(std::uint32_t code, ffgl::Value input) {
    switch (code) {
        case ffgl::kGetInfo: return ffgl::FromPointer(&kInfo);
        case ffgl::kGetExtendedInfo: return ffgl::FromPointer(&kExtendedInfo);
        case ffgl::kInitialise:
        case ffgl::kDeinitialise: return ffgl::kSuccess;
        case ffgl::kGetPluginCaps:
            switch (input) {
                // Announcing SetTime is what makes the host send kSetTime, which feeds pixel 3.
                case ffgl::kCapSetTime: return 1;
                // Exactly one input, both as minimum and maximum.
                case ffgl::kCapMinimumInputFrames:
                case ffgl::kCapMaximumInputFrames: return 1;
                default: return 0;
            }
        case ffgl::kGetNumParameters:
#if defined(GST_PROBE_CRASH)
            return Crash();
#elif defined(GST_PROBE_HANG)
            // Never returns, so the host's call blocks for good.
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
#else
            return kParameterCount;
#endif
        case ffgl::kGetParameterName: return Valid(input) ? ffgl::FromPointer(kParameters[input].name) : 0;
        case ffgl::kGetParameterDefault:
            // Caption's default is a text pointer rather than a float, so it is answered before
            // the float path.
            if (input == kCaption) return ffgl::FromPointer(kDefaultCaption);
            return Valid(input) ? ffgl::FromFloat(kParameters[input].defaultValue) : ffgl::kFailure;
        case ffgl::kGetParameterType: return Valid(input) ? kParameters[input].type : ffgl::kFailure;
        // Only Spectrum reports FFT usage; every other input, out-of-range ones included, answers
        // standard.
        case ffgl::kGetParameterUsage: return input == kSpectrum ? ffgl::kUsageFFT : ffgl::kUsageStandard;
        case ffgl::kGetNumElements: return input == kShape ? 3 : input == kSpectrum ? kSpectrumBins : 0;
        case ffgl::kGetElementName: return Element(ffgl::ToPointer<ffgl::ElementReference>(input), true);
        case ffgl::kGetElementDefault: return Element(ffgl::ToPointer<ffgl::ElementReference>(input), false);
        case ffgl::kGetRange: {
            auto* range = ffgl::ToPointer<ffgl::RangeRecord>(input);
            // The range is written into the caller's record; the return value only signals
            // success.
            if (range == nullptr || !Valid(range->index)) return ffgl::kFailure;
            range->min = kParameters[range->index].min;
            range->max = kParameters[range->index].max;
            return ffgl::kSuccess;
        }
        case ffgl::kInstantiateGL: return Instantiate(ffgl::ToPointer<ffgl::Viewport>(input));
        default: return ffgl::kFailure;
    }
}

// Reached only with a handle found in gInstances.
ffgl::Value InstanceRequest(Instance& instance, std::uint32_t code, ffgl::Value input) {
    switch (code) {
        case ffgl::kDeinstantiateGL:
            glDeleteFramebuffers(1, &instance.readFramebuffer);
            // Erased before the delete, so a later request carrying the same handle fails in
            // plugMain.
            gInstances.erase(&instance);
            delete &instance;
            return ffgl::kSuccess;
        case ffgl::kProcessOpenGL: return ProcessFrame(instance, ffgl::ToPointer<ffgl::ProcessFrame>(input));
        case ffgl::kSetParameter: {
            const auto* record = ffgl::ToPointer<const ffgl::SetParameterRecord>(input);
            // Spectrum is refused here; its bins arrive only through kSetElementValue.
            if (record == nullptr || !Valid(record->index) || record->index == kSpectrum) return ffgl::kFailure;
            if (record->index == kCaption) {
                const char* text = ffgl::ToPointer<const char>(record->value);
                // The text is copied; a null pointer becomes an empty caption, which shows as
                // length 0.
                instance.caption = text != nullptr ? text : "";
            } else {
                // Every other parameter, Flash included, is kept as its float until set again.
                instance.values[record->index] = ffgl::ToFloat(record->value);
            }
            return ffgl::kSuccess;
        }
        case ffgl::kSetElementValue: {
            const auto* record = ffgl::ToPointer<const ffgl::SetElementValueRecord>(input);
            if (record == nullptr || record->parameterIndex != kSpectrum || record->elementIndex >= kSpectrumBins) {
                return ffgl::kFailure;
            }
            instance.spectrum[record->elementIndex] = ffgl::ToFloat(record->value);
            return ffgl::kSuccess;
        }
        case ffgl::kSetTime: {
            const auto* seconds = ffgl::ToPointer<const double>(input);
            if (seconds == nullptr) return ffgl::kFailure;
            instance.hostSeconds = *seconds;
            return ffgl::kSuccess;
        }
        case ffgl::kSetBeatInfo: {
            const auto* beat = ffgl::ToPointer<const ffgl::BeatInfo>(input);
            if (beat == nullptr) return ffgl::kFailure;
            instance.bpm = beat->bpm;
            instance.barPhase = beat->barPhase;
            return ffgl::kSuccess;
        }
        // Only records the size for pixel 4; drawing uses the GL viewport.
        case ffgl::kResize: {
            const auto* viewport = ffgl::ToPointer<const ffgl::Viewport>(input);
            if (viewport == nullptr) return ffgl::kFailure;
            instance.viewport = *viewport;
            return ffgl::kSuccess;
        }
        case ffgl::kGetParameter: return Valid(input) ? ffgl::FromFloat(instance.values[input]) : ffgl::kFailure;
        default: return ffgl::kFailure;
    }
}

// Codes that act on an instance; every other code goes to GlobalRequest without looking at the
// handle.
bool NeedsInstance(std::uint32_t code) {
    switch (code) {
        case ffgl::kDeinstantiateGL: case ffgl::kProcessOpenGL: case ffgl::kSetParameter:
        case ffgl::kSetElementValue: case ffgl::kSetTime: case ffgl::kSetBeatInfo: case ffgl::kResize:
        case ffgl::kGetParameter:
            return true;
        default: return false;
    }
}

}  // namespace

TEST_PLUGIN_EXPORT ffgl::Value plugMain(std::uint32_t code, ffgl::Value input, void* handle) {
    auto* instance = static_cast<Instance*>(handle);
    if (!NeedsInstance(code)) return GlobalRequest(code, input);
    if (gInstances.count(instance) == 0) return ffgl::kFailure;
    return InstanceRequest(*instance, code, input);
}

// Kept for the refusing build, which reports its reason through it.
TEST_PLUGIN_EXPORT void SetLogCallback(ffgl::LogFn log) { gLog = log; }

// For the tests, which open the same file to read them.
TEST_PLUGIN_EXPORT int GstProbeLiveInstances() { return static_cast<int>(gInstances.size()); }
// Read by the tests through ProbeCounter from the copy GStreamer loaded.
TEST_PLUGIN_EXPORT int GstProbeStateViolations() { return gStateViolations; }
