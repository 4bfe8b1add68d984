// A small, correct FFGL effect that copies its input into the host viewport, built once
// without faults and once per FAULT_* define with exactly one rule broken, so that the
// validator tests can show each fault is caught by the test meant for it:
//   FAULT_FRAMEBUFFER_BOUND  leaves its own framebuffer bound after a frame
//   FAULT_TEXTURE_LEAK       creates a texture in every frame and never deletes it
//   FAULT_NAN_PIXELS         writes NaN into the host framebuffer
//   FAULT_NULL_HANDLE_CRASH  uses the instance handle without checking it for null
//   FAULT_PARAMETER_COUNT    answers one parameter more than it has names for
//   FAULT_IGNORES_VIEWPORT   draws at (0, 0) whatever the host viewport's offset
//   FAULT_BLEND_STATE        leaves blending on, with other factors
//   FAULT_HANG               never returns from a beat request with a NaN tempo
//   FAULT_NO_PLUGMAIN        exports no plugMain at all
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <thread>

#include "sdk/ffgl_abi.h"
#include "tests/support/test_plugin_gl.h"

namespace {

struct ParameterInfo {
    const char* name;
    std::uint32_t type;
    float defaultValue;
};

constexpr ParameterInfo kParameters[] = {
    {"Gain", ffgl::kTypeStandard, 1.0f},
    {"Mix", ffgl::kTypeStandard, 0.5f},
    {"Mode", ffgl::kTypeOption, 0.0f},
};
constexpr std::uint32_t kParameterCount = sizeof kParameters / sizeof kParameters[0];
constexpr const char* kModes[] = {"Copy", "Copy_Again"};
constexpr std::uint32_t kModeCount = 2;
constexpr std::uint32_t kModeIndex = 2;

#if defined(FAULT_PARAMETER_COUNT)
constexpr std::uint32_t kAnsweredCount = kParameterCount + 1;
#else
constexpr std::uint32_t kAnsweredCount = kParameterCount;
#endif

ffgl::PluginInfo MakeInfo() {
    ffgl::PluginInfo info{};
    info.apiMajor = 2;
    info.apiMinor = 1;
    std::memcpy(info.uniqueId, "FLTY", 4);
    std::memcpy(info.name, "Faulty Copy", 11);
    info.pluginType = ffgl::kEffect;
    return info;
}
const ffgl::PluginInfo kInfo = MakeInfo();
const ffgl::PluginExtendedInfo kExtendedInfo{1, 0, "Validator test plugin", "Test only", 0, nullptr};

struct Instance {
    float values[kParameterCount] = {};
    ffgl::Viewport viewport{0, 0, 0, 0};  // from instantiation and resize
    GLuint readFramebuffer = 0;
};

std::set<Instance*> gInstances;  // the live ones: a stale handle is refused, never dereferenced
char gDisplayText[32];

bool ValidIndex(ffgl::Value index) { return index < kParameterCount; }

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
    delete instance;
    return ffgl::kSuccess;
}

ffgl::Value ProcessFrame(Instance& instance, const ffgl::ProcessFrame* frame) {
    if (frame == nullptr || frame->inputCount < 1 || frame->inputs == nullptr || frame->inputs[0] == nullptr) {
        return ffgl::kFailure;
    }
    const ffgl::TextureInfo& input = *frame->inputs[0];
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
#if defined(FAULT_IGNORES_VIEWPORT)
    viewport[0] = 0;
    viewport[1] = 0;
#endif
    zelto::test_plugin::BlitInput(instance.readFramebuffer, input, viewport);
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
    const char* name = kParameters[request->index].name;
    std::memcpy(request->buffer, name, std::min<std::size_t>(std::strlen(name), request->maxBytes));
    return ffgl::kSuccess;
}

