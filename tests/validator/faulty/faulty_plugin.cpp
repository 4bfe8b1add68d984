// A small, correct FFGL effect that copies its input into the host viewport, built once
// without faults, once per LEGAL_* define with one legal behaviour that differs from ours (each
// must be judged valid), and once per FAULT_* define with exactly one rule broken, so that the
// validator tests can show each fault is caught by the test meant for it.
//   LEGAL_MIXER              a mixer: two inputs, the second drawn over the right half; a third
//                            input is allowed and left unused
//   LEGAL_SOURCE             a source: no input, a colour from its parameters
//   LEGAL_OLDER_API          API 2.0: refuses parameter events (46) and display names (51)
//   LEGAL_EMPTY_DISPLAY_NAME answers display names (51) with an empty string
//   LEGAL_SIXTEEN_CHAR_NAME  a name of 16 characters in a 16-byte field, no terminator after it
//   LEGAL_NO_HOST_TIME       says it takes no host time (capability 5) and refuses code 20
//   LEGAL_FAILURE_TEXT       answers text requests it refuses with 0xFFFFFFFF, not null
//   LEGAL_OPTION_VALUES      option element values outside 0..1, code 41 answering 0..1 for it
//   LEGAL_TRUSTS_HANDLES     keeps no list of live instances: a released handle is read
//   LEGAL_PAST_TABLE         answers a value and a range for indices past its parameter table
//   LEGAL_CRASH_PAST_TABLE   reads its table without a bound: crashes on any request that names an
//                            index past it
//   LEGAL_CRASH_NULL_HANDLE  uses the instance handle without checking it for null, except on the
//                            beat, which hosts send before they have an instance
//   LEGAL_TEXT_DEFAULT_FAILURE  has a text parameter whose default it answers with failure
//   LEGAL_SLOW_START         takes 300 ms to load (a static initialiser waits), more than a host's
//                            start can give each plugin
// The faults:
//   FAULT_FRAMEBUFFER_BOUND  leaves its own framebuffer bound after a frame
//   FAULT_TEXTURE_LEAK       creates a texture in every frame and never deletes it
//   FAULT_NAN_PIXELS         writes NaN into the host framebuffer
//   FAULT_NULL_HANDLE_CRASH  uses the instance handle without checking it for null, the beat's
//                            included, which hosts send before they have an instance
//   FAULT_PARAMETER_COUNT    answers one parameter more than it has names for
//   FAULT_IGNORES_VIEWPORT   draws at (0, 0) whatever the host viewport's offset
//   FAULT_BLEND_STATE        leaves blending on, with other factors
//   FAULT_HANG               never returns from a beat request with a NaN tempo
//   FAULT_BUFFER_BINS        has an FFT buffer of 16 bins and takes a value for any bin index
//   FAULT_NO_PLUGMAIN        exports no plugMain at all
//   FAULT_CRASH_IN_TABLE     crashes when asked for the display text of its last parameter
//   FAULT_MODE_LOOKUP        looks 'Mode' up in a table by the value set, unchecked: a value past
//                            the list (NaN included) crashes the set request (code 8)
//   FAULT_STALE_TARGET       'Mode' "Copy_Again" keeps a scratch target made at the size of the
//                            moment; a resize frees it, and the next frame draws through the freed
//                            one: a crash after the three calls set 'Mode' to 1, resize, frame
//   FAULT_MISSING_LIBRARY    needs a library that is nowhere on the search path
//   FAULT_UNDEFINED_SYMBOL   calls a function that no library defines
// docs/validate.md walks through the plugin with FAULT_MODE_LOOKUP and FAULT_STALE_TARGET.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "sdk/ffgl_abi.h"
#include "tests/support/test_plugin_gl.h"

