#include "tools/ffgl_validate/reports.h"

namespace ffgl_validate {

void PrintTestLine(std::FILE* out, const TestResult& result) {
    const char* label = result.status == Status::kPass ? "pass" : result.status == Status::kWarn ? "WARN" : "FAIL";
    std::string line = std::string(label) + "  " + result.group + "/" + result.name;
    if (!result.message.empty()) line += ": " + result.message;
    if (!result.call.empty() && result.status != Status::kPass) {
        const std::string more =
            result.callCount > 1 ? "; " + std::to_string(result.callCount) + " distinct offending calls" : "";
        line += result.call.rfind("last call", 0) == 0 ? " [" + result.call + more + "]"
                                                        : " [at " + result.call + more + "]";
    }
    std::fprintf(out, "%s (%.2f s)\n", line.c_str(), result.seconds);
    std::fflush(out);
}

void PrintGroupTime(std::FILE* out, const GroupResult& group) {
    std::fprintf(out, "      %s: %.1f s\n", group.name.c_str(), group.seconds);
}

void PrintSummary(std::FILE* out, const RunSummary& summary) {
    std::fprintf(out, "%d passed, %d warnings, %d failed in %.1f s: %s\n", summary.passed, summary.warned,
                 summary.failed, summary.seconds, summary.failed == 0 ? "VALID" : "INVALID");
}

}  // namespace ffgl_validate
