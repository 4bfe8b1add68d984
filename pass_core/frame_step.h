// The frame step: clamped seconds between frames, from the host's clock. Updated once per
// frame, before any family runs (FrameContext says which passes read the previous step).
#pragma once

namespace zelto {

class FrameStepClock {
public:
    static constexpr float kStill = 1.0f / 60.0f;  // no previous update, or time standing still

    // `hostSeconds` is the host's time in seconds; `hostUnitSeconds` the length of the host's
    // clock unit (1, or 0.001 for a host counting milliseconds). When the unit changes, the
    // remembered time is converted, so the first step after the host's unit is recognised is
    // the same step a seconds host would give.
    float Update(double hostSeconds, double hostUnitSeconds = 1.0);
    // Back to "no previous update" (new analysis fields).
    void Reset() { last_ = -1.0; }

    float StepSeconds() const { return step_; }

private:
    float step_ = kStill;
    double last_ = -1.0;
    double lastUnit_ = 1.0;
};

}  // namespace zelto
