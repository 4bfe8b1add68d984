// The performance log of one instance, on a real GL context: what it writes, where, and when.
// The clock is driven by the test. llvmpipe's timer queries do not measure the work, so only
// what is written is checked, never how fast anything ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "diagnostics/perf_log.h"
#include "host/gl_state_check.h"
#include "sdk/gl_objects.h"
#include "tests/diagnostics/diagnostics_test_support.h"
#include "tests/support/gl_test.h"

namespace {

using zelto::test::ReadLines;

constexpr double kFramesPerSecond = 10.0;
constexpr double kCpuSeconds = 0.002;  // every frame's render call, as the test's clock says

class PerfLogGL : public zelto::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        stateAtStart_.emplace();
        env_.ClearFolderSources();
        env_.Set("FX_PERF", std::nullopt);
    }
    void TearDown() override {
        log_.ReleaseGLResources();
        if (!stateAtStart_) return;
        const std::vector<std::string> violations = stateAtStart_->Violations();
        EXPECT_TRUE(violations.empty()) << zelto::host::JoinViolations(violations);
    }

    // A candidate folder "<root>/<name>/Documents/ZeltoFX/", made when `create`.
    std::string Candidate(const std::string& name, bool create = true) const {
        const std::string folder = temp_.Path() + "/" + name + "/Documents/ZeltoFX/";
        if (create) std::filesystem::create_directories(folder);
        return folder;
    }

    // Frames i = first..last, starting at i / 10 s (exact at whole seconds, where the checks
    // fall), each taking 2 ms on the CPU.
    void RunFrames(int first, int last, int width = 1280, int height = 720, float scale = 0.75f) {
        for (int i = first; i <= last; ++i) {
            const double start = i / kFramesPerSecond;
            log_.PerfFrameStart(start);
            log_.PerfFrameEnd(width, height, scale, start + kCpuSeconds);
        }
    }

    zelto::test::TempFolder temp_;
    zelto::test::ScopedEnvironment env_;
    zelto::test::ScopedCurrentDirectory currentDirectory_{temp_.Path()};
    zelto::PerfFolders folders_;
    zelto::PerfSwitch switch_{folders_};
    zelto::PerfLog log_{"Zelto Korvo", switch_};
    std::optional<zelto::host::GlStateCheck> stateAtStart_;  // made once the context is current
};

// Everything after the date and time.
std::string AfterDateTime(const std::string& line) {
    static const std::regex dateTime(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_search(line, dateTime)) << line;
    return line.size() > 19 ? line.substr(19) : line;
}

TEST_F(PerfLogGL, AWindowWithoutGpuSamplePrintsMinusOneInTheFixedColumns) {
    const std::string folder = Candidate("home");
    env_.Set("HOME", temp_.Path() + "/home");
    env_.Set("FX_PERF", "1");

    // One frame that spans the whole window: its GPU time could only be collected next frame.
    log_.PerfFrameStart(0.0);
    log_.PerfFrameEnd(1280, 720, 0.75f, 5.0);

    const std::vector<std::string> lines = ReadLines(folder + "perf.log");
    ASSERT_EQ(lines.size(), 1u) << "FX_PERF alone logs to the first candidate folder";
    EXPECT_EQ(AfterDateTime(lines[0]),
              "  Zelto Korvo        1280x720   scale  75%    0.2 fps  gpu  -1.00 ms (max   0.00)"
              "  cpu 5000.00 ms (max 5000.00)\n");
}

TEST_F(PerfLogGL, FxPerfWithoutCandidateFoldersWritesToTheCurrentDirectory) {
    env_.Set("FX_PERF", "1");
    RunFrames(0, 50);
    const std::vector<std::string> lines = ReadLines(temp_.Path() + "/perf.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Zelto Korvo"), std::string::npos) << lines[0];
}

