/*
 * Measures each drawn frame's CPU time between PerfFrameStart and PerfFrameEnd, and its GPU time
 * from a pair of timestamp queries around it. Averages go to "perf.log" once per window. Every
 * kCheckPeriodSeconds, PerfFrameStart asks the shared switch whether logging is on and which
 * folder to use. Turning on starts a fresh window; turning off leaves the counters and queries as
 * they are. The query pairs form a four-slot ring: the start stamp is written in PerfFrameStart
 * and the end stamp in PerfFrameEnd, and results are read only once available.
 */
#include "diagnostics/perf_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "diagnostics/perf_platform.h"
#include "sdk/gl_objects.h"

namespace zelto {
namespace {
// How often, in seconds, PerfFrameStart consults the switch.
constexpr double kCheckPeriodSeconds = 3.0;
// Length of one averaging window, in seconds, before a line is written.
constexpr double kWindowSeconds = 5.0;
constexpr std::size_t kNameChars = 16;
}  // namespace

PerfLog::PerfLog(std::string_view pluginName, PerfSwitch& perfSwitch) : switch_(&perfSwitch) {
    SetPluginName(pluginName);
}

void PerfLog::SetPluginName(std::string_view pluginName) {
    // The registered name is a fixed 16-byte field, not necessarily terminated.
    pluginName = pluginName.substr(0, std::min(pluginName.find('\0'), kNameChars));
    pluginName_.assign(pluginName);
}

// The steady clock's epoch is arbitrary; only differences of these values are used.
double PerfLog::NowSeconds() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count()) /
           1e9;
}

void PerfLog::PerfFrameStart() { PerfFrameStart(NowSeconds()); }

void PerfLog::PerfFrameEnd(int width, int height, float scale) {
    PerfFrameEnd(width, height, scale, NowSeconds());
}

void PerfLog::PerfFrameStart(double nowSeconds) {
    // nextCheck_ starts at 0, so the first call always consults the switch.
    if (nowSeconds >= nextCheck_) {
        nextCheck_ = nowSeconds + kCheckPeriodSeconds;
        switch_->EvaluateIfDue(nowSeconds);
        logFolder_ = switch_->Folder();
        if (!switch_->Enabled()) {
            // The window and the queries stay as they are; switching on again resets the window.
            enabled_ = false;
            return;
        }
        if (!enabled_) {
            ResetWindow(nowSeconds);
            enabled_ = true;
        }
    } else if (!enabled_) {
        return;
    }

    frameStart_ = nowSeconds;
    // Queries are made on the first enabled frame and again after ReleaseGLResources. Remaking
    // them clears pending_ and restarts the ring at slot 0.
    if (!queriesReady_) {
        for (GLuint& query : stampQueries_) query = ffglex::gl::CreateQuery();
        queriesReady_ = true;
        pending_.fill(false);
        ringIndex_ = 0;
    }
    // Collecting first can free the current slot so this frame is timed.
    CollectGpuTimes();
    // PerfFrameEnd tests the same slot and flag, so a start stamp is written only when its end
    // stamp will be too.
    if (!pending_[ringIndex_]) glQueryCounter(stampQueries_[2 * ringIndex_], GL_TIMESTAMP);
}

void PerfLog::CollectGpuTimes() {
    for (int pair = 0; pair < kRingPairs; ++pair) {
        if (!pending_[pair]) continue;
        GLint available = GL_FALSE;
        glGetQueryObjectiv(stampQueries_[2 * pair + 1], GL_QUERY_RESULT_AVAILABLE, &available);
        // Skipped slots stay pending, so their frames are not reused until collected.
        if (available == GL_FALSE) continue;  // collected on a later frame; never wait

        GLuint64 start = 0;
        GLuint64 end = 0;
        glGetQueryObjectui64v(stampQueries_[2 * pair], GL_QUERY_RESULT, &start);
        glGetQueryObjectui64v(stampQueries_[2 * pair + 1], GL_QUERY_RESULT, &end);
        pending_[pair] = false;
        // A pair whose start is not before its end adds no sample.
        if (start >= end) continue;  // out of order: dropped
        // For example, 3,200,000 ns gives 3.2 ms.
        const double ms = static_cast<double>(end - start) / 1e6;
        gpuTotalMs_ += ms;
        gpuMaxMs_ = std::max(gpuMaxMs_, ms);
        ++gpuSamples_;
    }
}

void PerfLog::PerfFrameEnd(int width, int height, float scale, double nowSeconds) {
    // Off frames add nothing to the window.
    if (!enabled_) return;

    // A pair still pending means the GPU is four frames behind: this frame goes untimed.
    if (queriesReady_ && !pending_[ringIndex_]) {
        glQueryCounter(stampQueries_[2 * ringIndex_ + 1], GL_TIMESTAMP);
        pending_[ringIndex_] = true;
        // The ring wraps from slot 3 back to 0.
        ringIndex_ = (ringIndex_ + 1) % kRingPairs;
    }

    // A 0.0125 s frame adds 12.5 ms.
    const double cpuMs = (nowSeconds - frameStart_) * 1000.0;
    ++frames_;
    cpuTotalMs_ += cpuMs;
    cpuMaxMs_ = std::max(cpuMaxMs_, cpuMs);

    if (nowSeconds < nextWrite_) return;
    AppendLine(width, height, scale, nowSeconds);
    // Also when the line could not be written: a missing folder must not make every
    // following frame try again.
    ResetWindow(nowSeconds);
}

void PerfLog::AppendLine(int width, int height, float scale, double nowSeconds) const {
    char dateTime[32] = "";
    std::tm local{};
    if (perf_platform::LocalTime(std::time(nullptr), local))
        std::strftime(dateTime, sizeof dateTime, "%Y-%m-%d %H:%M:%S", &local);

    // The 1 ms floor avoids dividing by zero; 300 frames over 5.0 s give 60 fps.
    const double fps = frames_ / std::max(nowSeconds - windowStart_, 0.001);
    // -1 is written when no GPU sample was collected in the window.
    const double gpuAverageMs = gpuSamples_ > 0 ? gpuTotalMs_ / gpuSamples_ : -1.0;
    const double cpuAverageMs = cpuTotalMs_ / std::max(frames_, 1);

    std::FILE* file = perf_platform::OpenForAppend(logFolder_ + "perf.log");
    if (file == nullptr) return;
    std::fprintf(file,
                 "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  "
                 "cpu %5.2f ms (max %5.2f)\n",
                 dateTime, pluginName_.c_str(), width, height, static_cast<double>(scale) * 100.0,
                 fps, gpuAverageMs, gpuMaxMs_, cpuAverageMs, cpuMaxMs_);
    // The file is opened and closed for each line, so nothing stays open between windows.
    std::fclose(file);
}

void PerfLog::ResetWindow(double nowSeconds) {
    nextWrite_ = nowSeconds + kWindowSeconds;
    windowStart_ = nowSeconds;
    frames_ = 0;
    gpuSamples_ = 0;
    cpuTotalMs_ = 0.0;
    cpuMaxMs_ = 0.0;
    gpuTotalMs_ = 0.0;
    gpuMaxMs_ = 0.0;
}

void PerfLog::ReleaseGLResources() {
    if (queriesReady_) {
        glDeleteQueries(static_cast<GLsizei>(stampQueries_.size()), stampQueries_.data());
        stampQueries_.fill(0);
        queriesReady_ = false;
    }
    // Results of deleted queries cannot be read, so no slot stays pending.
    pending_.fill(false);
}

}  // namespace zelto