namespace {

struct ParameterInfo {
    const char* name;
    std::uint32_t type;
    float defaultValue;
};

#if defined(LEGAL_OPTION_VALUES)
constexpr float kModeValues[] = {10.0f, -3.5f};
#else
constexpr float kModeValues[] = {0.0f, 1.0f};
#endif

constexpr ParameterInfo kParameters[] = {
    {"Gain", ffgl::kTypeStandard, 1.0f},
    {"Mix", ffgl::kTypeStandard, 0.5f},
    {"Mode", ffgl::kTypeOption, kModeValues[0]},
#if defined(FAULT_BUFFER_BINS)
    {"Spectrum", ffgl::kTypeBuffer, 0.0f},
#endif
#if defined(LEGAL_TEXT_DEFAULT_FAILURE)
    {"Caption", ffgl::kTypeText, 0.0f},
#endif
};
constexpr std::uint32_t kBufferBins = 16;
constexpr std::uint32_t kParameterCount = sizeof kParameters / sizeof kParameters[0];
constexpr const char* kModes[] = {"Copy", "Copy_Again"};
constexpr std::uint32_t kModeCount = 2;
constexpr std::uint32_t kModeIndex = 2;
#if defined(LEGAL_TEXT_DEFAULT_FAILURE)
constexpr std::uint32_t kCaptionIndex = 3;
#endif
constexpr std::size_t kNameBytes = 16;
[[maybe_unused]] constexpr ffgl::Value kProbedCapability = 0xABCD;  // a capability no host asks about

// The names as older plugins keep them: fixed 16-byte fields, one after the other, so that a
// 16-character name runs on into the next without a terminator.
struct NameFields {
    char fields[kParameterCount][kNameBytes];
};
NameFields MakeNames() {
    NameFields names{};
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        std::strncpy(names.fields[i], kParameters[i].name, kNameBytes);
    }
#if defined(LEGAL_SIXTEEN_CHAR_NAME)
    std::memcpy(names.fields[0], "Gain_Sixteen_Chr", kNameBytes);
#endif
    return names;
}
const NameFields kNames = MakeNames();

#if defined(LEGAL_MIXER)
constexpr std::uint32_t kPluginType = ffgl::kMixer;
constexpr std::uint32_t kInputs = 2;
constexpr std::uint32_t kMaxInputs = 3;
#elif defined(LEGAL_SOURCE)
constexpr std::uint32_t kPluginType = ffgl::kSource;
constexpr std::uint32_t kInputs = 0;
constexpr std::uint32_t kMaxInputs = 0;
#else
constexpr std::uint32_t kPluginType = ffgl::kEffect;
constexpr std::uint32_t kInputs = 1;
constexpr std::uint32_t kMaxInputs = 1;
#endif

#if defined(LEGAL_OLDER_API)
constexpr std::uint32_t kApiMinor = 0;
#else
constexpr std::uint32_t kApiMinor = 1;
#endif

#if defined(LEGAL_FAILURE_TEXT)
constexpr ffgl::Value kNoText = ffgl::kFailure;
#else
constexpr ffgl::Value kNoText = 0;
#endif

#if defined(FAULT_PARAMETER_COUNT)
constexpr std::uint32_t kAnsweredCount = kParameterCount + 1;
#else
constexpr std::uint32_t kAnsweredCount = kParameterCount;
#endif

ffgl::PluginInfo MakeInfo() {
    ffgl::PluginInfo info{};
    info.apiMajor = 2;
    info.apiMinor = kApiMinor;
    std::memcpy(info.uniqueId, "FLTY", 4);
    std::memcpy(info.name, "Faulty Copy", 11);
    info.pluginType = kPluginType;
    return info;
}
const ffgl::PluginInfo kInfo = MakeInfo();
const ffgl::PluginExtendedInfo kExtendedInfo{1, 0, "Validator test plugin", "Test only", 0, nullptr};

#if defined(FAULT_MISSING_LIBRARY)
extern "C" int zelto_absent_dependency_answer();  // in a library the loader cannot find
#endif
#if defined(FAULT_UNDEFINED_SYMBOL)
extern "C" int zelto_never_defined();  // in no library at all
#endif

#if defined(LEGAL_SLOW_START)
// What a plugin that scans a folder or checks a licence when it is loaded costs every host start.
const bool kSlowStart = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
}();
#endif

struct Instance {
    float values[kParameterCount] = {};
    ffgl::Viewport viewport{0, 0, 0, 0};  // from instantiation and resize
    GLuint readFramebuffer = 0;
    Instance* self = this;  // null once released (LEGAL_TRUSTS_HANDLES)
    std::string caption;    // the text parameter's value (LEGAL_TEXT_DEFAULT_FAILURE)
    float tempo = 120.0f;   // from the last beat
    bool scratchTarget = false;  // 'Mode' is "Copy_Again" (FAULT_STALE_TARGET)
    bool scratchFreed = false;   // and a resize has freed its target since
};