TEST_F(PerfLogGL, SteadyFramesWriteALineEveryFiveSecondsWithEightQueriesInAll) {
    const std::string folder = Candidate("home");
    env_.Set("HOME", temp_.Path() + "/home");
    env_.Set("FX_PERF", "1");
    const std::uint64_t objectsBefore = ffglex::gl::ObjectsCreated();

    RunFrames(0, 120, 640, 480, 0.5f);

    EXPECT_EQ(ffglex::gl::ObjectsCreated() - objectsBefore, 8u) << "four timestamp pairs, once";
    const std::vector<std::string> lines = ReadLines(folder + "perf.log");
    ASSERT_EQ(lines.size(), 2u) << "lines at 5.002 s and 10.002 s";
    // Frames 0..50 over 5.002 s, then frames 51..100 over 5 s. The GPU column is -1.00 or
    // whatever llvmpipe's timestamps say.
    const char* const fps[] = {"10\\.2", "10\\.0"};
    for (int n = 0; n < 2; ++n) {
        const std::regex format(std::string(R"(^  Zelto Korvo         640x480   scale  50%   )") +
                                fps[n] +
                                R"( fps  gpu ( -1\.00|[ \d]{2}\d\.\d\d) ms \(max [ \d]{2}\d\.\d\d\))"
                                R"(  cpu  2\.00 ms \(max  2\.00\)\n$)");
        EXPECT_TRUE(std::regex_match(AfterDateTime(lines[n]), format)) << lines[n];
    }
}

TEST_F(PerfLogGL, WithoutSwitchOrMarkerNoFileIsTouchedAndNoQueryCreated) {
    const std::string folder = Candidate("home");
    env_.Set("HOME", temp_.Path() + "/home");
    const std::uint64_t objectsBefore = ffglex::gl::ObjectsCreated();

    RunFrames(0, 200);

    EXPECT_FALSE(log_.Enabled());
    EXPECT_FALSE(log_.QueriesReady());
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), objectsBefore);
    EXPECT_FALSE(std::filesystem::exists(folder + "perf.log"));
    EXPECT_FALSE(std::filesystem::exists(temp_.Path() + "/perf.log"));
}

TEST_F(PerfLogGL, AMarkerInTheSecondFolderSwitchesOnAtTheNextCheckAndItsRemovalSwitchesOff) {
    const std::string first = Candidate("first");
    const std::string second = Candidate("second");
    env_.Set("HOME", temp_.Path() + "/first");
    env_.Set("OneDrive", temp_.Path() + "/second");

    RunFrames(0, 20);  // checks at 0 s: off
    zelto::test::Touch(second + "perf_on");
    RunFrames(21, 29);
    EXPECT_FALSE(log_.Enabled()) << "the next check is at 3 s";
    RunFrames(30, 30);
    EXPECT_TRUE(log_.Enabled());
    EXPECT_EQ(log_.LogFolder(), second);

    RunFrames(31, 80);  // the window from 3 s is written at 8.002 s
    EXPECT_EQ(ReadLines(second + "perf.log").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(first + "perf.log"));

    std::filesystem::remove(second + "perf_on");
    RunFrames(81, 140);  // off at the check at 9 s, before the next line at 13.002 s
    EXPECT_FALSE(log_.Enabled());
    EXPECT_TRUE(log_.QueriesReady()) << "switching off keeps the queries";
    EXPECT_EQ(ReadLines(second + "perf.log").size(), 1u);
}

TEST_F(PerfLogGL, AMissingFolderDropsTheLineSilentlyAndStartsANewWindow) {
    const std::string missing = Candidate("home", /*create=*/false);
    env_.Set("HOME", temp_.Path() + "/home");
    env_.Set("FX_PERF", "1");

    RunFrames(0, 50);  // the line due at 5.002 s has nowhere to go
    std::filesystem::create_directories(missing);
    RunFrames(51, 99);
    EXPECT_TRUE(ReadLines(missing + "perf.log").empty()) << "the next line is due at 10.002 s";
    EXPECT_FALSE(std::filesystem::exists(temp_.Path() + "/perf.log"));

    RunFrames(100, 100);
    const std::vector<std::string> lines = ReadLines(missing + "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("   10.0 fps"), std::string::npos)
        << "frames 51..100 over the 5 s since the dropped line: " << lines[0];
}

TEST_F(PerfLogGL, ReleasingTheQueriesKeepsTheWindowAndTheNextFrameMakesNewOnes) {
    const std::string folder = Candidate("home");
    env_.Set("HOME", temp_.Path() + "/home");
    env_.Set("FX_PERF", "1");
    const std::uint64_t objectsBefore = ffglex::gl::ObjectsCreated();

    RunFrames(0, 20);
    log_.ReleaseGLResources();
    EXPECT_FALSE(log_.QueriesReady());
    EXPECT_TRUE(log_.Enabled());
    RunFrames(21, 50);

    EXPECT_EQ(ffglex::gl::ObjectsCreated() - objectsBefore, 16u);
    const std::vector<std::string> lines = ReadLines(folder + "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("   10.2 fps"), std::string::npos)
        << "all 51 frames since 0 s are in the window: " << lines[0];
}

}  // namespace
