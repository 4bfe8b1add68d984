/*
 * Runs the validator's tests in a child process, or in the validator's own process for a replay,
 * reporting through an EventWriter or a callback. RunGroupChild takes one of three paths: the
 * probe, which only loads the plugin and reports its information; a fuzz sequence; or a range of a
 * group's tests through RunTests. RunTests prepares the plugin in order: a shared GL context, then
 * loading, then the log callback, then the information request, then initialise. After each test
 * it resets host GL state, and at the end it deinitialises and unloads the plugin. ReplayTest runs
 * one named test through the same RunTests, with steps echoed and crashes reported with the last
 * call.
 */
#include "tools/ffgl_validate/child_main.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#include "host/gl_context.h"
#include "host/gl_state_check.h"
#include "host/host_error.h"
#include "host/plugin_library.h"
#include "tools/ffgl_validate/child_process.h"
#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/fuzz.h"
#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/reports.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::HostError;
using zelto::host::PluginLibrary;

// This exit status marks a child whose set-up (load, information or initialise) failed; it is
// distinct from the 0 that RunTests returns after its tests have run.
constexpr int kSetupFailed = 3;

void LogToStandardError(const char* message) {
    // A null message from the plugin is printed as '(null)' rather than passed to %s.
    std::fprintf(stderr, "plugin log: %s\n", message != nullptr ? message : "(null)");
}

const char* TypeName(std::uint32_t type) {
    switch (type) {
        case ffgl::kEffect: return "effect";
        case ffgl::kSource: return "source";
        case ffgl::kMixer: return "mixer";
        default: return "unknown type";
    }
}

int Probe(const Options& options, EventWriter& events) {
    std::unique_ptr<PluginLibrary> library;
    try {
        // Load failures arrive as HostError and become a fatal event with the set-up status.
        library = PluginLibrary::Load(options.pluginPath);
    } catch (const HostError& error) {
        events.Fatal(error.what());
        return kSetupFailed;
    }
    const auto info = library->Info();
    // A null answer to the information request ends the probe, and nothing else is asked of the
    // plugin.
    if (!info) {
        events.Fatal("plugin '" + options.pluginPath + "' answers no plugin information (code 0 gave a null pointer)");
        return kSetupFailed;
    }
    // The probe writes a single 'plugin' event, with the API version joined as major.minor (2 and
    // 1 give '2.1'); it never initialises the plugin.
    events.Write({{"event", "plugin"},
                  {"name", info->name},
                  {"id", info->uniqueId},
                  {"type", TypeName(info->pluginType)},
                  {"api", std::to_string(info->apiMajor) + "." + std::to_string(info->apiMinor)}});
    return 0;
}

}  // namespace

std::unique_ptr<PluginLibrary> LoadOnContext(const Options& options, std::string& fatal) {
    try {
        // The shared context is created before the library loads, so the plugin is loaded with a
        // context already in place.
        zelto::host::GlContext::Shared();
        return PluginLibrary::Load(options.pluginPath);
    } catch (const HostError& error) {
        // A failure in either step arrives as HostError; its message goes to the caller and null
        // is returned.
        fatal = error.what();
        return nullptr;
    }
}

std::string InitialisePlugin(PluginLibrary& library) {
    // The log callback is set before any other request, so messages written during the information
    // request or initialise reach standard error.
    library.SetLogCallback(LogToStandardError);
    if (!library.Info()) return "code 0 (plugin information) answered a null pointer";
    // A non-success answer makes the whole run fail its set-up, not just one test.
    if (library.Initialise() != ffgl::kSuccess) return "code 34 (initialise) answered failure; a host drops the plugin here";
    return "";
}

