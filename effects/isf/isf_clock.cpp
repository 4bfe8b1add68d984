/*
 * Advances an ISF instance's time values once per frame from the host's seconds and stamps the
 * local date on each call. The first call fixes the zero point, so TIME and TIMEDELTA both start
 * at 0.
 */
#include "effects/isf/isf_clock.h"

#include <chrono>
#include <ctime>

namespace zelto {
namespace {

void LocalDate(float date[4]) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    const double fraction = std::chrono::duration<double>(sinceSecond).count();
    date[0] = static_cast<float>(local.tm_year + 1900);
    date[1] = static_cast<float>(local.tm_mon + 1);
    date[2] = static_cast<float>(local.tm_mday);
    // Seconds since midnight keep the sub-second fraction: 13:05:07.25 gives 47107.25.
    date[3] = static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}

}  // namespace

void IsfClock::Advance(double hostSeconds) {
    if (!started_) {
        started_ = true;
        firstSeconds_ = hostSeconds;
        lastSeconds_ = hostSeconds;
    }
    now_.time = static_cast<float>(hostSeconds - firstSeconds_);
    now_.timeDelta = static_cast<float>(hostSeconds - lastSeconds_);
    now_.frameIndex = static_cast<int>(frames_);
    lastSeconds_ = hostSeconds;
    // FRAMEINDEX takes the count before this increment, so the first frame is 0.
    ++frames_;
    LocalDate(now_.date);
}

}  // namespace zelto
