// The per-instance frame clock behind the "frame", "time" and "deltaTime" uniforms.
// By default it follows the wall clock from the instance's construction; with the
// environment variable "FX_DEMO_CLOCK" set (read once per process) it follows the host's
// time modulo 4096 s, so a host that plays, loops or scrubs drives every time-based effect.
#pragma once

#include <cstdint>

namespace ffglex {

class FrameClock {
public:
    FrameClock();

    // Advances by one frame. `hostTimeSeconds` is the host's last set-time value.
    void Advance(double hostTimeSeconds);
    // The same with the mode and the wall-clock reading given, for tests.
    void Advance(double hostTimeSeconds, bool demoClock, std::int64_t nowNanoseconds);

    std::uint32_t Frame() const { return frame_; }
    float Time() const { return time_; }
    float DeltaTime() const { return deltaTime_; }

    // Whether "FX_DEMO_CLOCK" exists; looked up once per process, at the first call.
    static bool DemoClockRequested();
    static std::int64_t NowNanoseconds();

private:
    std::uint32_t frame_ = 0;
    float time_ = 0.f;
    float deltaTime_ = 0.f;
    float previous_ = 0.f;
    std::int64_t startNanoseconds_ = 0;
};

}  // namespace ffglex