ffgl::Value Element(const ffgl::ElementReference* reference, bool name) {
    if (reference == nullptr || reference->parameterIndex != kModeIndex || reference->elementIndex >= kModeCount) {
        return name ? 0 : ffgl::kFailure;
    }
    return name ? ffgl::FromPointer(kModes[reference->elementIndex])
                : ffgl::FromFloat(static_cast<float>(reference->elementIndex));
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
                case ffgl::kCapMinimumInputFrames: return 1;
                case ffgl::kCapMaximumInputFrames: return 1;
                default: return 0;
            }
        case ffgl::kGetNumParameters: return kAnsweredCount;
        case ffgl::kGetParameterName: return ValidIndex(input) ? ffgl::FromPointer(kParameters[input].name) : 0;
        case ffgl::kGetParameterDefault:
            return ValidIndex(input) ? ffgl::FromFloat(kParameters[input].defaultValue) : ffgl::kFailure;
        case ffgl::kGetParameterType: return ValidIndex(input) ? kParameters[input].type : ffgl::kFailure;
        case ffgl::kGetParameterUsage: return ValidIndex(input) ? 0 : ffgl::kFailure;
        case ffgl::kGetParameterVisibility: return ValidIndex(input) ? 1 : ffgl::kFailure;
        case ffgl::kGetNumElements: return input == kModeIndex ? kModeCount : ValidIndex(input) ? 0 : ffgl::kFailure;
        case ffgl::kGetElementName: return Element(ffgl::ToPointer<ffgl::ElementReference>(input), true);
        case ffgl::kGetElementDefault: return Element(ffgl::ToPointer<ffgl::ElementReference>(input), false);
        case ffgl::kGetRange: {
            auto* range = ffgl::ToPointer<ffgl::RangeRecord>(input);
            if (range == nullptr || !ValidIndex(range->index)) return ffgl::kFailure;
            range->min = 0.0f;
            range->max = range->index == kModeIndex ? static_cast<float>(kModeCount - 1) : 1.0f;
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
    switch (code) {
        case ffgl::kDeinstantiateGL: return Deinstantiate(&instance);
        case ffgl::kProcessOpenGL: return ProcessFrame(instance, ffgl::ToPointer<ffgl::ProcessFrame>(input));
        case ffgl::kSetParameter: {
            auto* record = ffgl::ToPointer<ffgl::SetParameterRecord>(input);
            if (record == nullptr || !ValidIndex(record->index)) return ffgl::kFailure;
            instance.values[record->index] = ffgl::ToFloat(record->value);
            return ffgl::kSuccess;
        }
        case ffgl::kGetParameter: return ValidIndex(input) ? ffgl::FromFloat(instance.values[input]) : ffgl::kFailure;
        case ffgl::kGetParameterDisplay:
            if (!ValidIndex(input)) return 0;
            std::snprintf(gDisplayText, sizeof gDisplayText, "%.2f", static_cast<double>(instance.values[input]));
            return ffgl::FromPointer(gDisplayText);
        case ffgl::kGetParameterDisplayName: return StringRequest(ffgl::ToPointer<ffgl::StringRequest>(input));
        case ffgl::kSetBeatInfo: {
#if defined(FAULT_HANG)
            const auto* beat = ffgl::ToPointer<const ffgl::BeatInfo>(input);
            while (beat != nullptr && std::isnan(beat->bpm)) std::this_thread::sleep_for(std::chrono::seconds(1));
#endif
            return ffgl::kSuccess;
        }
        case ffgl::kResize: {
            const auto* viewport = ffgl::ToPointer<const ffgl::Viewport>(input);
            if (viewport == nullptr) return ffgl::kFailure;
            instance.viewport = *viewport;
            return ffgl::kSuccess;
        }
        case ffgl::kSetTime: case ffgl::kSetHostInfo: case ffgl::kSetSampleRate: case ffgl::kConnect:
        case ffgl::kDisconnect: case ffgl::kSetElementValue:
            return ffgl::kSuccess;
        case ffgl::kGetInputStatus: return input == 0 ? 1 : ffgl::kFailure;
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

ffgl::Value Dispatch(std::uint32_t code, ffgl::Value input, void* handle) {
    auto* instance = static_cast<Instance*>(handle);
#if defined(FAULT_NULL_HANDLE_CRASH)
    if (NeedsInstance(code)) return InstanceRequest(*instance, code, input);  // a null handle is read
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
