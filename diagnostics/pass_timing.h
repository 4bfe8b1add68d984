// Pass timing: with the environment variable "FX_PASS_TIMES" set when the module loads, each of
// the frame pipeline's eight pass segments is timed, and every 30 frames the averages go to
// standard error as one "passes ms: ..." line.
//
// Two modes:
// - GPU (any value but "cpu"): a time-elapsed query per segment. Queries belong to the GL
//   context that made them, so every context has its own eight, made when its first instance
//   attaches and deleted when its last instance detaches. Collecting waits for the GPU.
// - CPU ("FX_PASS_TIMES=cpu"): glFinish and a steady clock at every mark. For renderers whose
//   timer queries do not measure execution (software rasterisers). It stalls the pipeline at
//   every segment, so it is a diagnostic mode only.
// The frame count and the sums are shared by every instance of the process.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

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

enum class PassTimingMode { kOff, kGpu, kCpu };

// The mode an "FX_PASS_TIMES" value selects: unset is off, "cpu" (any case) the CPU clock.
PassTimingMode PassTimingModeFrom(const char* environmentValue);

// The process's record, as "FX_PASS_TIMES" was at load. While off, one flag test each.
void PassTimingMark(int k);  // where segment k (0..7) begins
void PassTimingReport();     // at the end of a drawn frame, before the performance log's frame end
void PassTimingAttach();     // an instance's GL initialisation, on its context
void PassTimingDetach();     // its GL release, on the same context
bool PassTimingEnabled();

class PassTiming {
public:
    static constexpr int kReportFrames = 30;

    // `report` receives the "passes ms" lines (standard error for the process's record).
    explicit PassTiming(PassTimingMode mode, std::FILE* report = stderr) : mode_(mode), report_(report) {}

    static PassTiming& Process();

    void Attach();
    void Detach();
    void Mark(int k);
    void Report();

    PassTimingMode Mode() const { return mode_; }
    bool Enabled() const { return mode_ != PassTimingMode::kOff; }
    // Contexts that hold queries now (GPU mode).
    std::size_t ContextsWithQueries() const { return contexts_.size(); }

private:
    // The GPU queries of one GL context and the instances there that use them.
    struct ContextQueries {
        void* context = nullptr;
        int holders = 0;
        std::array<GLuint, kPassSegmentCount> queries{};
        std::array<bool, kPassSegmentCount> used{};
        std::int32_t running = -1;
    };
    using Clock = std::chrono::steady_clock;

    ContextQueries* Current();
    void EndRunning(ContextQueries& queries);
    void MarkCpu(int k);
    void AddCpuTimeOfRunningSegment();
    void CountFrameAndPrint();

    PassTimingMode mode_;
    std::FILE* report_;
    std::vector<ContextQueries> contexts_;
    std::array<double, kPassSegmentCount> sumsMs_{};
    std::int32_t frameCount_ = 0;
    // CPU mode: the segment running and when it began.
    std::int32_t cpuRunning_ = -1;
    Clock::time_point cpuStart_{};
};

}  // namespace zelto
