// ffgl_validate PLUGIN [options]: checks an FFGL 2.x plugin the way hosts use it, one
// group of tests per child process, and prints one line per test and a summary. Exit status:
// 0 when no test failed, 1 when one did, 2 for bad input (not a loadable 64-bit plugin) or a
// usage error.
#include <chrono>
#include <cstdio>

#include "tools/ffgl_validate/child_main.h"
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

int BadInput(const Options& options, const std::string& reason) {
    std::fprintf(stderr, "ffgl_validate: error: '%s' is %s\n", options.pluginPath.c_str(), reason.c_str());
    return kExitBadInput;
}

int Validate(const Options& options) {
    const auto start = std::chrono::steady_clock::now();
    if (const auto reason = CheckPluginFile(options.pluginPath)) {
        return BadInput(options, *reason == "cannot open the file" ? "not a file that can be opened" : *reason);
    }
    const ProbeOutcome probe = ProbePlugin(options);
    if (!probe.loaded) {
        std::fprintf(stderr, "ffgl_validate: error: %s\n", probe.error.c_str());
        return kExitBadInput;
    }
    RunReport report;
    report.options = &options;
    report.plugin = probe.plugin;
    report.plugin["path"] = options.pluginPath;
    std::printf("ffgl_validate: %s (%s, %s, FFGL %s) %s\n", probe.plugin.value("name", "").c_str(),
                probe.plugin.value("id", "").c_str(), probe.plugin.value("type", "").c_str(),
                probe.plugin.value("api", "").c_str(), options.pluginPath.c_str());
    std::printf("strictness %d, profile %s, seed %llu, size %s, timeout %g s without progress\n", options.strictness,
                ProfileName(options.profile), static_cast<unsigned long long>(options.seed), SizeText(options.size).c_str(),
                options.timeoutSeconds);
    for (const Group& group : AllGroups()) {
        if (!options.Selected(group.name)) continue;
        report.groups.push_back(RunGroup(options, group, [](const TestResult& result) { PrintTestLine(stdout, result); }));
    }
    std::printf("group times:\n");
    for (const GroupResult& group : report.groups) PrintGroupTime(stdout, group);
    report.summary = Summarise(report.groups, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    PrintSummary(stdout, report.summary);
    bool written = true;
    if (!options.junitPath.empty()) written = WriteJunit(options.junitPath, report) && written;
    if (!options.jsonPath.empty()) written = WriteJson(options.jsonPath, report) && written;
    return report.summary.failed == 0 && written ? kExitValid : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const ParseOutcome parsed = ParseOptions(argc, argv, options);
    if (!parsed.run) return parsed.exitCode;
    if (options.IsChild()) return RunGroupChild(options);
    return Validate(options);
}
