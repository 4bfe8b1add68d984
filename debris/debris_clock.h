// The debris clock: frames run and seconds of particle time, and the frame's random seed.
#pragma once

#include <cmath>
#include <cstdint>

namespace zelto {

struct DebrisClock {
    std::uint32_t counter = 0;  // debris frames run so far
    float particleTime = 0.f;   // seconds of debris frames, kept in [0, 4096)

    void Advance(float frameStepSeconds) {
        ++counter;
        particleTime = std::fmod(particleTime + frameStepSeconds, 4096.f);
    }
    // The only per-frame random input of the simulation; the counter enters only through its
    // remainder by 9973.
    float Seed() const { return static_cast<float>(counter % 9973u) * 0.61803f + 1.f; }
};

}  // namespace zelto
