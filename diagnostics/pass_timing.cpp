#include "diagnostics/pass_timing.h"

#include <cstdlib>

#include "sdk/gl_objects.h"

namespace zelto {
namespace {

// Read during static initialisation, when the module loads; nothing else happens then.
const bool gPassTimesRequested = std::getenv("FX_PASS_TIMES") != nullptr;

}  // namespace

bool PassTimingEnabled() { return gPassTimesRequested; }

void PassTimingMark(int k) {
    if (!gPassTimesRequested) return;
    PassTiming::Process().Mark(k);
}

void PassTimingReport() {
    if (!gPassTimesRequested) return;
    PassTiming::Process().Report();
}

PassTiming& PassTiming::Process() {
    static PassTiming timing(gPassTimesRequested);
    return timing;
}

void PassTiming::EndRunning() {
    if (running_ < 0) return;
    glEndQuery(GL_TIME_ELAPSED);
    running_ = -1;
}

void PassTiming::Mark(int k) {
    if (!enabled_ || k < 0 || k >= kPassSegmentCount) return;
    if (!queriesReady_) {
        for (GLuint& query : queries_) query = ffglex::gl::CreateQuery();
        queriesReady_ = true;
    }
    EndRunning();
    glBeginQuery(GL_TIME_ELAPSED, queries_[k]);
    used_[k] = true;
    running_ = k;
}

void PassTiming::Report() {
    if (!enabled_) return;
    EndRunning();
    for (int k = 0; k < kPassSegmentCount; ++k) {
        if (!used_[k]) continue;
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(queries_[k], GL_QUERY_RESULT, &nanoseconds);  // waits
        sumsMs_[k] += static_cast<double>(nanoseconds) / 1e6;
        used_[k] = false;
    }

    ++frameCount_;
    if (frameCount_ % kReportFrames != 0) return;
    const double frames = kReportFrames;
    std::fprintf(report_,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f "
                 "blit %.3f debris %.3f\n",
                 sumsMs_[0] / frames, sumsMs_[1] / frames, sumsMs_[2] / frames,
                 sumsMs_[3] / frames, sumsMs_[4] / frames, sumsMs_[5] / frames,
                 sumsMs_[6] / frames, sumsMs_[7] / frames);
    sumsMs_.fill(0.0);
}

}  // namespace zelto
