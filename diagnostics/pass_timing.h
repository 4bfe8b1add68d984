// Pass timing: with the environment variable "FX_PASS_TIMES" set when the module loads, the
// GPU time of each of the frame pipeline's eight pass segments is measured with a
// time-elapsed query, and every 30 frames the averages go to standard error as one
// "passes ms: ..." line. Collecting waits for the GPU, so it is meant for diagnosis only.
// Process-wide: the frame count and the sums are shared by every instance.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "sdk/gl.h"

namespace zelto {

// The pass segments, in the order the frame pipeline marks them.
enum PassSegment : int {
    kPassStab = 0,
    kPassFields = 1,
    kPassHist = 2,
    kPassPre = 3,
    kPassState = 4,
    kPassMain = 5,
    kPassBlit = 6,
    kPassDebris = 7,
};
inline constexpr int kPassSegmentCount = 8;

// Where segment k (0..7) begins. While pass timing is off, one flag test.
void PassTimingMark(int k);
// At the end of a drawn frame, before the performance log's frame end.
void PassTimingReport();
// Whether "FX_PASS_TIMES" existed when the module loaded.
bool PassTimingEnabled();

class PassTiming {
public:
    static constexpr int kReportFrames = 30;

    // `report` receives the "passes ms" lines (standard error for the process's record).
    explicit PassTiming(bool enabled, std::FILE* report = stderr)
        : enabled_(enabled), report_(report) {}

    // The process's record, enabled as "FX_PASS_TIMES" was at load. Its queries are made
    // in the GL context current at the first timed frame and are never deleted.
    static PassTiming& Process();

    void Mark(int k);
    void Report();

    bool Enabled() const { return enabled_; }
    bool QueriesReady() const { return queriesReady_; }

private:
    void EndRunning();

    bool enabled_;
    std::FILE* report_;
    bool queriesReady_ = false;
    std::array<GLuint, kPassSegmentCount> queries_{};
    std::array<bool, kPassSegmentCount> used_{};
    std::array<double, kPassSegmentCount> sumsMs_{};
    std::int32_t running_ = -1;
    std::int32_t frameCount_ = 0;
};

}  // namespace zelto
