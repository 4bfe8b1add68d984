// Host time and beat: time in seconds and in milliseconds, going backwards, jumping, NaN and
// infinite; beat information with odd tempos and bar phases. Frames must succeed, hand the
// GL state back and keep their output finite.
#include <cstdio>
#include <iterator>
#include <limits>

#include "tools/ffgl_validate/groups.h"
#include "tools/ffgl_validate/validation_context.h"

namespace ffgl_validate {
namespace {

using zelto::host::HostClock;
using zelto::host::PixelFormat;

constexpr RenderSize kSize{128, 72};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Frames at the given clocks on one instance, each output checked for NaN and Inf.
void FramesAt(ValidationContext& context, const std::vector<HostClock>& clocks, const std::string& title) {
    Stage stage = context.MakeStage(kSize, PixelFormat::kRgba32F);
    auto instance = context.Instantiate(kSize, title);
    if (instance) {
        for (std::size_t step = 0; step < clocks.size(); ++step) {
            const HostClock& clock = clocks[step];
            const std::string what = "host time " + Formatted(clock.timeSeconds) + ", tempo " + Formatted(clock.bpm) +
                                     ", bar phase " + Formatted(clock.barPhase);
            if (!context.Step(static_cast<int>(step), "a frame at " + what)) continue;
            context.FrameAt(*instance, stage, clock, what);
            if (const auto bad = NonFiniteValues(stage.target.ReadRgbaFloat())) {
                context.Fail("the output holds " + *bad, CodeText(ffgl::kProcessOpenGL) + ", " + what);
                break;
            }
        }
        context.Release(*instance, title);
    }
    stage.Release();
    context.Note(std::to_string(clocks.size()) + " frames");
}

void SecondsAndMilliseconds(ValidationContext& context) {
    const int frames = context.Scaled(3, 6, 12);
    std::vector<HostClock> clocks;
    for (int i = 0; i < frames; ++i) clocks.push_back(HostClock::At(i / 60.0, 120.0f));          // seconds
    for (int i = 0; i < frames; ++i) clocks.push_back(HostClock::At(i * 1000.0 / 60.0, 120.0f));  // milliseconds
    clocks.push_back(HostClock::At(1e7, 120.0f));   // a host up for months, in seconds
    clocks.push_back(HostClock::At(1e10, 120.0f));  // the same in milliseconds
    FramesAt(context, clocks, "seconds and milliseconds");
}

void TimeJumps(ValidationContext& context) {
    std::vector<HostClock> clocks;
    for (int i = 0; i < 4; ++i) clocks.push_back(HostClock::At(10.0 - i / 60.0, 120.0f));  // backwards
    for (const double time : {3600.0, 0.0, -5.0, kNaN, 1.0, kInf, 2.0, -kInf, 3.0, 1e300, 4.0}) {
        clocks.push_back(HostClock{time, 120.0f, 0.0f});
    }
    for (int i = 0; i < 3; ++i) clocks.push_back(HostClock::At(5.0 + i / 60.0, 120.0f));  // and on again
    FramesAt(context, clocks, "time jumps");
}

void Beat(ValidationContext& context) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<HostClock> clocks;
    double time = 1.0;
    const float tempos[] = {0.0f, -120.0f, 1e6f, 1e-30f, nan, inf, -inf, 120.0f};
    const float phases[] = {-1.0f, 2.0f, 0.999999f, nan, inf, 0.5f};
    // Every odd tempo and every odd phase at least once; every pair from strictness 8 on.
    const bool everyPair = context.Settings().strictness >= 8;
    for (std::size_t t = 0; t < std::size(tempos); ++t) {
        for (std::size_t p = 0; p < std::size(phases); ++p) {
            if (!everyPair && p != t % std::size(phases) && !(t == 0 && p + 1 == std::size(phases))) continue;
            clocks.push_back(HostClock{time, tempos[t], phases[p]});
            time += 1.0 / 60.0;
        }
    }
    FramesAt(context, clocks, "odd beat information");
}

}  // namespace

Group HostTimeGroup() {
    return Group{"host-time",
                 {{"seconds-and-milliseconds", SecondsAndMilliseconds}, {"time-jumps", TimeJumps}, {"beat", Beat}}};
}

}  // namespace ffgl_validate
