// ffgl_validate PLUGIN [options]: checks an FFGL 2.x plugin the way hosts use it, one
// group of tests per child process, and prints one line per test and a summary; or replays one
// test or fuzz sequence in this process (--replay, --replay-file); or fuzzes the plugin with
// random host sequences (--fuzz). Exit status: 0 when no test failed, 1 when one did, 2 for bad
// input (not a loadable 64-bit plugin) or a usage error.
#include <chrono>
#include <cstdio>

#include "tools/ffgl_validate/child_main.h"
#include "tools/ffgl_validate/fuzz.h"
#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/options.h"
#include "tools/ffgl_validate/plugin_file.h"
#include "tools/ffgl_validate/reports.h"
#include "tools/ffgl_validate/runner.h"

namespace {

using namespace ffgl_validate;

constexpr int kExitValid = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;
constexpr const char* kLoadGroup = "load";

int BadInput(const Options& options, const std::string& reason) {
    std::fprintf(stderr, "ffgl_validate: error: '%s' is %s\n", options.pluginPath.c_str(), reason.c_str());
    return kExitBadInput;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintSettings(const Options& options) {
    std::printf("strictness %d, profile %s, seed %llu, size %s, timeout %g s without progress\n", options.strictness,
                ProfileName(options.profile), static_cast<unsigned long long>(options.seed), SizeText(options.size).c_str(),
                options.timeoutSeconds);
}

// The summary line, the reports and the exit status of a run.
int Finish(RunReport& report, std::chrono::steady_clock::time_point start, const std::string& notRun = "") {
    std::printf("group times:\n");
    for (const GroupResult& group : report.groups) PrintGroupTime(stdout, group);
    if (!notRun.empty()) std::printf("not run: %s\n", notRun.c_str());
    report.summary = Summarise(report.groups, SecondsSince(start));
    PrintSummary(stdout, report.summary);
    bool written = true;
    if (!report.options->junitPath.empty()) written = WriteJunit(report.options->junitPath, report) && written;
    if (!report.options->jsonPath.empty()) written = WriteJson(report.options->jsonPath, report) && written;
    return report.summary.failed == 0 && written ? kExitValid : kExitFailed;
}

nlohmann::json UnknownPlugin(const Options& options) {
    return {{"name", ""}, {"id", ""}, {"type", ""}, {"api", ""}, {"path", options.pluginPath}};
}

// A library that does not load (or a Windows DLL on Linux) gets the load group alone, which says
// why; `onResult` prints as results come, or not at all.
GroupResult RunLoadGroup(const Options& options, const ResultCallback& onResult) {
    return RunGroup(options, *FindGroup(kLoadGroup), onResult);
}

bool AnyFailed(const GroupResult& group) {
    for (const TestResult& test : group.tests) {
        if (test.status == Status::kFail) return true;
    }
    return false;
}

int Validate(const Options& options) {
    const auto start = std::chrono::steady_clock::now();
    const PluginFile file = CheckPluginFile(options.pluginPath);
    if (file.refusal) {
        return BadInput(options, *file.refusal == "cannot open the file" ? "not a file that can be opened" : *file.refusal);
    }
    RunReport report;
    report.options = &options;
    report.plugin = UnknownPlugin(options);
    if (file.otherPlatform) {
        // A Windows DLL on Linux: its headers say whether it will load on a clean machine.
        if (options.fuzzSeconds > 0 || !options.Selected(kLoadGroup)) {
            return BadInput(options, "a Windows DLL; run the Windows build of ffgl_validate on it (here only the load "
                                     "group's file checks run)");
        }
        std::printf("ffgl_validate: %s (a Windows DLL: only the load group's file checks run here)\n",
                    options.pluginPath.c_str());
        PrintSettings(options);
        report.groups.push_back(RunLoadGroup(options, [](const TestResult& result) { PrintTestLine(stdout, result); }));
        return Finish(report, start, "every other group: run the Windows build of ffgl_validate (ffgl_validate.exe) on the DLL");
    }
    const ProbeOutcome probe = ProbePlugin(options);
    if (!probe.loaded && probe.error.find("does not export plugMain") != std::string::npos) {
        // Not a plugin: one line, which names the entry point it exports under another name.
        const auto disguised = DisguisedPlugMain(options.pluginPath);
        std::fprintf(stderr, "ffgl_validate: error: %s%s\n", probe.error.c_str(),
                     disguised ? (" (it exports '" + *disguised + "': declare plugMain extern \"C\")").c_str() : "");
        return kExitBadInput;
    }
    if (!probe.loaded) {
        // Why it does not load, when the load group can tell: a report of its own. Otherwise
        // (no plugin information, a crash the load group does not see) one line.
        if (options.Selected(kLoadGroup) && options.fuzzSeconds == 0) {
            GroupResult load = RunLoadGroup(options, [](const TestResult&) {});
            if (AnyFailed(load)) {
                std::printf("ffgl_validate: %s does not load: %s\n", options.pluginPath.c_str(), probe.error.c_str());
                PrintSettings(options);
                for (const TestResult& result : load.tests) PrintTestLine(stdout, result);
                report.groups.push_back(std::move(load));
                return Finish(report, start, "every other group: the plugin does not load");
            }
        }
        std::fprintf(stderr, "ffgl_validate: error: %s\n", probe.error.c_str());
        return kExitBadInput;
    }
    report.plugin = probe.plugin;
    report.plugin["path"] = options.pluginPath;
    std::printf("ffgl_validate: %s (%s, %s, FFGL %s) %s\n", probe.plugin.value("name", "").c_str(),
                probe.plugin.value("id", "").c_str(), probe.plugin.value("type", "").c_str(),
                probe.plugin.value("api", "").c_str(), options.pluginPath.c_str());
    PrintSettings(options);
    if (options.fuzzSeconds > 0) {
        report.groups.push_back(Fuzz(options));
        return Finish(report, start);
    }
    for (const Group& group : AllGroups()) {
        if (!options.Selected(group.name)) continue;
        report.groups.push_back(RunGroup(options, group, [](const TestResult& result) { PrintTestLine(stdout, result); }));
    }
    return Finish(report, start);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const ParseOutcome parsed = ParseOptions(argc, argv, options);
    if (!parsed.run) return parsed.exitCode;
    if (options.IsChild()) return RunGroupChild(options);
    if (!options.replay.empty()) return ReplayTest(options);
    if (!options.replayFile.empty()) return ReplaySequenceFile(options);
    return Validate(options);
}