std::set<Instance*> gInstances;  // the live ones: a stale handle is refused, never dereferenced
char gDisplayText[32];

bool ValidIndex(ffgl::Value index) { return index < kParameterCount; }

#if defined(LEGAL_TEXT_DEFAULT_FAILURE)
bool IsCaption(ffgl::Value index) { return index == kCaptionIndex; }
#else
bool IsCaption(ffgl::Value) { return false; }
#endif

// What a plugin that reads memory it does not own meets: an access violation (the pointer is
// volatile, so the read is made).
[[maybe_unused]] ffgl::Value Crash() {
    static const char* volatile nowhere = nullptr;
    return static_cast<ffgl::Value>(*nowhere);
}

ffgl::Value Instantiate(const ffgl::Viewport* viewport) {
    if (viewport == nullptr || !zelto::test_plugin::LoadGlewOnce()) return ffgl::kFailure;
    auto* instance = new (std::nothrow) Instance();
    if (instance == nullptr) return ffgl::kFailure;
    for (std::uint32_t i = 0; i < kParameterCount; ++i) instance->values[i] = kParameters[i].defaultValue;
    instance->viewport = *viewport;
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGenFramebuffers(1, &instance->readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, instance->readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    gInstances.insert(instance);
    return ffgl::FromPointer(instance);
}

ffgl::Value Deinstantiate(Instance* instance) {
    glDeleteFramebuffers(1, &instance->readFramebuffer);
    gInstances.erase(instance);
#if defined(LEGAL_TRUSTS_HANDLES)
    // The memory is kept, so a released handle reads a null `self` and crashes every time,
    // whatever the allocator would have put there since.
    instance->self = nullptr;
#else
    delete instance;
#endif
    return ffgl::kSuccess;
}

bool HasInputs(const ffgl::ProcessFrame& frame) {
    if (frame.inputCount < kInputs || (kInputs > 0 && frame.inputs == nullptr)) return false;
    for (std::uint32_t i = 0; i < kInputs; ++i) {
        if (frame.inputs[i] == nullptr) return false;
    }
    return true;
}

#if defined(LEGAL_SOURCE)
// The source's picture: the viewport cleared to a colour made of its parameters.
void ClearViewport(const Instance& instance, const GLint* viewport) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    const auto unit = [](float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; };
    const float gain = unit(instance.values[0]), mix = unit(instance.values[1]);
    glClearColor(gain * mix, gain * (1.0f - mix), 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_SCISSOR_TEST);
}
#endif

ffgl::Value ProcessFrame(Instance& instance, const ffgl::ProcessFrame* frame) {
    if (frame == nullptr || !HasInputs(*frame)) return ffgl::kFailure;
#if defined(FAULT_STALE_TARGET)
    if (instance.scratchFreed) return Crash();  // drawing through the target the resize freed
#endif
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
#if defined(FAULT_IGNORES_VIEWPORT)
    viewport[0] = 0;
    viewport[1] = 0;
#endif
#if defined(LEGAL_SOURCE)
    ClearViewport(instance, viewport);
#else
    zelto::test_plugin::BlitInput(instance.readFramebuffer, *frame->inputs[0], viewport);
#endif
#if defined(LEGAL_MIXER)
    const GLint half = viewport[2] / 2;
    const GLint rightHalf[4] = {viewport[0] + half, viewport[1], viewport[2] - half, viewport[3]};
    if (rightHalf[2] > 0) zelto::test_plugin::BlitInput(instance.readFramebuffer, *frame->inputs[1], rightHalf);
#endif
#if defined(FAULT_NAN_PIXELS)
    const float nan = std::numeric_limits<float>::quiet_NaN();
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], 1 + viewport[2] / 2, 1 + viewport[3] / 2);
    glClearColor(nan, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_SCISSOR_TEST);
#endif
#if defined(FAULT_TEXTURE_LEAK)
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    glBindTexture(GL_TEXTURE_2D, 0);
#endif
#if defined(FAULT_FRAMEBUFFER_BOUND)
    glBindFramebuffer(GL_FRAMEBUFFER, instance.readFramebuffer);
