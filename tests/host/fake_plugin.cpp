// A tiny FFGL effect for testing the headless host: it answers every request the host sends
// from a fixed table, remembers the host's data (FakePluginState), clears its viewport to a
// colour, to the host's time and beat ("Show_Time", for tests of hosts that run outside this
// process) or copies its input picture with a framebuffer blit (raw GL, no shaders), and leaves
// one piece of GL state changed on request so that the host's state check can be tested.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "sdk/ffgl_abi.h"
#include "tests/host/fake_plugin.h"
#include "tests/support/test_plugin_gl.h"

namespace zelto::fake {
namespace {

// One row per parameter. group is answered on kGetParameterGroup, and elements/elementCount list
// an option's choices (none for other types).
struct ParameterInfo {
    const char* name;
    std::uint32_t type;
    float defaultValue;
    const char* group;
    const char* const* elements;
    std::uint32_t elementCount;
};

// Option values 0, 1 and 2; ProcessFrame picks a mode by thresholds at 0.5 and 1.5.
constexpr const char* kDrawModes[] = {"Clear", "Copy_Input", "Show_Time"};
// Each name's position is the value of the matching leak constant; the static_assert keeps the
// list as long as kLeakCount.
constexpr const char* kLeaks[] = {"None",  "Texture_Unit_3", "Active_Unit",   "Array_Buffer",
                                  "Vertex_Array", "Blend", "Depth_Function", "Colour_Mask",
                                  "Scissor", "Draw_Framebuffer", "Viewport"};
static_assert(sizeof kLeaks / sizeof kLeaks[0] == kLeakCount);

// Row order must match the parameter index constants; the colour rows share the group "Colour",
// and the others have an empty group.
constexpr ParameterInfo kParameters[kParameterCount] = {
    {"Red", ffgl::kTypeStandard, 1.0f, "Colour", nullptr, 0},
    {"Green", ffgl::kTypeStandard, 0.0f, "Colour", nullptr, 0},
    {"Blue", ffgl::kTypeStandard, 0.0f, "Colour", nullptr, 0},
    {"Alpha", ffgl::kTypeStandard, 1.0f, "Colour", nullptr, 0},
    {"Draw_Mode", ffgl::kTypeOption, 0.0f, "", kDrawModes, 3},
    {"Leak", ffgl::kTypeOption, 0.0f, "", kLeaks, kLeakCount},
    {"Label", ffgl::kTypeText, 0.0f, "", nullptr, 0},
};
constexpr const char* kLabelDefault = "fake";

// The name copy has no terminator of its own; it comes from the zeroed fields.
ffgl::PluginInfo MakeInfo() {
    ffgl::PluginInfo info{};
    info.apiMajor = 2;
    info.apiMinor = 1;
    std::memcpy(info.uniqueId, "FAKE", 4);
    std::memcpy(info.name, "Fake Plugin", 11);
    info.pluginType = ffgl::kEffect;
    return info;
}
const ffgl::PluginInfo kInfo = MakeInfo();
const ffgl::PluginExtendedInfo kExtendedInfo{1, 2, "A plugin for host tests", "Test only", 0, nullptr};

// Shared by all instances and handed to the tests by FakePluginState; whichever instance received
// a value last decides what it holds.
State gState;
// One buffer for every display-text answer, so each kGetParameterDisplay overwrites the text a
// previous answer pointed at.
char gDisplayText[32];

struct Instance {
    float values[kParameterCount] = {};
    double time = 0.0;  // the last code 20 and 38 sent to this instance
    float barPhase = 0.0f;
    std::string label = kLabelDefault;
    GLuint readFramebuffer = 0;  // reads the input texture for the copy
    GLuint leakTexture = 0;      // what a leaked texture binding points at
    GLuint leakBuffer = 0;
    GLuint leakVertexArray = 0;
};

bool ValidIndex(ffgl::Value index) { return index < kParameterCount; }

// The viewport goes into the shared state, so the last instance created or resized decides it.
ffgl::Value Instantiate(const ffgl::Viewport* viewport) {
    if (viewport == nullptr || !test_plugin::LoadGlewOnce()) return ffgl::kFailure;
    auto* instance = new (std::nothrow) Instance();
    if (instance == nullptr) return ffgl::kFailure;
    for (std::uint32_t i = 0; i < kParameterCount; ++i) instance->values[i] = kParameters[i].defaultValue;
    // Bind once so that the names become objects, then put the bindings back.
    GLint previousRead = 0, previousTexture = 0;
    // The host's bindings are saved so that binding the new names leaves them as they were.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenFramebuffers(1, &instance->readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, instance->readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glGenTextures(1, &instance->leakTexture);
    glBindTexture(GL_TEXTURE_2D, instance->leakTexture);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glGenBuffers(1, &instance->leakBuffer);
    // The buffer and the vertex array are only named here; LeaveLeak binds them.
    glGenVertexArrays(1, &instance->leakVertexArray);
    gState.viewport = *viewport;
    ++gState.liveInstances;
    return ffgl::FromPointer(instance);
}

ffgl::Value Deinstantiate(Instance* instance) {
    glDeleteFramebuffers(1, &instance->readFramebuffer);
    glDeleteTextures(1, &instance->leakTexture);
    glDeleteBuffers(1, &instance->leakBuffer);
    glDeleteVertexArrays(1, &instance->leakVertexArray);
    delete instance;
    --gState.liveInstances;
    return ffgl::kSuccess;
}

// Clears with premultiplied colour: red 1 at alpha 0.5 clears to (0.5, 0, 0, 0.5). The clear
// colour and the scissor test are then put back to their defaults.
void ClearViewport(const GLint* viewport, float red, float green, float blue, float alpha) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(red * alpha, green * alpha, blue * alpha, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_SCISSOR_TEST);
}

// Changes exactly one piece of GL state and leaves it for the host to find. The texture-unit-3
// case returns the active unit to 0, so only the binding differs; None and unknown values change
// nothing.
void LeaveLeak(const Instance& instance, std::uint32_t leak) {
    switch (leak) {
        case kLeakTextureUnit3:
            glActiveTexture(GL_TEXTURE3);
            glBindTexture(GL_TEXTURE_2D, instance.leakTexture);
            glActiveTexture(GL_TEXTURE0);
            break;
        case kLeakActiveUnit: glActiveTexture(GL_TEXTURE2); break;
        case kLeakArrayBuffer: glBindBuffer(GL_ARRAY_BUFFER, instance.leakBuffer); break;
        case kLeakVertexArray: glBindVertexArray(instance.leakVertexArray); break;
        case kLeakBlend: glEnable(GL_BLEND); break;
        case kLeakDepthFunction: glDepthFunc(GL_LEQUAL); break;
        case kLeakColourMask: glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); break;
        case kLeakScissor: glEnable(GL_SCISSOR_TEST); break;
        case kLeakDrawFramebuffer: glBindFramebuffer(GL_DRAW_FRAMEBUFFER, instance.readFramebuffer); break;
        case kLeakViewport: glViewport(0, 0, 1, 1); break;
        default: break;
    }
}

