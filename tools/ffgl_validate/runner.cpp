#include "tools/ffgl_validate/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tools/ffgl_validate/child_process.h"
#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/texts.h"

namespace ffgl_validate {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr double kBeyondHostsTimeoutSeconds = 30.0;

// What one child did before it ended.
struct ChildRun {
    std::vector<nlohmann::json> events;
    std::optional<ChildExit> exit;
    bool timedOut = false;
    std::string startError;
};

std::string ResultsPath(const std::string& group, int firstTest) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    return (folder / ("ffgl_validate_" + std::to_string(CurrentProcessId()) + "_" + group + "_" +
                      std::to_string(firstTest) + ".events")).string();
}

// Runs one child to its end. The deadline moves at every event it writes: a long test is not
// a hang while it keeps calling the plugin; one call that never returns is. `timeoutFor`
// gives the timeout of the test at an index (-1 before the first begins).
ChildRun RunChild(const Options& options, const std::string& group, int firstTest,
                  const std::function<double(int)>& timeoutFor,
                  const std::function<void(const nlohmann::json&)>& onEvent) {
    ChildRun run;
    Options childOptions = options;
    childOptions.runGroup = group;
    childOptions.firstTest = firstTest;
    childOptions.resultsPath = ResultsPath(group, firstTest);
    std::error_code ignored;
    std::filesystem::remove(childOptions.resultsPath, ignored);
    auto child = ChildProcess::Start(childOptions, run.startError);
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
            if (kind == "begin") timeout = span(timeoutFor(event.value("index", -1)));
            if (kind == "result") timeout = span(timeoutFor(-1));
            deadline = Clock::now() + timeout;
            onEvent(event);
            run.events.push_back(std::move(event));
        }
    };
    while (!run.exit) {
        drain();
        run.exit = child->Poll();
        if (!run.exit && Clock::now() > deadline) {
            child->Kill();
            run.timedOut = true;
            run.exit = ChildExit{};
        }
        if (!run.exit) std::this_thread::sleep_for(kPollInterval);
    }
    drain();
    std::filesystem::remove(childOptions.resultsPath, ignored);
    return run;
}

// In the host profile a probe beyond what hosts do may only warn, and a plugin that reads
// freed memory there may hang: it gets a short timeout.
bool WarnsOnly(const Options& options, const TestCase& test) {
    return test.beyondHosts && options.profile == Profile::kHost;
}

double TestTimeout(const Options& options, const TestCase& test) {
    return WarnsOnly(options, test) ? std::min(options.timeoutSeconds, kBeyondHostsTimeoutSeconds) : options.timeoutSeconds;
}

}  // namespace

GroupResult RunGroup(const Options& options, const Group& group, const ResultCallback& onResult) {
    GroupResult groupResult;
    groupResult.name = group.name;
    const auto groupStart = Clock::now();
    const int count = static_cast<int>(group.tests.size());
    const auto add = [&](TestResult result) {
        onResult(result);
        groupResult.tests.push_back(std::move(result));
    };
    int firstTest = 0;
    while (firstTest < count) {
        int running = -1;  // begun, no result yet
        Clock::time_point runningSince = Clock::now();
        std::string lastCall, fatal;
        bool ended = false;
        // Start-up lasts until the child begins its first test (or gives up, or finds none).
        const Clock::time_point childStart = Clock::now();
        bool started = false;
        const auto markStarted = [&] {
            if (started) return;
            started = true;
            groupResult.startSeconds += std::chrono::duration<double>(Clock::now() - childStart).count();
        };
        ++groupResult.children;
        const auto timeoutFor = [&](int index) {
            return index >= 0 && index < count ? TestTimeout(options, group.tests[static_cast<std::size_t>(index)])
                                               : options.timeoutSeconds;
        };
        const ChildRun run = RunChild(options, group.name, firstTest, timeoutFor, [&](const nlohmann::json& event) {
            const std::string kind = event.value("event", "");
            if (kind == "begin" || kind == "fatal" || kind == "end") markStarted();
            if (kind == "begin") {
                running = event.value("index", -1);
                runningSince = Clock::now();
                lastCall.clear();
            } else if (kind == "call") {
                lastCall = event.value("text", "");
            } else if (kind == "result") {
                TestResult result = ResultFromEvent(event, group.name);
                const int index = event.value("index", 0);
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
        const bool clean = run.exit && !run.exit->crashed && run.exit->code == 0 && !run.timedOut;
        if (!run.startError.empty() || !fatal.empty()) {
            TestResult setup{group.name, "set-up", Status::kFail, !fatal.empty() ? fatal : run.startError, "", {}, 0, 0.0};
            add(setup);
            break;
        }
        if (clean && ended) break;
        const std::string how =
            run.timedOut ? "timed out after " + Formatted(timeoutFor(running)) + " s and was killed (no call began in that time)"
                         : run.exit->Describe();
        const std::string callText = lastCall.empty() ? "" : "last call: " + lastCall;
        if (running >= 0) {
            const TestCase& test = group.tests[static_cast<std::size_t>(running)];
            const bool warnOnly = WarnsOnly(options, test);
            TestResult result{group.name, test.name, warnOnly ? Status::kWarn : Status::kFail,
                              "the test " + how + (warnOnly ? " (no host does what it probes: a warning in the host profile)" : ""),
                              callText, {}, 0, std::chrono::duration<double>(Clock::now() - runningSince).count()};
            if (!callText.empty()) {
                result.calls.push_back({lastCall, result.message});
                result.callCount = 1;
            }
            add(result);
            firstTest = running + 1;  // the group goes on in a new child
            continue;
        }
        const char* stage = ended ? "teardown" : "set-up";
        add(TestResult{group.name, stage, Status::kFail,
                       std::string("the group's child ") + how + (ended ? " after its tests (deinitialise or unload)" : " before its first test"),
                       callText, {}, 0, 0.0});
        break;
    }
    groupResult.seconds = std::chrono::duration<double>(Clock::now() - groupStart).count();
    return groupResult;
}

ProbeOutcome ProbePlugin(const Options& options) {
    ProbeOutcome outcome;
    std::string lastCall;
    const ChildRun run = RunChild(options, kProbeGroup, 0, [&](int) { return options.timeoutSeconds; },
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
    if (!outcome.error.empty()) outcome.loaded = false;
    if (!outcome.loaded && outcome.error.empty()) outcome.error = "the plugin could not be loaded";
    return outcome;
}

}  // namespace ffgl_validate
