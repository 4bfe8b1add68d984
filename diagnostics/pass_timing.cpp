/*
 * Times the frame pipeline's pass segments. The free functions test the process-wide mode, read
 * once from FX_PASS_TIMES, and otherwise forward to one shared PassTiming. A frame calls Mark at
 * the start of each segment and Report at its end, and each Mark closes the running segment. In
 * GPU mode every GL context gets its own time-elapsed queries, counted by Attach and Detach. In
 * CPU mode every boundary calls glFinish and reads a steady clock. Report adds each segment's time
 * to shared sums and prints per-frame averages every kReportFrames frames.
 */
#include "diagnostics/pass_timing.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "sdk/gl_objects.h"
#include "sdk/platform.h"

namespace zelto {
namespace {

// Read during static initialisation, when the module loads; nothing else happens then.
const PassTimingMode gProcessMode = PassTimingModeFrom(std::getenv("FX_PASS_TIMES"));

}  // namespace

// Null gives off, and exactly three characters equal to "cpu" in any case give CPU. Every other
// value gives GPU, so "CPU" gives kCpu and "cpux" gives kGpu.
PassTimingMode PassTimingModeFrom(const char* environmentValue) {
    if (environmentValue == nullptr) return PassTimingMode::kOff;
    const std::string_view value(environmentValue);
    // The size check is needed because this form of std::equal reads value.size() characters of
    // "cpu". The lambda lowercases only the variable's character.
    const bool cpu = value.size() == 3 && std::equal(value.begin(), value.end(), "cpu", [](char a, char b) {
                         return std::tolower(static_cast<unsigned char>(a)) == b;
                     });
    return cpu ? PassTimingMode::kCpu : PassTimingMode::kGpu;
}

bool PassTimingEnabled() { return gProcessMode != PassTimingMode::kOff; }

// Testing the mode first means that, while off, Process is never called and its static is never
// built.
void PassTimingMark(int k) {
    if (gProcessMode == PassTimingMode::kOff) return;
    PassTiming::Process().Mark(k);
}

void PassTimingReport() {
    if (gProcessMode == PassTimingMode::kOff) return;
    PassTiming::Process().Report();
}

void PassTimingAttach() {
    if (gProcessMode == PassTimingMode::kOff) return;
    PassTiming::Process().Attach();
}

void PassTimingDetach() {
    if (gProcessMode == PassTimingMode::kOff) return;
    PassTiming::Process().Detach();
}

// Built on the first call, with the mode read at load.
PassTiming& PassTiming::Process() {
    // Destroyed when the library unloads; its destructor makes no GL call (by then every
    // instance has detached and every context's queries are deleted).
    static PassTiming timing(gProcessMode);
    return timing;
}

// Entries are matched by the platform's current-context handle, so the caller's context must be
// current.
PassTiming::ContextQueries* PassTiming::Current() {
    void* context = ffglex::platform::CurrentGlContext();
    for (ContextQueries& entry : contexts_)
        if (entry.context == context) return &entry;
    return nullptr;
}

// A second instance on the same context only raises holders; only the first creates the queries,
// on the context that is current.
void PassTiming::Attach() {
    if (mode_ != PassTimingMode::kGpu) return;
    if (ContextQueries* entry = Current()) {
        ++entry->holders;
        return;
    }
    ContextQueries entry;
    entry.context = ffglex::platform::CurrentGlContext();
    entry.holders = 1;
    for (GLuint& query : entry.queries) query = ffglex::gl::CreateQuery();
    contexts_.push_back(entry);
}

// A Detach with no entry for the current context is ignored. The queries are deleted only when
// holders falls to zero.
void PassTiming::Detach() {
    if (mode_ != PassTimingMode::kGpu) return;
    ContextQueries* entry = Current();
    if (entry == nullptr || --entry->holders > 0) return;
    // Ends an active query first, so none is left running on a deleted name.
    EndRunning(*entry);
    glDeleteQueries(static_cast<GLsizei>(entry->queries.size()), entry->queries.data());
    // Erases by index, computed from the pointer; entry is invalid afterwards.
    contexts_.erase(contexts_.begin() + (entry - contexts_.data()));
}

void PassTiming::EndRunning(ContextQueries& entry) {
    if (entry.running < 0) return;
    glEndQuery(GL_TIME_ELAPSED);
    entry.running = -1;
}

void PassTiming::Mark(int k) {
    // Segment numbers outside 0..kPassSegmentCount-1 are ignored.
    if (k < 0 || k >= kPassSegmentCount) return;
    if (mode_ == PassTimingMode::kCpu) return MarkCpu(k);
    if (mode_ != PassTimingMode::kGpu) return;
    // A context no instance attached on has no queries: nothing is timed there, and no query
    // name of another context is ever used (which would leave GL_INVALID_OPERATION behind).
    ContextQueries* entry = Current();
    if (entry == nullptr) return;
    // GL allows only one active query per target, so the previous segment's query must end before
    // the next begins.
    EndRunning(*entry);
    glBeginQuery(GL_TIME_ELAPSED, entry->queries[static_cast<std::size_t>(k)]);
    // Marks which queries have a result to collect; Report skips segments that were not marked
    // this frame.
    entry->used[static_cast<std::size_t>(k)] = true;
    entry->running = k;
}

void PassTiming::MarkCpu(int k) {
    AddCpuTimeOfRunningSegment();
    // The new segment starts at the same instant the previous one is closed.
    cpuRunning_ = k;
}

void PassTiming::AddCpuTimeOfRunningSegment() {
    // The segment's GL work ends when glFinish returns; the next segment starts from there.
    glFinish();
    const Clock::time_point now = Clock::now();
    // While cpuRunning_ is -1 only cpuStart_ moves, so the gap between Report and the next frame's
    // first Mark is charged to no segment.
    if (cpuRunning_ >= 0)
        sumsMs_[static_cast<std::size_t>(cpuRunning_)] +=
            std::chrono::duration<double, std::milli>(now - cpuStart_).count();
    cpuStart_ = now;
}

void PassTiming::Report() {
    if (mode_ == PassTimingMode::kCpu) {
        AddCpuTimeOfRunningSegment();
        // No segment runs between frames.
        cpuRunning_ = -1;
        CountFrameAndPrint();
        return;
    }
    if (mode_ != PassTimingMode::kGpu) return;
    ContextQueries* entry = Current();
    if (entry == nullptr) return;
    EndRunning(*entry);
    for (std::size_t k = 0; k < entry->queries.size(); ++k) {
        if (!entry->used[k]) continue;
        GLuint64 nanoseconds = 0;
        // Blocks until the GPU has finished the query.
        glGetQueryObjectui64v(entry->queries[k], GL_QUERY_RESULT, &nanoseconds);  // waits
        // Nanoseconds to milliseconds: 2,500,000 ns adds 2.5.
        sumsMs_[k] += static_cast<double>(nanoseconds) / 1e6;
        // Cleared so the next frame collects only queries it reissues.
        entry->used[k] = false;
    }
    CountFrameAndPrint();
}

void PassTiming::CountFrameAndPrint() {
    // Reports from every context and instance share this one count and the sums.
    ++frameCount_;
    // With kReportFrames 30 this prints on the 30th, 60th and later reports; each sum divided by
    // 30 is the average milliseconds per frame, and the sums are then cleared.
    if (frameCount_ % kReportFrames != 0) return;
    const double frames = kReportFrames;
    std::fprintf(report_,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f "
                 "blit %.3f debris %.3f\n",
                 sumsMs_[0] / frames, sumsMs_[1] / frames, sumsMs_[2] / frames, sumsMs_[3] / frames,
                 sumsMs_[4] / frames, sumsMs_[5] / frames, sumsMs_[6] / frames, sumsMs_[7] / frames);
    sumsMs_.fill(0.0);
}

}  // namespace zelto