// Frames are counted only once the input checks have passed.
ffgl::Value ProcessFrame(Instance& instance, const ffgl::ProcessFrame* frame) {
    if (frame == nullptr || frame->inputCount < 1 || frame->inputs == nullptr || frame->inputs[0] == nullptr) {
        return ffgl::kFailure;
    }
    ++gState.frames;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float mode = instance.values[kDrawMode];
    // 2 shows time, 1 copies and 0 clears; in-between values go to the nearer mode, so 1.4 copies.
    if (mode >= 1.5f) {
        // Red: the fraction of the second, green: the whole seconds / 255, blue: the bar phase.
        const double wholeSeconds = std::floor(instance.time);
        // At 3.25 s with bar phase 0.5, this clears to red 0.25, green 3/255 and blue 0.5; from
        // 255 s onward green stays 1.
        ClearViewport(viewport, static_cast<float>(instance.time - wholeSeconds),
                      static_cast<float>(std::min(wholeSeconds, 255.0) / 255.0), instance.barPhase, 1.0f);
    } else if (mode >= 0.5f) {
        test_plugin::BlitInput(instance.readFramebuffer, *frame->inputs[0], viewport);
    } else {
        ClearViewport(viewport, instance.values[kRed], instance.values[kGreen], instance.values[kBlue],
                      instance.values[kAlpha]);
    }
    // Applied after drawing, so the drawing is unaffected and the state is left behind. Adding 0.5
    // rounds, so 2.6 picks leak 3.
    LeaveLeak(instance, static_cast<std::uint32_t>(instance.values[kLeak] + 0.5f));
    return ffgl::kSuccess;
}

