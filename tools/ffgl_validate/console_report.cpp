/*
 * Formats validator results for the console: one line per test, a timing line per group and the
 * run's closing summary, each written to the stream it is given.
 */
#include "tools/ffgl_validate/reports.h"

namespace ffgl_validate {

void PrintTestLine(std::FILE* out, const TestResult& result) {
    // Any status other than pass or warn prints as FAIL.
    const char* label = result.status == Status::kPass ? "pass" : result.status == Status::kWarn ? "WARN" : "FAIL";
    std::string line = std::string(label) + "  " + result.group + "/" + result.name;
    if (!result.message.empty()) line += ": " + result.message;
    // Call details are shown only for warnings and failures.
    if (!result.call.empty() && result.status != Status::kPass) {
        const std::string more =
            result.callCount > 1 ? "; " + std::to_string(result.callCount) + " distinct offending calls" : "";
        // A call text that already starts with 'last call' is bracketed as it is; any other gets
        // 'at' in front, e.g. '[at code 8 (...); 3 distinct offending calls]'.
        line += result.call.rfind("last call", 0) == 0 ? " [" + result.call + more + "]"
                                                        : " [at " + result.call + more + "]";
    }
    // The step is shown only for a test that did not pass and only when a step was recorded, that
    // is, when it is 0 or more.
    if (result.step >= 0 && result.status != Status::kPass) {
        line += " [step " + std::to_string(result.step) + ": " + result.stepText + "]";
    }
    std::fprintf(out, "%s (%.2f s)\n", line.c_str(), result.seconds);
    if (!result.replay.empty()) std::fprintf(out, "      replay: %s\n", result.replay.c_str());
    // Each line is flushed, so progress shows even if the process is ended next.
    std::fflush(out);
}

void PrintGroupTime(std::FILE* out, const GroupResult& group) {
    // Wall time, then where it went: the tests, and starting the children (process, GL context,
    // plugin load and initialise); CPU time beside wall time tells a busy machine from a slow check.
    std::fprintf(out, "      %s: %.1f s (tests %.1f s, CPU %.1f s; start-up %.1f s in %d child%s)\n", group.name.c_str(),
                 group.seconds, group.TestSeconds(), group.CpuSeconds(), group.startSeconds, group.children,
                 group.children == 1 ? "" : "ren");
}

void PrintSummary(std::FILE* out, const RunSummary& summary) {
    std::fprintf(out, "%d passed, %d warnings, %d failed in %.1f s: %s\n", summary.passed, summary.warned,
                 summary.failed, summary.seconds, summary.failed == 0 ? "VALID" : "INVALID");
}

}  // namespace ffgl_validate
