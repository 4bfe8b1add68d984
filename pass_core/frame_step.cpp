/*
 * Turns the host's clock into a per-frame step in seconds, clamped to a usable range, and
 * remembers the last time seen.
 */
#include "pass_core/frame_step.h"

namespace zelto {

float FrameStepClock::Update(double hostSeconds, double hostUnitSeconds) {
    // The remembered time is rescaled into the new unit before it is compared.
    if (hostUnitSeconds != lastUnit_ && last_ >= 0.0) last_ = last_ / lastUnit_ * hostUnitSeconds;
    lastUnit_ = hostUnitSeconds;
    const double last = last_;
    if (last >= 0.0 && last < hostSeconds) {
        const double d = hostSeconds - last;
        // Gaps are clamped to 1/240..1/15 s; a gap of 0.1 s gives 1/15.
        if (d < 1.0 / 240.0)
            step_ = static_cast<float>(1.0 / 240.0);
        else if (d > 1.0 / 15.0)
            step_ = static_cast<float>(1.0 / 15.0);
        else
            step_ = static_cast<float>(d);
    } else {
        // No previous update, or host time standing still or running backwards.
        step_ = kStill;
    }
    last_ = hostSeconds;
    return step_;
}

}  // namespace zelto