#endif
#if defined(FAULT_BLEND_STATE)
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
#endif
    return ffgl::kSuccess;
}

ffgl::Value StringRequest(const ffgl::StringRequest* request) {
    if (request == nullptr || !ValidIndex(request->index) || request->buffer == nullptr) return ffgl::kFailure;
#if !defined(LEGAL_EMPTY_DISPLAY_NAME)
    const char* name = kNames.fields[request->index];
    std::memcpy(request->buffer, name, std::min<std::size_t>(strnlen(name, kNameBytes), request->maxBytes));
#endif
    return ffgl::kSuccess;
}

ffgl::Value Element(const ffgl::ElementReference* reference, bool name) {
    if (reference == nullptr || reference->parameterIndex != kModeIndex || reference->elementIndex >= kModeCount) {
        return name ? kNoText : ffgl::kFailure;
    }
    return name ? ffgl::FromPointer(kModes[reference->elementIndex]) : ffgl::FromFloat(kModeValues[reference->elementIndex]);
}

// Whether the table answers for an index: only within it, or with LEGAL_PAST_TABLE a little
// past it too, as some plugins do.
bool AnswersIndex(ffgl::Value index) {
#if defined(LEGAL_PAST_TABLE)
    return index < kParameterCount + 8;
#else
    return ValidIndex(index);
#endif
}

ffgl::Value GlobalRequest(std::uint32_t code, ffgl::Value input) {
    switch (code) {
        case ffgl::kGetInfo: return ffgl::FromPointer(&kInfo);
        case ffgl::kGetExtendedInfo: return ffgl::FromPointer(&kExtendedInfo);
        case ffgl::kInitialise:
        case ffgl::kDeinitialise: return ffgl::kSuccess;
        case ffgl::kGetPluginCaps:
            switch (input) {
                case ffgl::kCapSetTime: return 0;
                case ffgl::kCapMinimumInputFrames: return kInputs;
                case ffgl::kCapMaximumInputFrames: return kMaxInputs;
#if defined(FAULT_MISSING_LIBRARY)
                case kProbedCapability: return static_cast<ffgl::Value>(zelto_absent_dependency_answer());
#endif
#if defined(FAULT_UNDEFINED_SYMBOL)
                case kProbedCapability: return static_cast<ffgl::Value>(zelto_never_defined());
#endif
                default: return 0;
            }
        case ffgl::kGetNumParameters: return kAnsweredCount;
        case ffgl::kGetParameterName: return ValidIndex(input) ? ffgl::FromPointer(kNames.fields[input]) : kNoText;
        case ffgl::kGetParameterDefault:
            if (IsCaption(input)) return ffgl::kFailure;  // no default text
            return ValidIndex(input) ? ffgl::FromFloat(kParameters[input].defaultValue) : ffgl::kFailure;
        case ffgl::kGetParameterType:
            return ValidIndex(input) ? kParameters[input].type : AnswersIndex(input) ? ffgl::Value{ffgl::kTypeStandard} : ffgl::kFailure;
        case ffgl::kGetParameterUsage:
            return ValidIndex(input) ? (kParameters[input].type == ffgl::kTypeBuffer ? ffgl::Value{ffgl::kUsageFFT} : 0) : ffgl::kFailure;
        case ffgl::kGetParameterVisibility: return ValidIndex(input) ? 1 : ffgl::kFailure;
        case ffgl::kGetNumElements:
            if (input == kModeIndex) return kModeCount;
            return ValidIndex(input) ? (kParameters[input].type == ffgl::kTypeBuffer ? kBufferBins : 0) : ffgl::kFailure;
        case ffgl::kGetElementName: return Element(ffgl::ToPointer<ffgl::ElementReference>(input), true);
        case ffgl::kGetElementDefault: return Element(ffgl::ToPointer<ffgl::ElementReference>(input), false);
        case ffgl::kGetRange: {
            auto* range = ffgl::ToPointer<ffgl::RangeRecord>(input);
            if (range == nullptr || !AnswersIndex(range->index)) return ffgl::kFailure;
            range->min = 0.0f;
#if defined(LEGAL_OPTION_VALUES)
            range->max = 1.0f;  // code 41 does not apply to an option: what it answers is never used
#else
            range->max = range->index == kModeIndex ? static_cast<float>(kModeCount - 1) : 1.0f;
#endif
            return ffgl::kSuccess;
        }
        case ffgl::kGetParameterGroup: {
            auto* request = ffgl::ToPointer<ffgl::StringRequest>(input);
            return request != nullptr && ValidIndex(request->index) ? ffgl::kSuccess : ffgl::kFailure;
        }
        case ffgl::kInstantiateGL: return Instantiate(ffgl::ToPointer<ffgl::Viewport>(input));
        default: return ffgl::kFailure;
    }
}