// Copies only the text's bytes, up to maxBytes, and nothing after them. A display name has
// underscores turned into spaces ("Draw_Mode" becomes "Draw Mode"); a group of "" copies no bytes.
ffgl::Value StringRequest(const ffgl::StringRequest* request, bool displayName) {
    if (request == nullptr || !ValidIndex(request->index) || request->buffer == nullptr) return ffgl::kFailure;
    std::string text = displayName ? kParameters[request->index].name : kParameters[request->index].group;
    if (displayName) {
        for (char& c : text) c = c == '_' ? ' ' : c;
    }
    std::memcpy(request->buffer, text.data(), std::min<std::size_t>(text.size(), request->maxBytes));
    return ffgl::kSuccess;
}

// An element's value is its index as a float (Copy_Input gives 1.0), matching the 0..count-1 range
// from kGetRange.
ffgl::Value ElementText(const ffgl::ElementReference* reference, bool name) {
    if (reference == nullptr || !ValidIndex(reference->parameterIndex)) return name ? 0 : ffgl::kFailure;
    const ParameterInfo& parameter = kParameters[reference->parameterIndex];
    if (reference->elementIndex >= parameter.elementCount) return name ? 0 : ffgl::kFailure;
    return name ? ffgl::FromPointer(parameter.elements[reference->elementIndex])
                : ffgl::FromFloat(static_cast<float>(reference->elementIndex));
}

ffgl::Value GlobalRequest(std::uint32_t code, ffgl::Value input) {
    switch (code) {
        case ffgl::kGetInfo: return ffgl::FromPointer(&kInfo);
        case ffgl::kGetExtendedInfo: return ffgl::FromPointer(&kExtendedInfo);
        // Incremented here and decremented on kDeinitialise, so the tests can check that the two
        // calls balance.
        case ffgl::kInitialise: ++gState.initialised; return ffgl::kSuccess;
        case ffgl::kDeinitialise: --gState.initialised; return ffgl::kSuccess;
        case ffgl::kGetPluginCaps:
            switch (input) {
                case ffgl::kCapSetTime: return 1;
                case ffgl::kCapMinimumInputFrames: return 1;
                case ffgl::kCapMaximumInputFrames: return 1;
                default: return 0;
            }
        case ffgl::kGetNumParameters: return kParameterCount;
        case ffgl::kGetParameterName: return ValidIndex(input) ? ffgl::FromPointer(kParameters[input].name) : 0;
        case ffgl::kGetParameterDefault:
            if (!ValidIndex(input)) return ffgl::kFailure;
            return input == kLabel ? ffgl::FromPointer(kLabelDefault) : ffgl::FromFloat(kParameters[input].defaultValue);
        case ffgl::kGetParameterType: return ValidIndex(input) ? kParameters[input].type : ffgl::kFailure;
        case ffgl::kGetParameterUsage: return ValidIndex(input) ? 0 : ffgl::kFailure;
        case ffgl::kGetParameterVisibility: return ValidIndex(input) ? 1 : ffgl::kFailure;
        case ffgl::kGetNumElements: return ValidIndex(input) ? kParameters[input].elementCount : ffgl::kFailure;
        case ffgl::kGetElementName: return ElementText(ffgl::ToPointer<ffgl::ElementReference>(input), true);
        case ffgl::kGetElementDefault: return ElementText(ffgl::ToPointer<ffgl::ElementReference>(input), false);
        case ffgl::kGetRange: {
            auto* range = ffgl::ToPointer<ffgl::RangeRecord>(input);
            if (range == nullptr || !ValidIndex(range->index)) return ffgl::kFailure;
            range->min = 0.0f;
            // Options range over their element indices (Draw_Mode 0 to 2); every other parameter
            // ranges 0 to 1.
            range->max = kParameters[range->index].elementCount > 0
                             ? static_cast<float>(kParameters[range->index].elementCount - 1)
                             : 1.0f;
            return ffgl::kSuccess;
        }
        case ffgl::kGetParameterGroup: return StringRequest(ffgl::ToPointer<ffgl::StringRequest>(input), false);
        case ffgl::kInstantiateGL: return Instantiate(ffgl::ToPointer<ffgl::Viewport>(input));
        default: return ffgl::kFailure;
    }
}

