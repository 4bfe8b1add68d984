#include "tools/ffgl_validate/validation_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "host/gl_state_check.h"
#include "tools/ffgl_validate/event_channel.h"

namespace ffgl_validate {

using zelto::host::HostClock;
using zelto::host::HostFramebuffer;
using zelto::host::InputTexture;
using zelto::host::PluginInstance;
using zelto::host::Rgba8Image;
using zelto::host::RgbaFloatImage;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kHostTempo = 120.0f;
constexpr std::uint32_t kMaxParameters = 4096;  // more is taken as a broken count
// glIs* is asked about every name up to this one; drivers hand out small names first.
constexpr std::uint32_t kProbedNames = 8192;

const char* CodeName(std::uint32_t code) {
    switch (code) {
        case 0: return "plugin information";
        case 2: return "deinitialise";
        case 4: return "parameter count";
        case 5: return "parameter name";
        case 6: return "parameter default";
        case 7: return "parameter display text";
        case 8: return "set parameter";
        case 9: return "get parameter";
        case 10: return "capability";
        case 13: return "extended information";
        case 15: return "parameter type";
        case 16: return "input status";
        case 17: return "process frame";
        case 18: return "instantiate";
        case 19: return "deinstantiate";
        case 20: return "set time";
        case 21: return "connect";
        case 22: return "disconnect";
        case 23: return "resize";
        case 31: return "option count";
        case 32: return "parameter usage";
        case 33: return "short name";
        case 34: return "initialise";
        case 35: return "option name";
        case 36: return "option value";
        case 37: return "set option value";
        case 38: return "beat information";
        case 39: return "host information";
        case 40: return "sample rate";
        case 41: return "parameter range";
        case 42: return "thumbnail";
        case 43: return "file extension count";
        case 44: return "file extension";
        case 45: return "parameter visibility";
        case 46: return "parameter events";
        case 47: return "option separator count";
        case 48: return "option separator";
        case 49: return "enable capability";
        case 50: return "parameter group";
        case 51: return "parameter display name";
        default: return "unknown code";
    }
}

bool IsTextType(std::uint32_t type) { return type == ffgl::kTypeText || type == ffgl::kTypeFile; }

std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::string Hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string Formatted(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000.0);
    return text;
}

std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

std::string CodeText(std::uint32_t code) {
    return "code " + std::to_string(code) + " (" + CodeName(code) + ")";
}

Rgba8Image MakeTestPicture(std::uint32_t width, std::uint32_t height) {
    Rgba8Image picture(width, height);
    const float centreX = 0.5f * static_cast<float>(width), centreY = 0.5f * static_cast<float>(height);
    const float radius = 0.35f * static_cast<float>(std::min(width, height)) + 0.5f;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            const float distance = std::hypot(static_cast<float>(x) - centreX, static_cast<float>(y) - centreY);
            float alpha = 0.6f + 0.4f * std::clamp((radius - distance) / 4.0f, 0.0f, 1.0f);
            if (u > 0.85f && v > 0.85f) alpha = 0.0f;  // a transparent corner
            std::uint8_t* pixel = picture.At(x, y);
            pixel[0] = ToByte(u * alpha);
            pixel[1] = ToByte(v * alpha);
            pixel[2] = ToByte((1.0f - u) * 0.8f * alpha);
            pixel[3] = ToByte(alpha);
        }
    }
    return picture;
}

Stage Stage::Create(RenderSize size, zelto::host::PixelFormat format, const InputTexture::Layout& layout) {
    Stage stage;
    stage.size = size;
    stage.input = InputTexture::Create(MakeTestPicture(size.width, size.height), layout);
    stage.target = HostFramebuffer::Create(size.width, size.height, format);
    return stage;
}

void Stage::Release() {
    input.Release();
    target.Release();
}

ValidationContext::ValidationContext(const Options& options, zelto::host::PluginLibrary& library,
                                     EventWriter& events)
    : options_(options), library_(library), events_(events) {
    library_.SetCallObserver([this](std::uint32_t code, ffgl::Value input, void* instance) {
        OnCall(code, input, instance);
    });
}

void ValidationContext::OnCall(std::uint32_t code, ffgl::Value input, void* instance) {
    lastCall_ = CodeText(code) + ", input " + Hex(input) + ", instance " +
                (instance != nullptr ? Hex(reinterpret_cast<std::uintptr_t>(instance)) : std::string("null"));
    events_.Call(lastCall_);
}

