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

#include "host/plugin_instance.h"
#include "host/plugin_library.h"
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
    ValidationContext(const Options& options, zelto::host::PluginLibrary& library, EventWriter& events);

    const Options& Settings() const { return options_; }
    zelto::host::PluginLibrary& Library() { return library_; }
    const PluginFacts& Facts();
    std::mt19937& Rng() { return rng_; }
    // A count that grows with strictness, linearly from atOne at 1 to atFive at 5 and on to
    // atTen at 10: strictness 5, the default, stays quick enough for CI on a software rasteriser.
    int Scaled(int atOne, int atFive, int atTen) const;

    void BeginTest(const std::string& group, const TestCase& test);
    TestResult TakeResult();

    // The first failure is the result; later ones are counted, and every distinct offending
    // call is listed. A warning never hides a failure.
    void Fail(const std::string& message, const std::string& call = "");
    void Warn(const std::string& message, const std::string& call = "");
    // What hosts never meet (answers past the parameter table, a name without a terminator):
    // a failure in the strict profile, a warning in the host profile.
    void FailStrict(const std::string& message, const std::string& call = "");
    void Note(const std::string& text);  // what a test measured, shown even when it passes
    bool Failed() const { return result_.status == Status::kFail; }

    std::string LastCall() const { return lastCall_; }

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

    const Options& options_;
    zelto::host::PluginLibrary& library_;
    EventWriter& events_;
    std::optional<PluginFacts> facts_;
    std::mt19937 rng_;
    TestResult result_;
    std::set<std::string> seenCalls_;  // of the findings behind the result's status
    int extraFailures_ = 0;
    bool failuresWarn_ = false;  // a probe beyond what hosts do, in the host profile
    std::string lastCall_;
    double hostTime_ = 0.0;
};

}  // namespace ffgl_validate
