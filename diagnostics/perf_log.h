// The performance log of one effect instance: the CPU time of each render call and the GPU
// time of its GL work, averaged over about 5 seconds and appended as one line to "perf.log"
// in the folder the process-wide switch names. Off, it costs one clock read per frame.
//
// GPU times come from a ring of four timestamp-query pairs whose results are read only once
// available, so the log never waits for the GPU.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics/perf_switch.h"
#include "sdk/gl.h"

namespace zelto {

class PerfLog {
public:
    // `pluginName` is the plugin's registered 16-character name; it is cut at its first NUL and
    // after 16 characters.
    explicit PerfLog(std::string_view pluginName = {},
                     PerfSwitch& perfSwitch = PerfSwitch::Process());

    void SetPluginName(std::string_view pluginName);

    // Once per drawn frame, right after the GL viewport is read.
    void PerfFrameStart();
    // Once at the end of a drawn frame: the GL viewport size and the frame's render scale.
    void PerfFrameEnd(int width, int height, float scale);
    // The same with the monotonic clock's reading given, in seconds (for tests).
    void PerfFrameStart(double nowSeconds);
    void PerfFrameEnd(int width, int height, float scale, double nowSeconds);

    // Deletes the timestamp queries; the switch state, the ring position and the averaging
    // window are kept, so the window simply continues after a new GL initialisation.
    void ReleaseGLResources();

    bool Enabled() const { return enabled_; }
    bool QueriesReady() const { return queriesReady_; }
    const std::string& LogFolder() const { return logFolder_; }

    // Seconds of the monotonic clock.
    static double NowSeconds();

private:
    static constexpr int kRingPairs = 4;

    void CollectGpuTimes();
    void ResetWindow(double nowSeconds);
    void AppendLine(int width, int height, float scale, double nowSeconds) const;

    PerfSwitch* switch_;
    std::string pluginName_;

    bool enabled_ = false;
    bool queriesReady_ = false;
    std::array<GLuint, 2 * kRingPairs> stampQueries_{};  // pair i: start 2i, end 2i + 1
    std::array<bool, kRingPairs> pending_{};
    std::int32_t ringIndex_ = 0;

    double nextCheck_ = 0.0;
    double nextWrite_ = 0.0;
    double windowStart_ = 0.0;
    double frameStart_ = 0.0;
    double cpuTotalMs_ = 0.0;
    double cpuMaxMs_ = 0.0;
    double gpuTotalMs_ = 0.0;
    double gpuMaxMs_ = 0.0;
    std::int32_t frames_ = 0;
    std::int32_t gpuSamples_ = 0;
    std::string logFolder_;
};

}  // namespace zelto