ffgl::Value InstanceRequest(Instance& instance, std::uint32_t code, ffgl::Value input) {
#if defined(LEGAL_OLDER_API)
    // Parameter events and display names are newer than this plugin's API.
    if (code == ffgl::kGetParameterEvents || code == ffgl::kGetParameterDisplayName) return ffgl::kFailure;
#endif
    switch (code) {
        case ffgl::kDeinstantiateGL: return Deinstantiate(&instance);
        case ffgl::kProcessOpenGL: return ProcessFrame(instance, ffgl::ToPointer<ffgl::ProcessFrame>(input));
        case ffgl::kSetParameter: {
            auto* record = ffgl::ToPointer<ffgl::SetParameterRecord>(input);
            if (record == nullptr || !ValidIndex(record->index)) return ffgl::kFailure;
            if (IsCaption(record->index)) {
                const char* text = ffgl::ToPointer<const char>(record->value);
                instance.caption = text != nullptr ? text : "";
                return ffgl::kSuccess;
            }
            const float value = ffgl::ToFloat(record->value);
#if defined(FAULT_MODE_LOOKUP)
            // The mode's entry in a table, read at the index set without a bound: past the list
            // it is a wild read (made certain here).
            if (record->index == kModeIndex && !(value >= 0.0f && value < static_cast<float>(kModeCount))) return Crash();
#endif
#if defined(FAULT_STALE_TARGET)
            if (record->index == kModeIndex) {
                instance.scratchTarget = value == kModeValues[1];
                instance.scratchFreed = false;
            }
#endif
            instance.values[record->index] = value;
            return ffgl::kSuccess;
        }
        case ffgl::kGetParameter:
            if (IsCaption(input)) return ffgl::FromPointer(instance.caption.c_str());
            return ValidIndex(input) ? ffgl::FromFloat(instance.values[input]) : AnswersIndex(input) ? 0 : ffgl::kFailure;
        case ffgl::kGetParameterDisplay:
            if (!ValidIndex(input)) return kNoText;
            if (IsCaption(input)) return ffgl::FromPointer(instance.caption.c_str());
#if defined(FAULT_CRASH_IN_TABLE)
            if (input == kParameterCount - 1) return Crash();
#endif
            std::snprintf(gDisplayText, sizeof gDisplayText, "%.2f", static_cast<double>(instance.values[input]));
            return ffgl::FromPointer(gDisplayText);
        case ffgl::kGetParameterDisplayName: return StringRequest(ffgl::ToPointer<ffgl::StringRequest>(input));
        case ffgl::kSetBeatInfo: {
            const auto* beat = ffgl::ToPointer<const ffgl::BeatInfo>(input);
            if (beat == nullptr) return ffgl::kFailure;
#if defined(FAULT_HANG)
            while (std::isnan(beat->bpm)) std::this_thread::sleep_for(std::chrono::seconds(1));
#endif
            instance.tempo = beat->bpm;
            return ffgl::kSuccess;
        }
        case ffgl::kResize: {
            const auto* viewport = ffgl::ToPointer<const ffgl::Viewport>(input);
            if (viewport == nullptr) return ffgl::kFailure;
            instance.viewport = *viewport;
#if defined(FAULT_STALE_TARGET)
            instance.scratchFreed = instance.scratchTarget;  // the scratch target goes, the flag stays
#endif
            return ffgl::kSuccess;
        }
#if defined(LEGAL_NO_HOST_TIME)
        case ffgl::kSetTime: return ffgl::kFailure;
#else
        case ffgl::kSetTime:
#endif
        case ffgl::kSetHostInfo: case ffgl::kSetSampleRate: case ffgl::kConnect:
        case ffgl::kDisconnect: case ffgl::kSetElementValue:
            return ffgl::kSuccess;
        case ffgl::kGetInputStatus: return input < kMaxInputs ? 1 : ffgl::kFailure;
        case ffgl::kGetParameterEvents: {
            auto* events = ffgl::ToPointer<ffgl::ParameterEventsRecord>(input);
            if (events == nullptr) return ffgl::kFailure;
            events->count = 0;
            return ffgl::kSuccess;
        }
        default: return GlobalRequest(code, input);
    }
}