namespace {

void ResetHostState() {
    // Each test starts from default GL state with no framebuffer bound, whatever the previous test
    // left behind.
    zelto::host::ResetGlStateToDefaults();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Runs tests first..last of a group as a host would have the plugin: on a GL context, loaded,
// told where to log, and initialised (unless the group loads it itself). Answers the set-up
// failure, if any, in `fatal`.
int RunTests(const Options& options, const Group& group, int first, int last, EventWriter& events, bool echo,
             const std::function<void(int, const TestResult&)>& onResult, std::string& fatal) {
    std::unique_ptr<PluginLibrary> library;
    // The plugin is loaded and initialised here only when loadsPlugin is set; otherwise library
    // stays null and the context gets none.
    if (group.loadsPlugin) {
        library = LoadOnContext(options, fatal);
        if (!library) return kSetupFailed;
    }
    // The context borrows the library pointer, which is null when this group did not load the
    // plugin.
    ValidationContext context(options, library.get(), events);
    context.EchoSteps(echo);
    if (library) {
        fatal = InitialisePlugin(*library);
        // An initialise failure returns before any test begins, so no Begin event is written for
        // this run.
        if (!fatal.empty()) return kSetupFailed;
    }
    for (int index = first; index <= last; ++index) {
        const TestCase& test = group.tests[static_cast<std::size_t>(index)];
        events.Begin(index, test.name);
        context.BeginTest(group.name, test);
        // Checking is turned on again before each test, so a setting one test changed does not
        // carry into the next.
        if (library) library->SetStateChecking(true, false);
        const auto start = std::chrono::steady_clock::now();
        // Both clocks start after BeginTest and stop after the GL reset and TakeResult, so the
        // reset is counted in the test's time.
        const double cpuStart = ProcessCpuSeconds();
        try {
            test.run(context);
        } catch (const std::exception& error) {
            // The host library throws when it cannot go on (a framebuffer it cannot make, a
            // plugin writing past a string buffer): the test fails, the group goes on.
            context.Fail(std::string("stopped: ") + error.what(), context.LastCall());
        }
        // The reset runs only when the plugin was loaded here, and it runs even after a test
        // threw.
        if (library) ResetHostState();
        TestResult result = context.TakeResult();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.cpuSeconds = ProcessCpuSeconds() - cpuStart;
        onResult(index, result);
    }
    // Deinitialise comes after all the tests and before the end event and the unload.
    if (library) library->Deinitialise();
    events.End();
    library.reset();  // unloads the plugin: a crash here is reported as one of the teardown
    return 0;
}

}  // namespace

int RunGroupChild(const Options& options) {
    // Crash handling is set up first, so on Windows a crash at any later point, the plugin load
    // included, ends the child with its exception code.
    PrepareChildForCrashes();
    EventWriter events(options.resultsPath);
    if (options.runGroup == kProbeGroup) return Probe(options, events);
    // A sequence file, or a request to generate one, sends the child to the fuzz runner instead of
    // to a group.
    if (!options.sequencePath.empty() || options.generateSequence) return RunSequenceChild(options, events);
    const Group& group = *FindGroup(options.runGroup);
    const int count = static_cast<int>(group.tests.size());
    // A negative lastTest means the group's end, and a larger one is clamped: lastTest 99 in a
    // 10-test group stops at index 9.
    const int last = options.lastTest >= 0 ? std::min(options.lastTest, count - 1) : count - 1;
    std::string fatal;
    const int status = RunTests(options, group, options.firstTest, last, events, false,
                                [&events](int index, const TestResult& result) { events.Result(index, result); }, fatal);
    // The fatal message is written only after RunTests has returned.
    if (!fatal.empty()) events.Fatal(fatal);
    return status;
}

int ReplayTest(const Options& options) {
    // The replay name has the form GROUP/TEST and is split at the first slash.
    const std::size_t slash = options.replay.find('/');
    const Group& group = *FindGroup(options.replay.substr(0, slash));
    const std::string name = options.replay.substr(slash + 1);
    int index = 0;
    while (group.tests[static_cast<std::size_t>(index)].name != name) ++index;
    std::printf("ffgl_validate: replaying %s%s in this process (seed %llu): a crash stops a debugger at the fault\n",
                options.replay.c_str(), options.step >= 0 ? (" step " + std::to_string(options.step)).c_str() : "",
                static_cast<unsigned long long>(options.seed));
    // The banner is flushed before anything runs, so it is already out if the plugin then crashes
    // the process.
    std::fflush(stdout);
    // From here on, a crash first prints the last noted request.
    ReportCrashesWithLastCall();
    EventWriter events("");
    Status status = Status::kPass;
    std::string fatal;
    // The single test runs with echo on, so its steps are printed as they happen; the callback
    // prints its result line and keeps its status.
    RunTests(options, group, index, index, events, true,
             [&status](int, const TestResult& result) {
                 PrintTestLine(stdout, result);
                 status = result.status;
             },
             fatal);
    if (!fatal.empty()) {
        std::fprintf(stderr, "ffgl_validate: error: %s\n", fatal.c_str());
        return 1;
    }
    // When a single step was asked for and did not fail on its own, the user is pointed to the
    // whole test, built by ReplayCommand with step -1.
    if (options.step >= 0 && status != Status::kFail) {
        std::printf("step %d passes on its own; where it failed in a whole run it depends on the steps before it, "
                    "and the whole test replays it: %s\n",
                    options.step, ReplayCommand(options, group.name, name, -1).c_str());
    }
    return status == Status::kFail ? 1 : 0;
}

}  // namespace ffgl_validate
