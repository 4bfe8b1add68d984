/*
 * Holds the state that one child's tests share. BeginTest resets the result, reseeds the generator
 * from the "group/test" key and discards pending GL state violations. Step reseeds again for each
 * step. Instantiate, Frame and Release make host requests, check their answers and then run
 * CheckState, which pins each GL state violation on one of the calls the library observer recorded
 * since the last check. Fail, Warn and FailStrict all go through Record, which keeps the gravest
 * finding and a deduplicated list of calls. TakeResult adds the count of further failures.
 */
#include "tools/ffgl_validate/validation_context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "host/gl_state_check.h"
#include "tools/ffgl_validate/child_process.h"
#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/groups.h"

namespace ffgl_validate {

using zelto::host::HostClock;
using zelto::host::PluginInstance;

namespace {

// Each NextHostTime adds 1/60 s: after three frames the host time is 0.05 s.
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kHostTempo = 120.0f;
// Inputs fed at most, whatever a plugin's maximum: enough to see a plugin use each.
constexpr std::uint32_t kMostFedInputs = 4;
// Calls remembered between two state checks, to name the one that left the state changed.
constexpr std::size_t kMostUncheckedCalls = 4096;

}  // namespace

ValidationContext::ValidationContext(const Options& options, zelto::host::PluginLibrary* library,
                                     EventWriter& events)
    : options_(options), library_(library), events_(events) {
    // The observer is installed only when a library is given; the load tests call Observe
    // themselves once they have loaded it.
    if (library_ != nullptr) Observe(*library_);
}

void ValidationContext::Observe(zelto::host::PluginLibrary& library) {
    // The lambda captures this, so every request the library reports is described, sent as an
    // event and remembered for CheckState.
    library.SetCallObserver([this](std::uint32_t code, ffgl::Value input, void* instance) {
        OnCall(code, input, instance);
    });
}

// Unlike OnCall, this does not add to uncheckedCalls_, so CheckState never pins a violation on a
// step named here.
void ValidationContext::Doing(const std::string& what) {
    lastCall_ = what;
    events_.Call(what);
    NoteLastCall(what);
}

void ValidationContext::OnCall(std::uint32_t code, ffgl::Value input, void* instance) {
    lastCall_ = describer_.Describe(code, input, instance);
    events_.Call(lastCall_);
    NoteLastCall(lastCall_);
    // The cap bounds memory between checks; once it is reached, calls are dropped, and CheckState
    // may then name a violation by its code alone.
    if (uncheckedCalls_.size() < kMostUncheckedCalls) uncheckedCalls_.push_back(lastCall_);
}

int ValidationContext::Scaled(int atOne, int atFive, int atTen) const {
    return ScaledByStrictness(options_.strictness, atOne, atFive, atTen);
}

const PluginFacts& ValidationContext::Facts() {
    // Facts are read once, on first use, which requires a library. The describer keeps a pointer
    // to the stored parameters, and facts_ is assigned only here.
    if (!facts_) {
        facts_ = ReadFacts(*library_);
        describer_.SetParameters(&facts_->parameters);
    }
    return *facts_;
}

void ValidationContext::Seed(std::uint64_t salt) {
    // The seed mixes the options seed, the hash of "group/test" and the salt, truncated to 32
    // bits. std::hash of a string is specific to the standard library, so seeds can differ between
    // builds made with different libraries.
    rng_.seed(static_cast<std::uint32_t>(options_.seed ^ std::hash<std::string>{}(testKey_) ^ salt));
}

void ValidationContext::BeginTest(const std::string& group, const TestCase& test) {
    result_ = TestResult{};
    result_.group = group;
    result_.name = test.name;
    seenCalls_.clear();
    extraFailures_ = 0;
    // In the host profile, a test marked as probing beyond hosts has its failures recorded as
    // warnings.
    failuresWarn_ = test.beyondHosts && options_.profile == Profile::kHost;
    testKey_ = group + "/" + test.name;
    describer_.Restart();
    step_ = -1;
    stepText_.clear();
    stepRan_ = false;
    // Each test draws the same numbers whatever ran before it, so a restarted child and
    // --only reproduce it.
    Seed(0);
    // Violations left by earlier tests are discarded so they are not charged to this test.
    if (library_ != nullptr) library_->TakeStateViolations();
    uncheckedCalls_.clear();
}

bool ValidationContext::Step(int index, const std::string& what) {
    // With a step option set, any other index returns before step_ changes, so findings keep the
    // last step that actually ran.
    if (options_.step >= 0 && index != options_.step) return false;
    step_ = index;
    stepText_ = what;
    stepRan_ = true;
    // The salt is (index+1) times a 64-bit constant, wrapping, so step 0 differs from BeginTest's
    // salt 0 and a step draws the same numbers alone as among the others.
    Seed((static_cast<std::uint64_t>(index) + 1) * 0x9E3779B97F4A7C15ull);
    events_.Step(index, what);
    if (echoSteps_) {
        std::printf("step %d: %s\n", index, what.c_str());
        std::fflush(stdout);
    }
    return true;
}

TestResult ValidationContext::TakeResult() {
    // Copies the result so the message suffix is not applied twice: three failures leave
    // extraFailures_ at 2 and add " (and 2 further failures)".
    TestResult taken = result_;
    if (extraFailures_ > 0) {
        taken.message += " (and " + std::to_string(extraFailures_) + " further failure" +
                         (extraFailures_ > 1 ? "s" : "") + ")";
    }
    // A step option naming a step the test never reached overrides any result with a failure.
    if (options_.step >= 0 && !stepRan_) {
        taken.status = Status::kFail;
        taken.message = "the test has no step " + std::to_string(options_.step) + " with these settings";
    }
    return taken;
}

void ValidationContext::Record(Status status, const std::string& message, const std::string& call) {
    // The enum's order (pass, warn, fail) ranks findings, so a warning after a failure changes
    // nothing.
    if (status < result_.status) return;
    if (status > result_.status) {  // the first finding of a graver kind: it becomes the result
        result_.status = status;
        result_.message = message;
        result_.call = call;
        result_.step = step_;
        result_.stepText = stepText_;
        result_.calls.clear();
        result_.callCount = 0;
        seenCalls_.clear();
    } else if (status == Status::kFail) {
        ++extraFailures_;
    }
    // Calls are deduplicated by their text. callCount counts every distinct call, while the list
    // stops at kListedCalls. Because seenCalls_ is cleared when the status escalates, a call first
    // seen under a warning is listed again under the failure.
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

void ValidationContext::FailStrict(const std::string& message, const std::string& call, const std::string& hostNote) {
    // In the host profile the warning carries the reason, for example "… (harmless in hosts: a
    // failure in the strict profile)".
    if (options_.profile == Profile::kStrict) return Fail(message, call);
    Warn(message + " (" + hostNote + ": a failure in the strict profile)", call);
}

void ValidationContext::Note(const std::string& text) {
    // Notes are kept only while the test passes; after a warning or failure, the message belongs
    // to that finding.
    if (result_.status != Status::kPass) return;
    result_.message += (result_.message.empty() ? "" : "; ") + text;
}

// The plugin's minimum number of inputs, capped at kMostFedInputs: a minimum of 2 gives 2, and a
// minimum of 10 gives 4.
std::uint32_t ValidationContext::FedInputs() { return std::min(Facts().minimumInputs, kMostFedInputs); }

std::uint32_t ValidationContext::MostInputs() {
    // A plugin with minimum 1 and maximum 2 gets 2; a maximum below the minimum still yields the
    // minimum.
    return std::max(FedInputs(), std::min(Facts().maximumInputs, kMostFedInputs));
}

Stage ValidationContext::MakeStage(RenderSize size, zelto::host::PixelFormat format,
                                   const zelto::host::InputTexture::Layout& layout) {
    return Stage::Create(size, FedInputs(), format, layout);
}

bool ValidationContext::CheckState(const std::string& what) {
    // Taking the violations and swapping out the calls both empty them, so the next check sees
    // only what happens after this one.
    const std::vector<std::string> violations = library_->TakeStateViolations();
    std::vector<std::string> calls;
    calls.swap(uncheckedCalls_);
    if (violations.empty()) return true;
    // Each violation reads "code N: what is wrong"; the first is named by the call that made it,
    // the first of that code among the calls since the last check (violations come in call order).
    const std::string& first = violations.front();
    std::string call = "a call";
    std::string text = first;
    const std::size_t colon = first.find(": ");
    // A violation "code N: text" is parsed by reading N from offset 5 and rebuilding its CodeText
    // prefix. The first remembered call that begins with that prefix names it; when none does, the
    // code text itself is used.
    if (first.rfind("code ", 0) == 0 && colon != std::string::npos) {
        const std::string code = CodeText(static_cast<std::uint32_t>(std::atoi(first.c_str() + 5)));
        const auto made = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(code, 0) == 0; });
        call = made != calls.end() ? *made : code;
        text = first.substr(colon + 2);
    }
    if (violations.size() > 1) text += " (and " + std::to_string(violations.size() - 1) + " more)";
    Fail("GL state handed back: " + text, call + " (" + what + ")");
    // The state is reset so that later checks do not report the same leftover state again.
    zelto::host::ResetGlStateToDefaults();
    return false;
}

