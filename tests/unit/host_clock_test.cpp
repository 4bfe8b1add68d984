// The host's clock unit, told from its own steps, and the frame step that follows from the
// clock: millisecond hosts, their garbage first values, and seconds hosts that pause, seek
// and loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pass_core/frame_step.h"
#include "sdk/host_time_units.h"

namespace {

// The frame steps a host's values give, through the unit detection and the frame step clock.
std::vector<float> FrameSteps(const std::vector<double>& hostValues) {
    ffglex::HostTimeUnits units;
    zelto::FrameStepClock clock;
    std::vector<float> steps;
    for (double value : hostValues) {
        const double seconds = units.ToSeconds(value);
        steps.push_back(clock.Update(seconds, units.UnitSeconds()));
    }
    return steps;
}

std::vector<double> Clock(double start, double step, int frames) {
    std::vector<double> values;
    for (int i = 0; i < frames; ++i) values.push_back(start + step * i);
    return values;
}

TEST(HostClock, MillisecondHostsStepLikeSecondsHostsAtTheSameRate) {
    const double garbage = -6.28e66;
    struct Case {
        std::string name;
        std::vector<double> host;     // what the host sends
        std::vector<double> seconds;  // a seconds host at the same frame rate
        bool milliseconds;
    };
    std::vector<double> withGarbage = {garbage, garbage};
    for (double v : Clock(57945.2, 1000.0 / 30, 40)) withGarbage.push_back(v);
    std::vector<double> secondsWithGarbage = {garbage, garbage};
    for (double v : Clock(57.9452, 1.0 / 30, 40)) secondsWithGarbage.push_back(v);
    const std::vector<Case> cases = {
        {"seconds at 30 fps", Clock(10.0, 1.0 / 30, 40), Clock(10.0, 1.0 / 30, 40), false},
        {"seconds at 60 fps", Clock(10.0, 1.0 / 60, 40), Clock(10.0, 1.0 / 60, 40), false},
        {"milliseconds at 30 fps", Clock(57945.2, 1000.0 / 30, 40), Clock(57.9452, 1.0 / 30, 40), true},
        {"milliseconds at 60 fps", Clock(57945.2, 1000.0 / 60, 40), Clock(57.9452, 1.0 / 60, 40), true},
        {"milliseconds after two garbage values", withGarbage, secondsWithGarbage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> got = FrameSteps(c.host);
        const std::vector<float> want = FrameSteps(c.seconds);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "frame " << i;
        ffglex::HostTimeUnits units;
        for (double v : c.host) units.ToSeconds(v);
        EXPECT_EQ(units.Milliseconds(), c.milliseconds);
    }
}

// A seconds host that pauses (time standing), seeks forward, pauses for more than a second
// and loops back stays a seconds host: mixed steps never decide, backward steps say nothing.
TEST(HostClock, SecondsHostsThatPauseSeekAndLoopStaySeconds) {
    std::vector<double> host = Clock(10.0, 1.0 / 60, 10);
    for (int i = 0; i < 5; ++i) host.push_back(host.back());      // paused
    host.push_back(host.back() + 12.5);                           // seek forward
    for (double v : Clock(host.back() + 1.0 / 60, 1.0 / 60, 5)) host.push_back(v);
    host.push_back(host.back() + 1.3);                            // a pause of 1.3 s
    host.push_back(host.back() + 1.6);                            // and another
    for (double v : Clock(2.0, 1.0 / 60, 10)) host.push_back(v);  // loop back to 2 s
    ffglex::HostTimeUnits units;
    for (double v : host) {
        EXPECT_DOUBLE_EQ(units.ToSeconds(v), v) << "at host time " << v;
        EXPECT_FALSE(units.Milliseconds()) << "at host time " << v;
    }
}

TEST(HostClock, NonFiniteNegativeAndAbsurdValuesPassUnchangedAndDecideNothing) {
    ffglex::HostTimeUnits units;
    for (double v : Clock(1000.0, 1000.0 / 60, 5)) units.ToSeconds(v);
    ASSERT_TRUE(units.Milliseconds());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(units.ToSeconds(nan)));
    EXPECT_EQ(units.ToSeconds(-5.0), -5.0);
    EXPECT_EQ(units.ToSeconds(1e300), 1e300);
    EXPECT_TRUE(units.Milliseconds()) << "ignored values leave the decision";
    EXPECT_NEAR(units.ToSeconds(1100.0), 1.1, 1e-12) << "the next good value continues in milliseconds";
}

TEST(FrameStep, ClampsAndFallsBackToASixtieth) {
    zelto::FrameStepClock clock;
    EXPECT_FLOAT_EQ(clock.Update(10.0), 1.f / 60) << "no previous update";
    EXPECT_FLOAT_EQ(clock.Update(10.002), static_cast<float>(1.0 / 240));
    EXPECT_FLOAT_EQ(clock.Update(10.502), static_cast<float>(1.0 / 15));
    EXPECT_FLOAT_EQ(clock.Update(10.502), 1.f / 60) << "standing still";
    EXPECT_FLOAT_EQ(clock.Update(9.0), 1.f / 60) << "backwards";
    EXPECT_FLOAT_EQ(clock.Update(9.02), 0.02f);
    clock.Reset();
    EXPECT_FLOAT_EQ(clock.Update(9.04), 1.f / 60) << "new fields start without a previous update";
}

}  // namespace
