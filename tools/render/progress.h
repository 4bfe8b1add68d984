// The progress report on stderr. On a terminal: one status line, redrawn in place at most
// kTerminalRedrawsPerSecond times a second, with frames done of total, a bar, frames per
// second, elapsed time and ETA, and left in place at the end. Without a terminal: the same
// line every kPlainIntervalSeconds and once at the end. Quiet: nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zelto::tools {

enum class ProgressStyle { kTerminal, kPlain, kQuiet };

class Progress {
public:
    static constexpr double kTerminalRedrawsPerSecond = 8.0;
    static constexpr double kPlainIntervalSeconds = 5.0;

    // `total` 0: not known (no bar, no ETA).
    Progress(ProgressStyle style, std::int64_t total, std::FILE* out = stderr);

    // The style for stderr: terminal when it is one, unless quiet.
    static ProgressStyle StyleFor(bool quiet);

    void FrameDone();  // thread-safe only from one thread at a time
    void Finish();

    // The status text (no line ending), for the given counts; public for tests.
    static std::string Line(std::int64_t done, std::int64_t total, double elapsedSeconds);

private:
    void Print(bool final);

    ProgressStyle style_;
    std::int64_t total_;
    std::FILE* out_;
    std::int64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastPrint_;
};

}  // namespace zelto::tools
