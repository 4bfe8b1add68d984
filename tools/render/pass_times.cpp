/*
 * Captures standard error during a render by putting a pipe on descriptor 2 and draining its read
 * end on a pump thread. The pump echoes bytes to the saved original descriptor, except complete
 * lines that ParseLine accepts, which it stores as windows of eight values. Start comes before the
 * render and Stop after it; Stop restores descriptor 2, which ends the pump, and joins it. Medians
 * and Summary should read the windows only after Stop, because the pump thread is the one
 * appending to them.
 */
#include "tools/render/pass_times.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace zelto::tools {
namespace {

constexpr const char* kNames[PassTimesCapture::kSegments] = {"stab", "fields", "hist", "pre",
                                                              "state", "main", "blit", "debris"};
constexpr const char kPrefix[] = "passes ms:";

void WriteAll(int fd, const char* data, std::size_t size) {
    // write may take only part of the buffer, so the loop advances past what it took; an error or
    // a zero return drops the rest.
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

// An overwrite of 0 keeps a value already in the environment.
void PassTimesCapture::RequestCpuTiming() { setenv("FX_PASS_TIMES", "cpu", /*overwrite=*/0); }

PassTimesCapture::~PassTimesCapture() { Stop(); }

bool PassTimesCapture::Start() {
    int ends[2];
    if (pipe(ends) != 0) return false;
    // Output still buffered in stdio reaches the real standard error before the switch instead of
    // landing in the capture.
    std::fflush(stderr);
    savedStderr_ = dup(STDERR_FILENO);
    if (savedStderr_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
        close(ends[0]);
        close(ends[1]);
        if (savedStderr_ >= 0) close(savedStderr_);
        savedStderr_ = -1;
        return false;
    }
    // Descriptor 2 now holds the write end, so closing this copy leaves it the only writer, and
    // restoring descriptor 2 later makes the pump's read return end of file.
    close(ends[1]);
    readEnd_ = ends[0];
    pump_ = std::thread([this] { Pump(); });
    return true;
}

void PassTimesCapture::Stop() {
    if (savedStderr_ < 0) return;
    std::fflush(stderr);
    // Standard error back to where it was; the pipe's last writer is gone, so the pump ends.
    dup2(savedStderr_, STDERR_FILENO);
    close(savedStderr_);
    savedStderr_ = -1;
    if (pump_.joinable()) pump_.join();
    close(readEnd_);
    readEnd_ = -1;
}

// Passes bytes through as they come (a progress line rewrites itself without a newline), but
// holds a line back while it may still become a pass-timing line, and keeps those.
void PassTimesCapture::Pump() {
    std::string line;
    char buffer[4096];
    const std::size_t prefixLength = std::strlen(kPrefix);
    for (;;) {
        const ssize_t got = read(readEnd_, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            line += buffer[i];
            const bool complete = buffer[i] == '\n' || buffer[i] == '\r';
            // Compares only as many characters as the line has: "pas" still matches and is held
            // back, while "pat" differs and is passed through at once.
            const bool maybeTiming = line.compare(0, std::min(line.size(), prefixLength), kPrefix, 0,
                                                  std::min(line.size(), prefixLength)) == 0;
            if (maybeTiming && !complete) continue;
            std::array<double, kSegments> values{};
            // A line that starts with the prefix but does not parse is passed through rather than
            // dropped.
            if (complete && maybeTiming && ParseLine(line, values)) {
                windows_.push_back(values);
            } else {
                WriteAll(savedStderr_, line.data(), line.size());
            }
            line.clear();
        }
    }
    // A partial line left at end of file, even one still matching the prefix, is passed through.
    if (!line.empty()) WriteAll(savedStderr_, line.data(), line.size());
}

bool PassTimesCapture::ParseLine(const std::string& line, std::array<double, kSegments>& values) {
    if (line.rfind(kPrefix, 0) != 0) return false;
    std::istringstream in(line.substr(std::strlen(kPrefix)));
    for (int k = 0; k < kSegments; ++k) {
        std::string name;
        // Names must come in kNames order with a value after each; anything after the eighth pair
        // is not read.
        if (!(in >> name >> values[static_cast<std::size_t>(k)]) || name != kNames[k]) return false;
    }
    return true;
}

std::array<double, PassTimesCapture::kSegments> PassTimesCapture::Medians() const {
    std::array<double, kSegments> medians{};
    if (windows_.empty()) return medians;
    for (std::size_t k = 0; k < medians.size(); ++k) {
        std::vector<double> column;
        for (const auto& window : windows_) column.push_back(window[k]);
        std::sort(column.begin(), column.end());
        const std::size_t n = column.size();
        // An even count averages the two middle values: 1, 2, 3, 10 give 2.5.
        medians[k] = n % 2 == 1 ? column[n / 2] : 0.5 * (column[n / 2 - 1] + column[n / 2]);
    }
    return medians;
}

std::string PassTimesCapture::Summary() const {
    if (windows_.empty())
        return "pass times: no window of 30 frames completed (render at least 30 frames of a ZeltoFX plugin)";
    std::ostringstream out;
    out << "pass times, median of " << windows_.size() << " window" << (windows_.size() == 1 ? "" : "s")
        << " of 30 frames, ms:";
    const auto medians = Medians();
    for (int k = 0; k < kSegments; ++k) {
        char value[32];
        // Three decimals each, so 12.3 prints as 12.300.
        std::snprintf(value, sizeof value, "%.3f", medians[static_cast<std::size_t>(k)]);
        out << ' ' << kNames[k] << ' ' << value;
    }
    return out.str();
}

}  // namespace zelto::tools
