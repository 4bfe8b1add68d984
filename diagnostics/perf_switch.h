// Whether the performance log is on, and where it writes: decided for the whole process, at
// most once every 3 seconds. It is on when the environment variable "FX_PERF" exists or a
// marker file "perf_on" sits in one of the candidate folders, so a user can switch it while
// the host runs.
#pragma once

#include <string>
#include <vector>

#include "diagnostics/perf_folders.h"

namespace zelto {

class PerfSwitch {
public:
    explicit PerfSwitch(PerfFolders& folders) : folders_(&folders) {}

    // The process's switch, over the process's candidate folders.
    static PerfSwitch& Process();

    // Evaluates the switch if it is due at `nowSeconds` (monotonic clock): at or after the
    // next evaluation time, or when that time lies more than 10 s ahead, which only a clock
    // from another time base can cause.
    void EvaluateIfDue(double nowSeconds);

    bool Enabled() const { return enabled_; }
    // The folder that receives "perf.log", ending in the separator; empty for the current
    // directory.
    const std::string& Folder() const { return folder_; }

private:
    PerfFolders* folders_;
    // The marker path of each candidate, made once: an evaluation during a frame allocates
    // nothing (the candidate list never changes once it holds entries).
    std::vector<std::string> markers_;
    bool enabled_ = false;
    std::string folder_;
    double nextEvaluation_ = 0.0;
};

}  // namespace zelto
