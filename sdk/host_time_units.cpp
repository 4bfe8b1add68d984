#include "sdk/host_time_units.h"

#include <algorithm>
#include <cmath>

namespace ffglex {

double HostTimeUnits::ToSeconds(double hostValue) {
    const bool usable = std::isfinite(hostValue) && hostValue >= 0.0 && hostValue < kAbsurd;
    if (!usable) return hostValue;
    if (last_ >= 0.0) {
        const double step = hostValue - last_;
        if (step > 0.0 && step <= 1000.0) {
            steps_[static_cast<std::size_t>(nextStep_)] = step;
            nextStep_ = (nextStep_ + 1) % static_cast<int>(steps_.size());
            stepCount_ = std::min(stepCount_ + 1, static_cast<int>(steps_.size()));
            int above = 0;
            for (int k = 0; k < stepCount_; ++k) above += steps_[static_cast<std::size_t>(k)] > 1.0 ? 1 : 0;
            // Only steps that all agree decide: a pause or a seek among live frames does not.
            if (above == stepCount_) milliseconds_ = true;
            if (above == 0) milliseconds_ = false;
        }
    }
    last_ = hostValue;
    return hostValue * UnitSeconds();
}

}  // namespace ffglex