double ValidationContext::NextHostTime() {
    hostTime_ += kFrameSeconds;
    return hostTime_;
}

std::optional<PluginInstance> ValidationContext::Instantiate(RenderSize size, const std::string& what) {
    // The viewport starts at the origin and covers the whole size.
    std::optional<PluginInstance> instance = PluginInstance::Instantiate(*library_, {0, 0, size.width, size.height});
    if (instance) describer_.Instantiated(instance->Handle());
    // The state is checked even when instantiation failed, since a failed call can still leave
    // state changed.
    CheckState(what);
    if (!instance) Fail("instantiation answered failure at " + SizeText(size), CodeText(ffgl::kInstantiateGL) + ", " + what);
    return instance;
}

void ValidationContext::Release(PluginInstance& instance, const std::string& what) {
    // A null handle means there is nothing to deinstantiate, so no request is made.
    if (instance.Handle() == nullptr) return;
    // The handle is kept so the describer forgets the same handle the request used.
    void* handle = instance.Handle();
    const ffgl::Value result = instance.Deinstantiate();
    describer_.Released(handle);
    if (result != ffgl::kSuccess) {
        Fail("deinstantiate answered " + Hex(result) + " instead of success",
             CodeText(ffgl::kDeinstantiateGL) + ", " + what);
    }
    CheckState(what);
}

bool ValidationContext::Frame(PluginInstance& instance, Stage& stage, const std::string& what,
                              const ffgl::Viewport* viewport) {
    // Each frame advances host time by 1/60 s at a tempo of 120.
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
    // InputArray is null when the stage has no inputs, as for a source plugin.
    const ffgl::Value result = instance.ProcessFrame(stage.InputArray(), stage.InputCount(), stage.target.Framebuffer());
    // The state is checked before the answer, so a single frame can record both a state violation
    // and a failing answer; either one makes the result false.
    bool ok = CheckState(what);
    if (result != ffgl::kSuccess) {
        Fail("the frame answered " + Hex(result) + " instead of success", CodeText(ffgl::kProcessOpenGL) + ", " + what);
        ok = false;
    }
    return ok;
}

ffgl::Value ValidationContext::SetValue(PluginInstance& instance, const ParameterFacts& parameter, float value) {
    // Text parameters get the value through std::to_string, which prints six decimals: 0.5 becomes
    // "0.500000".
    if (parameter.text) return instance.SetParameterText(parameter.index, std::to_string(value));
    return instance.SetParameter(parameter.index, value);
}

}  // namespace ffgl_validate