// Codes not handled per instance fall through to GlobalRequest, so a global request sent with a
// handle still gets an answer.
ffgl::Value InstanceRequest(Instance& instance, std::uint32_t code, ffgl::Value input) {
    switch (code) {
        case ffgl::kDeinstantiateGL: return Deinstantiate(&instance);
        case ffgl::kProcessOpenGL: return ProcessFrame(instance, ffgl::ToPointer<ffgl::ProcessFrame>(input));
        case ffgl::kSetParameter: {
            auto* record = ffgl::ToPointer<ffgl::SetParameterRecord>(input);
            if (record == nullptr || !ValidIndex(record->index)) return ffgl::kFailure;
            if (record->index == kLabel) {
                const char* text = ffgl::ToPointer<const char>(record->value);
                instance.label = text != nullptr ? text : "";
            } else {
                instance.values[record->index] = ffgl::ToFloat(record->value);
            }
            return ffgl::kSuccess;
        }
        case ffgl::kGetParameter:
            if (!ValidIndex(input)) return ffgl::kFailure;
            // The label is answered as a pointer into the instance's own string, which changes
            // when the label is set and goes away with the instance.
            return input == kLabel ? ffgl::FromPointer(instance.label.c_str()) : ffgl::FromFloat(instance.values[input]);
        case ffgl::kGetParameterDisplay:
            if (!ValidIndex(input)) return 0;
            if (input == kLabel) return ffgl::FromPointer(instance.label.c_str());
            // For example, 0.5 becomes "0.50".
            std::snprintf(gDisplayText, sizeof gDisplayText, "%.2f", instance.values[input]);
            return ffgl::FromPointer(gDisplayText);
        case ffgl::kGetParameterDisplayName: return StringRequest(ffgl::ToPointer<ffgl::StringRequest>(input), true);
        case ffgl::kSetTime:
            // Kept per instance for Show_Time and in the shared state for the tests.
            gState.time = instance.time = *ffgl::ToPointer<const double>(input);
            return ffgl::kSuccess;
        case ffgl::kSetBeatInfo: {
            const auto* beat = ffgl::ToPointer<const ffgl::BeatInfo>(input);
            gState.bpm = beat->bpm;
            gState.barPhase = instance.barPhase = beat->barPhase;
            return ffgl::kSuccess;
        }
        case ffgl::kSetHostInfo: {
            const auto* host = ffgl::ToPointer<const ffgl::HostInfo>(input);
            std::snprintf(gState.hostName, sizeof gState.hostName, "%s", host->name);
            std::snprintf(gState.hostVersion, sizeof gState.hostVersion, "%s", host->version);
            return ffgl::kSuccess;
        }
        // The rate arrives as the input value itself, not behind a pointer.
        case ffgl::kSetSampleRate: gState.sampleRate = static_cast<std::uint32_t>(input); return ffgl::kSuccess;
        case ffgl::kConnect: gState.connected = true; return ffgl::kSuccess;
        case ffgl::kDisconnect: gState.connected = false; return ffgl::kSuccess;
        case ffgl::kResize: gState.viewport = *ffgl::ToPointer<const ffgl::Viewport>(input); return ffgl::kSuccess;
        // Only input 0 reports status 1; any other index fails.
        case ffgl::kGetInputStatus: return input == 0 ? 1 : ffgl::kFailure;
        case ffgl::kGetParameterEvents: {
            auto* events = ffgl::ToPointer<ffgl::ParameterEventsRecord>(input);
            if (events == nullptr) return ffgl::kFailure;
            // The plugin never has parameter events to report.
            events->count = 0;
            return ffgl::kSuccess;
        }
        case ffgl::kEnablePluginCap: return ffgl::kFailure;
        default: return GlobalRequest(code, input);
    }
}

}  // namespace
}  // namespace zelto::fake

// Any non-null handle is taken as an Instance. With a null handle, the per-instance codes listed
// here fail, and everything else goes to GlobalRequest, which fails on codes it does not know.
TEST_PLUGIN_EXPORT ffgl::Value plugMain(std::uint32_t code, ffgl::Value input, void* instance) {
    using namespace zelto::fake;
    if (instance != nullptr) return InstanceRequest(*static_cast<Instance*>(instance), code, input);
    switch (code) {
        case ffgl::kDeinstantiateGL: case ffgl::kProcessOpenGL: case ffgl::kSetParameter:
        case ffgl::kGetParameter: case ffgl::kSetTime: case ffgl::kGetParameterDisplayName:
        case ffgl::kResize: case ffgl::kConnect: case ffgl::kDisconnect:
            return ffgl::kFailure;
        default: return GlobalRequest(code, input);
    }
}

// Stored in the shared state, where the tests can see what the host installed.
TEST_PLUGIN_EXPORT void SetLogCallback(ffgl::LogFn log) { zelto::fake::gState.log = log; }

// The address of the one shared state, so a test reads and resets the plugin's records in place.
TEST_PLUGIN_EXPORT zelto::fake::State* FakePluginState() { return &zelto::fake::gState; }
