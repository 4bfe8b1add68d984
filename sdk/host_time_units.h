// The unit of the host's clock. FFGL asks hosts for seconds, but widely used hosts send
// milliseconds (57945.2, 58008, 58101.1, ... frame after frame). The unit is told from the
// host's own steps: when the last three forward steps (all of them while fewer are known) are
// each above 1 unit, the host counts milliseconds, since a seconds host rendering live at one
// frame per second or faster never steps by more than 1; when they are all at most 1 unit, it
// counts seconds. Mixed steps (a pause or a seek among live frames) keep the decision, and so
// do steps that say nothing (standing still, running backwards, jumps of more than 1000 units)
// and non-finite, negative or absurd values. The first step already decides, so a millisecond
// host's second frame gets the same frame step as a seconds host's.
#pragma once

#include <array>

namespace ffglex {

class HostTimeUnits {
public:
    // Takes the host's value; answers it in seconds. Values the clock ignores pass unchanged.
    double ToSeconds(double hostValue);
    // Seconds per host unit: 1, or 0.001 once the host counts in milliseconds.
    double UnitSeconds() const { return milliseconds_ ? 0.001 : 1.0; }
    bool Milliseconds() const { return milliseconds_; }

private:
    static constexpr double kAbsurd = 1e12;  // about 30 years in milliseconds

    double last_ = -1.0;  // the last usable value, -1 for none
    std::array<double, 3> steps_{};
    int stepCount_ = 0;  // steps held, at most 3
    int nextStep_ = 0;
    bool milliseconds_ = false;
};

}  // namespace ffglex
