/*
 * Tests FrameClock's two time sources and the rule for accepting a GLEW result. With the demo
 * clock, the host time is reduced modulo 4096 and each step is held between 0 and 0.25 s. With the
 * wall clock, the host time is ignored and the nanosecond stamp passed in drives time.
 */
#include "sdk/frame_clock.h"

#include <gtest/gtest.h>

#include "sdk/gl_loader.h"

namespace {

TEST(FrameClock, DemoClockFollowsHostTimeModulo4096WithBoundedSteps) {
    ffglex::FrameClock clock;
    struct Step {
        double hostTime;
        float time, deltaTime;
        const char* why;
    } steps[] = {
        {4096.0 + 1.5, 1.5f, 0.25f, "wrapped; a first step of 1.5 s is limited to 0.25"},
        {4096.0 + 1.6, 1.6f, 0.1f, "ordinary step"},
        {4096.0 + 1.0, 1.0f, 0.0f, "backwards gives no negative step"},
        {4096.0 + 2.0, 2.0f, 0.25f, "a one-second jump gives 0.25"},
        {-1.5, -1.5f, 0.0f, "remainder keeps the sign of the host time"},
    };
    // Frame() counts calls to Advance, so the pre-increment expects 1 on the first step, 2 on the
    // second, and so on.
    std::uint32_t frame = 0;
    for (const Step& s : steps) {
        clock.Advance(s.hostTime, /*demoClock=*/true, 0);
        EXPECT_EQ(clock.Frame(), ++frame);
        EXPECT_NEAR(clock.Time(), s.time, 1e-5) << s.why;
        EXPECT_NEAR(clock.DeltaTime(), s.deltaTime, 1e-5) << s.why;
    }
}

TEST(FrameClock, WallClockIgnoresHostTime) {
    ffglex::FrameClock a;
    ffglex::FrameClock b;
    // The stamp is two seconds past now, so both clocks should read about 2.0 s whatever host time
    // each is given.
    const std::int64_t now = ffglex::FrameClock::NowNanoseconds() + 2'000'000'000;
    a.Advance(0.0, false, now);
    b.Advance(12345.0, false, now);
    EXPECT_FLOAT_EQ(a.Time(), b.Time());
    EXPECT_NEAR(a.Time(), 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(a.DeltaTime(), a.Time());  // the first step runs from 0
}

// Results 0 and 4 are accepted only when core entry points are present; 1, 2, 3 and 5 never are.
TEST(GlLoader, OnlyTheNoGlxDisplayAnswerIsForgivenAndOnlyWithCoreEntryPoints) {
    EXPECT_TRUE(ffglex::GlewResultAcceptable(0, true));
    EXPECT_TRUE(ffglex::GlewResultAcceptable(4, true));
    EXPECT_FALSE(ffglex::GlewResultAcceptable(4, false));
    EXPECT_FALSE(ffglex::GlewResultAcceptable(0, false));
    for (unsigned other : {1u, 2u, 3u, 5u}) EXPECT_FALSE(ffglex::GlewResultAcceptable(other, true)) << other;
}

}  // namespace
