#include "diagnostics/perf_switch.h"

#include <cstdlib>

#include "diagnostics/perf_platform.h"

namespace zelto {
namespace {
constexpr double kEvaluationPeriodSeconds = 3.0;
constexpr double kFarFutureSeconds = 10.0;
}  // namespace

PerfSwitch& PerfSwitch::Process() {
    static PerfSwitch perfSwitch(PerfFolders::Process());
    return perfSwitch;
}

void PerfSwitch::EvaluateIfDue(double nowSeconds) {
    if (nowSeconds < nextEvaluation_ && nextEvaluation_ - nowSeconds <= kFarFutureSeconds) return;

    nextEvaluation_ = nowSeconds + kEvaluationPeriodSeconds;
    enabled_ = std::getenv("FX_PERF") != nullptr;
    folder_.clear();

    const std::vector<std::string>& candidates = folders_->Candidates();
    for (const std::string& candidate : candidates) {
        if (perf_platform::FileExists(candidate + "perf_on")) {
            enabled_ = true;
            folder_ = candidate;
            break;
        }
    }
    // Switched on by "FX_PERF" alone: the first candidate, or the current directory.
    if (enabled_ && folder_.empty() && !candidates.empty()) folder_ = candidates.front();
}

}  // namespace zelto
