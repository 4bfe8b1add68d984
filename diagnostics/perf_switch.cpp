/*
 * Holds the process-wide switch for the performance log and re-evaluates it on a fixed period. The
 * environment variable is read first, then each candidate folder's marker file is probed in order;
 * the first marker found turns the log on and becomes the log's folder.
 */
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
    // Returns until the next evaluation is due. A target more than 10 s ahead, such as next 100
    // with now 5, can only come from a clock with another time base, so it forces an evaluation.
    if (nowSeconds < nextEvaluation_ && nextEvaluation_ - nowSeconds <= kFarFutureSeconds) return;

    nextEvaluation_ = nowSeconds + kEvaluationPeriodSeconds;
    enabled_ = std::getenv("FX_PERF") != nullptr;
    folder_.clear();

    const std::vector<std::string>& candidates = folders_->Candidates();
    // Marker paths are rebuilt only when the number of candidates changes, so steady evaluations
    // reuse them.
    if (markers_.size() != candidates.size()) {
        markers_.clear();
        for (const std::string& candidate : candidates) markers_.push_back(candidate + "perf_on");
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (perf_platform::FileExists(markers_[i])) {
            enabled_ = true;
            folder_ = candidates[i];
            break;
        }
    }
    // Switched on by "FX_PERF" alone: the first candidate, or the current directory.
    if (enabled_ && folder_.empty() && !candidates.empty()) folder_ = candidates.front();
}

}  // namespace zelto