int ValidationContext::Scaled(int atOne, int atFive, int atTen) const {
    const int s = options_.strictness;
    return s <= 5 ? atOne + (atFive - atOne) * (s - 1) / 4 : atFive + (atTen - atFive) * (s - 5) / 5;
}

const PluginFacts& ValidationContext::Facts() {
    if (facts_) return *facts_;
    PluginFacts facts;
    facts.identity = library_.Info().value_or(zelto::host::PluginIdentity{});
    facts.minimumInputs = static_cast<std::uint32_t>(library_.Capability(ffgl::kCapMinimumInputFrames));
    facts.maximumInputs = static_cast<std::uint32_t>(library_.Capability(ffgl::kCapMaximumInputFrames));
    const std::uint32_t count = library_.ParameterCount();
    for (std::uint32_t index = 0; count <= kMaxParameters && index < count; ++index) {
        ParameterFacts parameter;
        parameter.index = index;
        parameter.name = library_.ParameterName(index).value_or("");
        parameter.type = static_cast<std::uint32_t>(library_.ParameterType(index));
        parameter.text = IsTextType(parameter.type);
        if (!parameter.text) parameter.defaultValue = library_.ParameterDefaultFloat(index);
        if (parameter.type == ffgl::kTypeOption) {
            const ffgl::Value elements = library_.ElementCount(index);
            for (std::uint32_t element = 0; elements != ffgl::kFailure && element < elements && element < 4096;
                 ++element) {
                parameter.elementValues.push_back(library_.ElementValue(index, element));
            }
        }
        if (const auto range = library_.Range(index)) {
            parameter.min = range->min;
            parameter.max = range->max;
        } else if (!parameter.elementValues.empty()) {
            const auto [low, high] =
                std::minmax_element(parameter.elementValues.begin(), parameter.elementValues.end());
            parameter.min = *low;
            parameter.max = *high;
        }
        facts.parameters.push_back(std::move(parameter));
    }
    facts_ = std::move(facts);
    return *facts_;
}

void ValidationContext::BeginTest(const std::string& group, const std::string& name) {
    result_ = TestResult{};
    result_.group = group;
    result_.name = name;
    extraFailures_ = 0;
    // Each test draws the same numbers whatever ran before it, so a restarted child and
    // --only reproduce it.
    rng_.seed(static_cast<std::uint32_t>(options_.seed ^ std::hash<std::string>{}(group + "/" + name)));
    library_.TakeStateViolations();
}

TestResult ValidationContext::TakeResult() {
    TestResult taken = result_;
    if (extraFailures_ > 0) {
        taken.message += " (and " + std::to_string(extraFailures_) + " further failure" +
                         (extraFailures_ > 1 ? "s" : "") + ")";
    }
    return taken;
}

void ValidationContext::Record(Status status, const std::string& message, const std::string& call) {
    if (result_.status == Status::kFail) {
        if (status == Status::kFail) ++extraFailures_;
        return;
    }
    if (status == Status::kWarn && result_.status == Status::kWarn) return;  // the first warning stays
    result_.status = status;
    result_.message = message;
    result_.call = call;
}

void ValidationContext::Fail(const std::string& message, const std::string& call) {
    Record(Status::kFail, message, call);
}

void ValidationContext::Warn(const std::string& message, const std::string& call) {
    Record(Status::kWarn, message, call);
}

void ValidationContext::Note(const std::string& text) {
    if (result_.status != Status::kPass) return;
    result_.message += (result_.message.empty() ? "" : "; ") + text;
}

bool ValidationContext::CheckState(const std::string& what) {
    const std::vector<std::string> violations = library_.TakeStateViolations();
    if (violations.empty()) return true;
    // Each violation reads "code N: what is wrong".
    const std::string& first = violations.front();
    std::string call = "a call";
    std::string text = first;
    const std::size_t colon = first.find(": ");
    if (first.rfind("code ", 0) == 0 && colon != std::string::npos) {
        call = CodeText(static_cast<std::uint32_t>(std::atoi(first.c_str() + 5)));
        text = first.substr(colon + 2);
    }
    if (violations.size() > 1) text += " (and " + std::to_string(violations.size() - 1) + " more)";
    Fail("GL state handed back: " + text, call + ", " + what);
    zelto::host::ResetGlStateToDefaults();
    return false;
}

