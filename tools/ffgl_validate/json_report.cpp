/*
 * Turns a finished run report into one JSON document: for each group its timings, child count and
 * tests, for each test its status, message, offending calls, times, step and replay, then the
 * run's options and totals. WriteJson writes the document indented by two spaces and reports a
 * failed write on stderr.
 */
#include <fstream>

#include "tools/ffgl_validate/event_channel.h"
#include "tools/ffgl_validate/reports.h"

namespace ffgl_validate {

nlohmann::json ReportJson(const RunReport& report) {
    nlohmann::json groups = nlohmann::json::array();
    for (const GroupResult& group : report.groups) {
        nlohmann::json tests = nlohmann::json::array();
        for (const TestResult& test : group.tests) {
            // A step below zero means no step and is written as null rather than a number.
            tests.push_back({{"name", test.name},
                             {"status", StatusName(test.status)},
                             {"message", test.message},
                             {"call", test.call},
                             {"calls", CallsJson(test)},
                             {"call_count", test.callCount},
                             {"seconds", test.seconds},
                             {"cpu_seconds", test.cpuSeconds},
                             {"step", test.step >= 0 ? nlohmann::json(test.step) : nlohmann::json()},
                             {"step_text", test.stepText},
                             {"replay", test.replay}});
        }
        groups.push_back({{"name", group.name},
                          {"seconds", group.seconds},
                          {"start_seconds", group.startSeconds},
                          {"test_seconds", group.TestSeconds()},
                          {"cpu_seconds", group.CpuSeconds()},
                          {"children", group.children},
                          {"tests", std::move(tests)}});
    }
    // report.options is dereferenced without a check, so it must point at the run's options.
    const Options& options = *report.options;
    // valid is true exactly when no test failed; warnings leave a run valid.
    return {{"tool", "ffgl_validate"},
            {"plugin", report.plugin},
            {"options",
             {{"strictness", options.strictness},
              {"profile", ProfileName(options.profile)},
              {"seed", options.seed},
              {"size", SizeText(options.size)},
              {"timeout_seconds", options.timeoutSeconds}}},
            {"groups", std::move(groups)},
            {"summary",
             {{"passed", report.summary.passed},
              {"warnings", report.summary.warned},
              {"failed", report.summary.failed},
              {"seconds", report.summary.seconds},
              {"valid", report.summary.failed == 0}}}};
}

bool WriteJson(const std::string& path, const RunReport& report) {
    std::ofstream file(path, std::ios::binary);
    // Invalid UTF-8 in any string is replaced during dump instead of throwing. The stream is
    // checked after writing, so failing to open and failing to write both return false.
    file << ReportJson(report).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    if (!file) {
        std::fprintf(stderr, "ffgl_validate: cannot write the JSON report '%s'\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace ffgl_validate
