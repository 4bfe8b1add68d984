// The time values an ISF shader reads: TIME (seconds since the instance's first frame, from the
// host's clock), TIMEDELTA (the step from the previous frame, 0 on the first), FRAMEINDEX
// (from 0) and DATE (local year, month, day and seconds since midnight).
#pragma once

#include <cstdint>

namespace zelto {

struct IsfTimes {
    float time = 0.f;
    float timeDelta = 0.f;
    int frameIndex = 0;
    float date[4] = {0.f, 0.f, 0.f, 0.f};
};

class IsfClock {
public:
    // Called once per frame with the host's time in seconds.
    void Advance(double hostSeconds);
    const IsfTimes& Now() const { return now_; }

private:
    bool started_ = false;
    double firstSeconds_ = 0.0;
    double lastSeconds_ = 0.0;
    std::int64_t frames_ = 0;
    IsfTimes now_;
};

}  // namespace zelto
