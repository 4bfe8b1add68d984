#include "tools/ffgl_validate/validation_context.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "host/gl_state_check.h"
#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/groups.h"

namespace ffgl_validate {

using zelto::host::HostClock;
using zelto::host::PluginInstance;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kHostTempo = 120.0f;
// Inputs fed at most, whatever a plugin's maximum: enough to see a plugin use each.
constexpr std::uint32_t kMostFedInputs = 4;

}  // namespace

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
    if (!facts_) facts_ = ReadFacts(library_);
    return *facts_;
}

void ValidationContext::BeginTest(const std::string& group, const TestCase& test) {
    result_ = TestResult{};
    result_.group = group;
    result_.name = test.name;
    seenCalls_.clear();
    extraFailures_ = 0;
    failuresWarn_ = test.beyondHosts && options_.profile == Profile::kHost;
    // Each test draws the same numbers whatever ran before it, so a restarted child and
    // --only reproduce it.
    rng_.seed(static_cast<std::uint32_t>(options_.seed ^ std::hash<std::string>{}(group + "/" + test.name)));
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
    if (status < result_.status) return;
    if (status > result_.status) {  // the first finding of a graver kind: it becomes the result
        result_.status = status;
        result_.message = message;
        result_.call = call;
        result_.calls.clear();
        result_.callCount = 0;
        seenCalls_.clear();
    } else if (status == Status::kFail) {
        ++extraFailures_;
    }
    if (call.empty() || !seenCalls_.insert(call).second) return;
    ++result_.callCount;
    if (static_cast<int>(result_.calls.size()) < kListedCalls) result_.calls.push_back({call, message});
}

void ValidationContext::Fail(const std::string& message, const std::string& call) {
    Record(failuresWarn_ ? Status::kWarn : Status::kFail, message, call);
}

void ValidationContext::Warn(const std::string& message, const std::string& call) {
    Record(Status::kWarn, message, call);
}

void ValidationContext::FailStrict(const std::string& message, const std::string& call) {
    if (options_.profile == Profile::kStrict) return Fail(message, call);
    Warn(message + " (harmless in hosts: a failure in the strict profile)", call);
}

void ValidationContext::Note(const std::string& text) {
    if (result_.status != Status::kPass) return;
    result_.message += (result_.message.empty() ? "" : "; ") + text;
}

std::uint32_t ValidationContext::FedInputs() { return std::min(Facts().minimumInputs, kMostFedInputs); }

std::uint32_t ValidationContext::MostInputs() {
    return std::max(FedInputs(), std::min(Facts().maximumInputs, kMostFedInputs));
}

Stage ValidationContext::MakeStage(RenderSize size, zelto::host::PixelFormat format,
                                   const zelto::host::InputTexture::Layout& layout) {
    return Stage::Create(size, FedInputs(), format, layout);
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
    // As a host does: time and beat (a plugin that takes no host time may refuse the time),
    // the target bound with the viewport, then the frame.
    instance.SetTime(clock.timeSeconds);
    instance.SetBeatInfo(clock.bpm, clock.barPhase);
    if (viewport != nullptr) {
        stage.target.Bind(*viewport);
    } else {
        stage.target.Bind();
    }
    const ffgl::Value result = instance.ProcessFrame(stage.InputArray(), stage.InputCount(), stage.target.Framebuffer());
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

}  // namespace ffgl_validate
