#include "tools/render/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace zelto::tools {
namespace {

constexpr int kBarWidth = 24;

std::string Clock(double seconds) {
    const auto whole = static_cast<long long>(std::max(0.0, seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

Progress::Progress(ProgressStyle style, std::int64_t total, std::FILE* out)
    : style_(style), total_(total), out_(out), start_(std::chrono::steady_clock::now()), lastPrint_(start_) {}

ProgressStyle Progress::StyleFor(bool quiet) {
    if (quiet) return ProgressStyle::kQuiet;
    return isatty(STDERR_FILENO) ? ProgressStyle::kTerminal : ProgressStyle::kPlain;
}

std::string Progress::Line(std::int64_t done, std::int64_t total, double elapsedSeconds) {
    const double framesPerSecond = elapsedSeconds > 0.0 ? static_cast<double>(done) / elapsedSeconds : 0.0;
    char text[256];
    if (total > 0) {
        const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
        const auto filled = static_cast<int>(std::lround(fraction * kBarWidth));
        const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                                std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
        const std::string eta = framesPerSecond > 0.0 && done <= total
                                    ? Clock(static_cast<double>(total - done) / framesPerSecond)
                                    : std::string("--:--");
        std::snprintf(text, sizeof text, "frame %lld/%lld [%s] %5.1f fps  elapsed %s  ETA %s",
                      static_cast<long long>(done), static_cast<long long>(total), bar.c_str(), framesPerSecond,
                      Clock(elapsedSeconds).c_str(), eta.c_str());
    } else {
        std::snprintf(text, sizeof text, "frame %lld %5.1f fps  elapsed %s", static_cast<long long>(done),
                      framesPerSecond, Clock(elapsedSeconds).c_str());
    }
    return text;
}

void Progress::FrameDone() {
    ++done_;
    if (total_ > 0 && done_ > total_) total_ = done_;  // the estimate was short
    const auto now = std::chrono::steady_clock::now();
    const double sinceLast = std::chrono::duration<double>(now - lastPrint_).count();
    if ((style_ == ProgressStyle::kTerminal && sinceLast >= 1.0 / kTerminalRedrawsPerSecond) ||
        (style_ == ProgressStyle::kPlain && sinceLast >= kPlainIntervalSeconds)) {
        Print(false);
        lastPrint_ = now;
    }
}

void Progress::Finish() {
    total_ = done_;
    Print(true);
}

void Progress::Print(bool final) {
    if (style_ == ProgressStyle::kQuiet) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string line = Line(done_, total_, elapsed);
    if (style_ == ProgressStyle::kTerminal) {
        // Carriage return and erase to the end of the line: the line is redrawn in place.
        std::fprintf(out_, "\r%s\033[K%s", line.c_str(), final ? "\n" : "");
    } else {
        std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
}

}  // namespace zelto::tools
