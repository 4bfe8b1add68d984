/*
 * Gives statuses the names reports print and totals results. Groups sum their tests' wall and CPU
 * times, and Summarise counts every test by status across all groups.
 */
#include "tools/ffgl_validate/test_result.h"

namespace ffgl_validate {

const char* StatusName(Status status) {
    switch (status) {
        case Status::kPass: return "pass";
        case Status::kWarn: return "warn";
        case Status::kFail: return "fail";
    }
    // Reached only for a value outside the three enumerators, which is reported as a failure.
    return "fail";
}

double GroupResult::TestSeconds() const {
    double sum = 0.0;
    for (const TestResult& test : tests) sum += test.seconds;
    return sum;
}

double GroupResult::CpuSeconds() const {
    double sum = 0.0;
    for (const TestResult& test : tests) sum += test.cpuSeconds;
    return sum;
}

// The run's seconds are taken as given, not summed from the groups.
RunSummary Summarise(const std::vector<GroupResult>& groups, double seconds) {
    RunSummary summary;
    summary.seconds = seconds;
    for (const GroupResult& group : groups) {
        for (const TestResult& test : group.tests) {
            switch (test.status) {
                case Status::kPass: ++summary.passed; break;
                case Status::kWarn: ++summary.warned; break;
                case Status::kFail: ++summary.failed; break;
            }
        }
    }
    return summary;
}

}  // namespace ffgl_validate