double ValidationContext::NextHostTime() {
    hostTime_ += kFrameSeconds;
    return hostTime_;
}

std::optional<PluginInstance> ValidationContext::Instantiate(RenderSize size, const std::string& what) {
    std::optional<PluginInstance> instance = PluginInstance::Instantiate(library_, {0, 0, size.width, size.height});
    CheckState(what);
    if (!instance) Fail("instantiation answered failure at " + SizeText(size), CodeText(ffgl::kInstantiateGL) + ", " + what);
    return instance;
}

void ValidationContext::Release(PluginInstance& instance, const std::string& what) {
    if (instance.Handle() == nullptr) return;
    const ffgl::Value result = instance.Deinstantiate();
    if (result != ffgl::kSuccess) {
        Fail("deinstantiate answered " + Hex(result) + " instead of success",
             CodeText(ffgl::kDeinstantiateGL) + ", " + what);
    }
    CheckState(what);
}

bool ValidationContext::Frame(PluginInstance& instance, Stage& stage, const std::string& what,
                              const ffgl::Viewport* viewport) {
    return FrameAt(instance, stage, HostClock::At(NextHostTime(), kHostTempo), what, viewport);
}

bool ValidationContext::FrameAt(PluginInstance& instance, Stage& stage, const HostClock& clock,
                                const std::string& what, const ffgl::Viewport* viewport) {
    const ffgl::Value result = instance.RenderFrame(clock, stage.target, stage.input.Info(), viewport);
    bool ok = CheckState(what);
    if (result != ffgl::kSuccess) {
        Fail("the frame answered " + Hex(result) + " instead of success", CodeText(ffgl::kProcessOpenGL) + ", " + what);
        ok = false;
    }
    return ok;
}

ffgl::Value ValidationContext::SetValue(PluginInstance& instance, const ParameterFacts& parameter, float value) {
    if (parameter.text) return instance.SetParameterText(parameter.index, std::to_string(value));
    return instance.SetParameter(parameter.index, value);
}

zelto::host::GlObjectCount CountObjects() { return zelto::host::CountGlObjects(kProbedNames); }

int TotalObjects(const zelto::host::GlObjectCount& count) {
    return count.textures + count.buffers + count.framebuffers + count.renderbuffers + count.vertexArrays +
           count.programs + count.shaders + count.samplers + count.queries;
}

std::string GrowthText(const zelto::host::GlObjectCount& before, const zelto::host::GlObjectCount& after) {
    std::string text;
    const auto add = [&text](const char* kind, int from, int to) {
        if (to > from) text += (text.empty() ? "" : ", ") + std::string(kind) + " +" + std::to_string(to - from);
    };
    add("textures", before.textures, after.textures);
    add("buffers", before.buffers, after.buffers);
    add("framebuffers", before.framebuffers, after.framebuffers);
    add("renderbuffers", before.renderbuffers, after.renderbuffers);
    add("vertex arrays", before.vertexArrays, after.vertexArrays);
    add("programs", before.programs, after.programs);
    add("shaders", before.shaders, after.shaders);
    add("samplers", before.samplers, after.samplers);
    add("queries", before.queries, after.queries);
    return text;
}

std::optional<std::string> NonFiniteValues(const RgbaFloatImage& image) {
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        if (!std::isfinite(image.pixels[i])) {
            if (count == 0) first = i / 4;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return std::to_string(count) + " NaN or Inf values, the first at pixel (" +
           std::to_string(first % image.width) + ", " + std::to_string(first / image.width) + ")";
}

double DifferingShare(const Rgba8Image& a, const Rgba8Image& b, int threshold, std::uint32_t border) {
    if (a.width != b.width || a.height != b.height) return 1.0;
    std::size_t differing = 0, total = 0;
    for (std::uint32_t y = border; y + border < a.height; ++y) {
        for (std::uint32_t x = border; x + border < a.width; ++x) {
            const std::uint8_t* p = a.At(x, y);
            const std::uint8_t* q = b.At(x, y);
            bool differs = false;
            for (int c = 0; c < 4; ++c) differs = differs || std::abs(int{p[c]} - int{q[c]}) > threshold;
            differing += differs ? 1 : 0;
            ++total;
        }
    }
    return total == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(total);
}

}  // namespace ffgl_validate
