// --pass-times: ZeltoFX plugins print their pass timing to standard error as one line every 30
// frames, "passes ms: stab 0.004 fields 12.3 ...", when "FX_PASS_TIMES" is set as they load.
// While a render runs, this captures standard error, keeps those lines and passes everything
// else through unchanged, then reports the median of each segment over the windows seen.
#pragma once

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace zelto::tools {

class PassTimesCapture {
public:
    static constexpr int kSegments = 8;

    // Sets "FX_PASS_TIMES=cpu" unless the variable is set already: call before the plugin loads.
    static void RequestCpuTiming();

    PassTimesCapture() = default;
    ~PassTimesCapture();
    PassTimesCapture(const PassTimesCapture&) = delete;
    PassTimesCapture& operator=(const PassTimesCapture&) = delete;

    // Redirects standard error into the capture; false when that is not possible here.
    bool Start();
    void Stop();

    // "pass times, median of N windows of 30 frames, ms: stab ... debris ...", or a note when
    // no window completed.
    std::string Summary() const;
    // Each segment's median over the windows seen, in ms; zeros when there were none.
    std::array<double, kSegments> Medians() const;

    // One "passes ms" line parsed into its eight values; false when it is not one.
    static bool ParseLine(const std::string& line, std::array<double, kSegments>& values);

private:
    void Pump();

    int savedStderr_ = -1;
    int readEnd_ = -1;
    std::thread pump_;
    std::vector<std::array<double, kSegments>> windows_;
};

}  // namespace zelto::tools
