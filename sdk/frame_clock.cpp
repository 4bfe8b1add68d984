#include "sdk/frame_clock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace ffglex {

FrameClock::FrameClock() : startNanoseconds_(NowNanoseconds()) {}

bool FrameClock::DemoClockRequested() {
    static const bool requested = std::getenv("FX_DEMO_CLOCK") != nullptr;
    return requested;
}

std::int64_t FrameClock::NowNanoseconds() {
    // Wall clock, as the clock's start instant is defined; steady enough at frame rates.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void FrameClock::Advance(double hostTimeSeconds) {
    Advance(hostTimeSeconds, DemoClockRequested(), NowNanoseconds());
}

void FrameClock::Advance(double hostTimeSeconds, bool demoClock, std::int64_t nowNanoseconds) {
    ++frame_;
    if (!demoClock) {
        const float t =
            static_cast<float>(static_cast<double>(nowNanoseconds - startNanoseconds_) / 1000000.0 /
                               1000.0);
        deltaTime_ = t - previous_;
        previous_ = t;
        time_ = t;
        return;
    }
    double wrapped = std::fmod(hostTimeSeconds, 4096.0);
    if (!std::isfinite(wrapped)) wrapped = 0.0;  // a NaN or infinite host time holds the clock at 0
    const float t = static_cast<float>(wrapped);
    const float d = t - previous_;
    deltaTime_ = d > 0.25f ? 0.25f : (d > 0.f ? d : 0.f);
    previous_ = t;
    time_ = t;
}

}  // namespace ffglex
