/*
 * Runs test groups in child processes and turns each child's event file and exit into results.
 * RunGroup cuts a group into ranges with LastTestOfChild and starts one child per range through
 * RunChild. While the child runs, it tracks the test running, its step and the last plugin call
 * from the events. After the exit it blames a crash or timeout on that test, on set-up or on
 * teardown. RunChild polls the child, drains new events and moves a deadline at each one.
 * ProbePlugin reuses RunChild with the probe group to read the plugin's identity.
 */
#include "tools/ffgl_validate/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/texts.h"

namespace ffgl_validate {
namespace {

using Clock = std::chrono::steady_clock;
// How often RunChild drains events and polls the child.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr double kBeyondHostsTimeoutSeconds = 30.0;

std::string ResultsPath(const Options& childOptions) {
    // The counter makes each path unique within this process, and the process id keeps concurrent
    // runs apart, for example "ffgl_validate_1234_render_3.events".
    static int children = 0;
    const std::string what = !childOptions.runGroup.empty() ? childOptions.runGroup : std::string("sequence");
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    return (folder / ("ffgl_validate_" + std::to_string(CurrentProcessId()) + "_" + what + "_" +
                      std::to_string(++children) + ".events")).string();
}

// In the host profile a probe beyond what hosts do may only warn, and a plugin that reads
// freed memory there may hang: it gets a short timeout.
bool WarnsOnly(const Options& options, const TestCase& test) {
    return test.beyondHosts && options.profile == Profile::kHost;
}

double TestTimeout(const Options& options, const TestCase& test) {
    // Example: --timeout 120 gives 30 s for a warn-only test, and --timeout 10 stays 10.
    return WarnsOnly(options, test) ? std::min(options.timeoutSeconds, kBeyondHostsTimeoutSeconds) : options.timeoutSeconds;
}

TestResult Result(const std::string& group, const std::string& name, Status status, const std::string& message,
                  const std::string& call, double seconds = 0.0) {
    TestResult result;
    result.group = group;
    result.name = name;
    result.status = status;
    result.message = message;
    result.call = call;
    result.seconds = seconds;
    return result;
}

// The last test one child runs from `first` on: a test that needs a fresh process runs alone,
// and the others stop before the next such test.
int LastTestOfChild(const Group& group, int first) {
    const int count = static_cast<int>(group.tests.size());
    // Example: with tests A, B (own process), C, D, a child starting at 0 runs only A, then B
    // alone, then C through D.
    if (group.tests[static_cast<std::size_t>(first)].ownProcess) return first;
    int last = first;
    while (last + 1 < count && !group.tests[static_cast<std::size_t>(last + 1)].ownProcess) ++last;
    return last;
}

}  // namespace

ChildRun RunChild(Options childOptions, const std::function<double(int)>& timeoutFor,
                  const std::function<void(const nlohmann::json&)>& onEvent) {
    ChildRun run;
    childOptions.resultsPath = ResultsPath(childOptions);
    std::error_code ignored;
    // Removes any stale file so the reader sees only this child's events.
    std::filesystem::remove(childOptions.resultsPath, ignored);
    auto child = ChildProcess::Start(childOptions, run.startError);
    // Start fills run.startError; the run comes back with no events and no exit.
    if (!child) return run;
    EventReader reader(childOptions.resultsPath);
    const auto span = [](double seconds) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    Clock::duration timeout = span(timeoutFor(-1));
    Clock::time_point deadline = Clock::now() + timeout;
    const auto drain = [&] {
        for (nlohmann::json& event : reader.ReadNew()) {
            const std::string kind = event.value("event", "");
            // A begin or action switches to that index's timeout, and a result goes back to the
            // default. Every event, of any kind, pushes the deadline forward.
            if (kind == "begin" || kind == "action") timeout = span(timeoutFor(event.value("index", -1)));
            if (kind == "result") timeout = span(timeoutFor(-1));
            deadline = Clock::now() + timeout;
            onEvent(event);
            run.events.push_back(std::move(event));
        }
    };
    while (!run.exit) {
        drain();
        run.exit = child->Poll();
        // A killed child gets an empty ChildExit so the loop ends; timedOut records why.
        if (!run.exit && Clock::now() > deadline) {
            child->Kill();
            run.timedOut = true;
            run.exit = ChildExit{};
        }
        if (!run.exit) std::this_thread::sleep_for(kPollInterval);
    }
    // Catches events written between the last drain and the exit.
    drain();
    std::filesystem::remove(childOptions.resultsPath, ignored);
    return run;
}

GroupResult RunGroup(const Options& options, const Group& group, const ResultCallback& onResult) {
    GroupResult groupResult;
    groupResult.name = group.name;
    const auto groupStart = Clock::now();
    const int count = static_cast<int>(group.tests.size());
    const auto add = [&](TestResult result) {
        // Set-up and teardown results get no replay command, since there is no test to replay.
        const bool named = result.name != "set-up" && result.name != "teardown";
        if (result.status != Status::kPass && named) {
            result.replay = ReplayCommand(options, group.name, result.name, result.step);
        }
        onResult(result);
        groupResult.tests.push_back(std::move(result));
    };
    // firstTest moves on with each result, so after a crash the next child starts right after the
    // last test that reported.
    int firstTest = 0;
    while (firstTest < count) {
        const int lastTest = LastTestOfChild(group, firstTest);
        int running = -1;  // begun, no result yet
        int runningStep = -1;
        std::string runningStepText;
        Clock::time_point runningSince = Clock::now();
        std::string lastCall, fatal;
        bool ended = false;
        // Start-up lasts until the child begins its first test (or gives up, or finds none).
        const Clock::time_point childStart = Clock::now();
        bool started = false;
        // Runs once per child; startSeconds sums start-up time over all of the group's children.
        const auto markStarted = [&] {
            if (started) return;
            started = true;
            groupResult.startSeconds += std::chrono::duration<double>(Clock::now() - childStart).count();
        };
        ++groupResult.children;
        // An index outside the group, including -1, gets the plain --timeout.
        const auto timeoutFor = [&](int index) {
            return index >= 0 && index < count ? TestTimeout(options, group.tests[static_cast<std::size_t>(index)])
                                               : options.timeoutSeconds;
        };
        Options childOptions = options;
        childOptions.runGroup = group.name;
        childOptions.firstTest = firstTest;
        childOptions.lastTest = lastTest;
        const ChildRun run = RunChild(childOptions, timeoutFor, [&](const nlohmann::json& event) {
            const std::string kind = event.value("event", "");
            if (kind == "begin" || kind == "fatal" || kind == "end") markStarted();
            if (kind == "begin") {
                running = event.value("index", -1);
                runningSince = Clock::now();
                runningStep = -1;
                runningStepText.clear();
                lastCall.clear();
            } else if (kind == "step") {
                runningStep = event.value("index", -1);
                runningStepText = event.value("what", "");
            } else if (kind == "call") {
                lastCall = event.value("text", "");
            } else if (kind == "result") {
                TestResult result = ResultFromEvent(event, group.name);
                const int index = event.value("index", 0);
                // The name comes from the group's own table, at the index the child reports.
                result.name = group.tests[static_cast<std::size_t>(index)].name;
                running = -1;
                firstTest = index + 1;
                add(std::move(result));
            } else if (kind == "fatal") {
                fatal = event.value("message", "");
            } else if (kind == "end") {
                ended = true;
            }
        });
        markStarted();  // a child that ended without a word spent its whole life starting
        // A start error or a fatal message from the child ends the whole group as a failed set-up;
        // later tests do not run.
        if (!run.startError.empty() || !fatal.empty()) {
            add(Result(group.name, "set-up", Status::kFail, !fatal.empty() ? fatal : run.startError, ""));
            break;
        }
        // A clean exit after "end" means the whole range ran.
        if (run.Clean() && ended) {
            firstTest = lastTest + 1;
            continue;
        }
        const std::string how =
            run.timedOut ? "timed out after " + Formatted(timeoutFor(running)) + " s and was killed (no call began in that time)"
                         : run.exit->Describe();
        const std::string callText = lastCall.empty() ? "" : "last call: " + lastCall;
        // A crash or timeout during a test is that test's result, and only a warning when
        // WarnsOnly holds.
        if (running >= 0) {
            const TestCase& test = group.tests[static_cast<std::size_t>(running)];
            const bool warnOnly = WarnsOnly(options, test);
            TestResult result = Result(group.name, test.name, warnOnly ? Status::kWarn : Status::kFail,
                                       "the test " + how + (warnOnly ? " (no host does what it probes: a warning in the host profile)" : ""),
                                       callText, std::chrono::duration<double>(Clock::now() - runningSince).count());
            if (!callText.empty()) {
                result.calls.push_back({lastCall, result.message});
                result.callCount = 1;
            }
            result.step = runningStep;
            result.stepText = runningStepText;
            add(result);
            firstTest = running + 1;  // the group goes on in a new child
            continue;
        }
        // With no test running, the crash is blamed on teardown if "end" came, otherwise on
        // set-up. A set-up failure stops the group; a teardown failure goes on with the next
        // range.
        const char* stage = ended ? "teardown" : "set-up";
        add(Result(group.name, stage, Status::kFail,
                   std::string("the group's child ") + how + (ended ? " after its tests (deinitialise or unload)" : " before its first test"),
                   callText));
        if (!ended) break;
        firstTest = lastTest + 1;
    }
    groupResult.seconds = std::chrono::duration<double>(Clock::now() - groupStart).count();
    return groupResult;
}

ProbeOutcome ProbePlugin(const Options& options) {
    ProbeOutcome outcome;
    Options childOptions = options;
    childOptions.runGroup = kProbeGroup;
    // Every index gets the same timeout here.
    const ChildRun run = RunChild(childOptions, [&](int) { return options.timeoutSeconds; },
                                  [&](const nlohmann::json& event) {
        const std::string kind = event.value("event", "");
        if (kind == "plugin") {
            outcome.loaded = true;
            outcome.plugin = event;
            outcome.plugin.erase("event");
        } else if (kind == "fatal") {
            outcome.error = event.value("message", "");
        }
    });
    if (!run.startError.empty()) {
        outcome.error = run.startError;
    } else if (run.timedOut) {
        outcome.error = "loading the plugin timed out after " + Formatted(options.timeoutSeconds) + " s";
    } else if (run.exit && run.exit->crashed) {
        outcome.error = "loading the plugin " + run.exit->Describe();
    }
    // An error outranks a plugin event already received.
    if (!outcome.error.empty()) outcome.loaded = false;
    // A child that exits without a plugin event and without a reported error still yields a
    // one-line error.
    if (!outcome.loaded && outcome.error.empty()) outcome.error = "the plugin could not be loaded";
    return outcome;
}

}  // namespace ffgl_validate
