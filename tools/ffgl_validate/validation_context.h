// What every test of a group's child process works with: the loaded plugin on the child's GL
// context, the facts read from its boundary once, a seeded random generator, the profile the
// verdict follows, and the result of the running test. The helpers check every answer and the
// GL state handed back, and record every distinct offending call.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/plugin_instance.h"
#include "host/plugin_library.h"
#include "tools/ffgl_validate/call_text.h"
#include "tools/ffgl_validate/options.h"
#include "tools/ffgl_validate/output_checks.h"
#include "tools/ffgl_validate/plugin_facts.h"
#include "tools/ffgl_validate/stage.h"
#include "tools/ffgl_validate/test_result.h"
#include "tools/ffgl_validate/texts.h"

namespace ffgl_validate {

class EventWriter;
struct TestCase;

class ValidationContext {
public:
    // `library` is null for the tests that load the plugin themselves (the load group).
    ValidationContext(const Options& options, zelto::host::PluginLibrary* library, EventWriter& events);

    const Options& Settings() const { return options_; }
    zelto::host::PluginLibrary& Library() { return *library_; }
    CallDescriber& Calls() { return describer_; }
    const PluginFacts& Facts();
    std::mt19937& Rng() { return rng_; }
    // A count that grows with strictness (ScaledByStrictness).
    int Scaled(int atOne, int atFive, int atTen) const;

    void BeginTest(const std::string& group, const TestCase& test);
    TestResult TakeResult();

    // Where a test iterates, each pass is a step: Step(index, what) begins step `index` and
    // answers whether to run it (with --step only the one named runs). Each step draws its own
    // random numbers, so that it runs alone as it ran among the others; a failure names the step
    // it happened in.
    bool Step(int index, const std::string& what);
    // Replay in one process: steps and results are printed as they come.
    void EchoSteps(bool echo) { echoSteps_ = echo; }

    // The first failure is the result; later ones are counted, and every distinct offending
    // call is listed. A warning never hides a failure.
    void Fail(const std::string& message, const std::string& call = "");
    void Warn(const std::string& message, const std::string& call = "");
    // What hosts never meet (answers past the parameter table, a name without a terminator), or
    // meet only on some machines: a failure in the strict profile, a warning in the host profile
    // that says why there (hostNote).
    void FailStrict(const std::string& message, const std::string& call = "",
                    const std::string& hostNote = "harmless in hosts");
    void Note(const std::string& text);  // what a test measured, shown even when it passes
    bool Failed() const { return result_.status == Status::kFail; }

    std::string LastCall() const { return lastCall_; }
    // For tests that load the plugin themselves: its requests are named like every other's.
    void Observe(zelto::host::PluginLibrary& library);
    // What the test is about to do outside a request that may still crash (loading the library):
    // named like a call, for the report of a crash.
    void Doing(const std::string& what);

    // Stages fed as the plugin asks: its minimum number of inputs unless told otherwise.
    Stage MakeStage(RenderSize size, zelto::host::PixelFormat format = zelto::host::PixelFormat::kRgba8,
                    const zelto::host::InputTexture::Layout& layout = {});
    std::uint32_t FedInputs();    // the minimum
    std::uint32_t MostInputs();   // the maximum, at most a handful

    // Host requests with their answers and the GL state checked; `what` names the moment in
    // the messages ("1x1 frame 2"). A frame feeds every input of the stage.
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
    void Seed(std::uint64_t salt);

    const Options& options_;
    zelto::host::PluginLibrary* library_;
    EventWriter& events_;
    std::optional<PluginFacts> facts_;
    CallDescriber describer_;
    std::mt19937 rng_;
    std::string testKey_;  // "group/test"
    int step_ = -1;        // the running step
    std::string stepText_;
    bool stepRan_ = false;
    bool echoSteps_ = false;
    TestResult result_;
    std::set<std::string> seenCalls_;  // of the findings behind the result's status
    int extraFailures_ = 0;
    bool failuresWarn_ = false;  // a probe beyond what hosts do, in the host profile
    std::string lastCall_;
    std::vector<std::string> uncheckedCalls_;  // made since the GL state was last checked
    double hostTime_ = 0.0;
};

}  // namespace ffgl_validate