bool NeedsInstance(std::uint32_t code) {
    switch (code) {
        case ffgl::kGetParameterDisplay: case ffgl::kSetParameter: case ffgl::kGetParameter:
        case ffgl::kGetInputStatus: case ffgl::kProcessOpenGL: case ffgl::kDeinstantiateGL: case ffgl::kSetTime:
        case ffgl::kConnect: case ffgl::kDisconnect: case ffgl::kResize: case ffgl::kSetElementValue:
        case ffgl::kSetBeatInfo: case ffgl::kSetHostInfo: case ffgl::kSetSampleRate:
        case ffgl::kGetParameterEvents: case ffgl::kGetParameterDisplayName: case ffgl::kEnablePluginCap:
            return true;
        default: return false;
    }
}

#if defined(LEGAL_CRASH_PAST_TABLE)
// The parameter index a request names, in its input or in the record it points at.
std::optional<ffgl::Value> ParameterIndex(std::uint32_t code, ffgl::Value input) {
    switch (code) {
        case ffgl::kGetParameterName: case ffgl::kGetParameterDefault: case ffgl::kGetParameterDisplay:
        case ffgl::kGetParameter: case ffgl::kGetParameterType: case ffgl::kGetNumElements:
        case ffgl::kGetParameterUsage: case ffgl::kGetParameterVisibility:
            return input;
        default: break;
    }
    if (input == 0) return std::nullopt;
    switch (code) {
        case ffgl::kSetParameter: return ffgl::ToPointer<const ffgl::SetParameterRecord>(input)->index;
        case ffgl::kGetRange: return ffgl::ToPointer<const ffgl::RangeRecord>(input)->index;
        case ffgl::kGetElementName: case ffgl::kGetElementDefault:
            return ffgl::ToPointer<const ffgl::ElementReference>(input)->parameterIndex;
        case ffgl::kSetElementValue: return ffgl::ToPointer<const ffgl::SetElementValueRecord>(input)->parameterIndex;
        case ffgl::kGetParameterGroup: case ffgl::kGetParameterDisplayName:
            return ffgl::ToPointer<const ffgl::StringRequest>(input)->index;
        default: return std::nullopt;
    }
}
#endif

ffgl::Value Dispatch(std::uint32_t code, ffgl::Value input, void* handle) {
    auto* instance = static_cast<Instance*>(handle);
#if defined(LEGAL_CRASH_PAST_TABLE)
    // The table is read at whatever index is asked for.
    if (const auto index = ParameterIndex(code, input); index && !ValidIndex(*index)) return Crash();
#endif
#if defined(LEGAL_CRASH_NULL_HANDLE)
    if (NeedsInstance(code) && handle == nullptr && code != ffgl::kSetBeatInfo) return Crash();
#endif
#if defined(FAULT_NULL_HANDLE_CRASH)
    if (NeedsInstance(code)) return InstanceRequest(*instance, code, input);  // a null handle is read
#elif defined(LEGAL_TRUSTS_HANDLES)
    if (NeedsInstance(code) && instance == nullptr) return ffgl::kFailure;
    if (NeedsInstance(code)) return InstanceRequest(*instance->self, code, input);  // a released handle is read
#else
    if (NeedsInstance(code) && gInstances.count(instance) == 0) return ffgl::kFailure;
    if (NeedsInstance(code)) return InstanceRequest(*instance, code, input);
#endif
    return GlobalRequest(code, input);
}

}  // namespace

#if defined(FAULT_NO_PLUGMAIN)
TEST_PLUGIN_EXPORT ffgl::Value notPlugMain(std::uint32_t code, ffgl::Value input, void* instance) {
    return Dispatch(code, input, instance);
}
#else
TEST_PLUGIN_EXPORT ffgl::Value plugMain(std::uint32_t code, ffgl::Value input, void* instance) {
    return Dispatch(code, input, instance);
}
#endif
