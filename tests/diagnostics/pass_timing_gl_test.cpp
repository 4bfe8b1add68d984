// Pass timing on a real GL context. This binary runs with "FX_PASS_TIMES" set, so the
// process's record is on; other tests use records of their own. llvmpipe's time-elapsed
// queries do not measure the work: only the printed line's form and bookkeeping are checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <chrono>

#include "diagnostics/pass_timing.h"
#include "host/gl_state_check.h"
#include "sdk/gl_objects.h"
#include "tests/support/gl_test.h"

namespace {

using zelto::PassTiming;

// Matches exactly one printed line: the eight segment times in milliseconds, each with three
// decimals, in the order stab, fields, hist, pre, state, main, blit, debris, ending in a line
// feed. Capture group k + 1 holds segment k, so the tests index their matches with the kPass
// constants plus one.
const std::regex kLine(
    R"(passes ms: stab (\d+\.\d{3}) fields (\d+\.\d{3}) hist (\d+\.\d{3}) pre (\d+\.\d{3}))"
    R"( state (\d+\.\d{3}) main (\d+\.\d{3}) blit (\d+\.\d{3}) debris (\d+\.\d{3})\n)");

// Returns the name of the GL_TIME_ELAPSED query still running on the current context, or zero when
// none is running. TearDown uses it to check that no report leaves a query open.
GLint RunningTimeElapsedQuery() {
    GLint query = 0;
    glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &query);
    return query;
}

// A file the record prints into, read back whole.
class ReportFile {
public:
    // The file is an anonymous temporary one opened for update, so the record can write into the
    // same stream that Text reads back.
    ReportFile() : file_(std::tmpfile()) {}
    ~ReportFile() { std::fclose(file_); }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    std::FILE* Get() const { return file_; }
    // Flushes pending writes and rewinds before reading to EOF, so each call returns everything
    // printed so far, whatever the stream position was.
    std::string Text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* file_;
};

class PassTimingGL : public zelto::test::GlTest {
protected:
    // The base SetUp makes the context current first, so the snapshot below records that context's
    // state.
    void SetUp() override {
        GlTest::SetUp();
        stateAtStart_.emplace();
    }
    // TearDown skips both checks when no snapshot was made; otherwise the GL state must match the
    // one at the start.
    void TearDown() override {
        if (!stateAtStart_) return;
        EXPECT_EQ(RunningTimeElapsedQuery(), 0) << "a report ends the running query";
        const std::vector<std::string> violations = stateAtStart_->Violations();
        EXPECT_TRUE(violations.empty()) << zelto::host::JoinViolations(violations);
    }
    std::optional<zelto::host::GlStateCheck> stateAtStart_;  // made once the context is current
};

// Twenty-nine reports print nothing, and the thirtieth prints the first line. The next thirty
// reports print the second line, whose sums start from zero again.
TEST_F(PassTimingGL, PrintsEveryThirtyReportsAndStartsTheSumsAgain) {
    ReportFile report;
    ASSERT_NE(report.Get(), nullptr);
    PassTiming timing(zelto::PassTimingMode::kGpu, report.Get());
    const std::uint64_t objectsBefore = ffglex::gl::ObjectsCreated();
    timing.Attach();

    // Each frame marks the given segments in order and then reports once.
    auto frames = [&](int count, std::initializer_list<int> marks) {
        for (int f = 0; f < count; ++f) {
            for (int k : marks) timing.Mark(k);
            timing.Report();
        }
    };
    frames(29, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(report.Text(), "");
    frames(1, {0, 1, 2, 3, 4, 5, 6, 7});
    // The second window marks only "stab" and "main": the other segments print zero.
    frames(30, {zelto::kPassStab, zelto::kPassMain});

    // Eight objects over sixty frames shows that the queries are made at first use and reused, not
    // made again each frame.
    EXPECT_EQ(ffglex::gl::ObjectsCreated() - objectsBefore, 8u) << "eight queries, made once";
    timing.Detach();
    EXPECT_EQ(timing.ContextsWithQueries(), 0u) << "the last detach deletes the context's queries";
    const std::string text = report.Text();
    // When no line feed was printed, find returns npos and npos + 1 wraps to 0, which the
    // assertion below rejects.
    const std::size_t split = text.find('\n') + 1;
    ASSERT_GT(split, 0u) << text;
    std::smatch first;
    std::smatch second;
    const std::string firstLine = text.substr(0, split);
    const std::string secondLine = text.substr(split);
    ASSERT_TRUE(std::regex_match(firstLine, first, kLine)) << text;
    ASSERT_TRUE(std::regex_match(secondLine, second, kLine)) << text;
    // Only stab and main were marked in the second window, so the six other groups must read
    // 0.000; a leftover sum from the first window would show here.
    for (int k : {zelto::kPassFields, zelto::kPassHist, zelto::kPassPre, zelto::kPassState,
                  zelto::kPassBlit, zelto::kPassDebris})
        EXPECT_EQ(second[k + 1].str(), "0.000") << "segment " << k << " in " << secondLine;
}

// Thirty reports would be enough for a line, yet off mode prints nothing and makes no GL object
// between Attach and Detach.
TEST_F(PassTimingGL, WhenOffMarksAndReportsDoNothing) {
    ReportFile report;
    PassTiming timing(zelto::PassTimingMode::kOff, report.Get());
    const std::uint64_t objectsBefore = ffglex::gl::ObjectsCreated();
    timing.Attach();
    for (int f = 0; f < 30; ++f) {
        for (int k = 0; k < zelto::kPassSegmentCount; ++k) timing.Mark(k);
        timing.Report();
    }
    timing.Detach();
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), objectsBefore);
    EXPECT_EQ(report.Text(), "");
}

// No Attach is made here, so the GPU marks and the report must make no queries and leave no GL
// error.
TEST_F(PassTimingGL, GpuMarksOnAContextWithoutAnAttachedInstanceTimeNothing) {
    ReportFile report;
    PassTiming timing(zelto::PassTimingMode::kGpu, report.Get());
    for (int k = 0; k < zelto::kPassSegmentCount; ++k) timing.Mark(k);
    timing.Report();
    EXPECT_EQ(timing.ContextsWithQueries(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The CPU mode measures wall time between marks after glFinish: a segment that sleeps 3 ms in
// each of 30 frames reports at least 3 ms, the others far less. It makes no GL object.
TEST_F(PassTimingGL, CpuModeTimesEachSegmentOnTheSteadyClock) {
    ReportFile report;
    PassTiming timing(zelto::PassTimingMode::kCpu, report.Get());
    const std::uint64_t objectsBefore = ffglex::gl::ObjectsCreated();
    timing.Attach();
    for (int f = 0; f < 30; ++f) {
        for (int k = 0; k < zelto::kPassSegmentCount; ++k) {
            timing.Mark(k);
            if (k == zelto::kPassMain) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        timing.Report();
    }
    timing.Detach();
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), objectsBefore);
    std::smatch line;
    const std::string text = report.Text();
    // Matching the whole text against one line shows that thirty reports printed exactly one line.
    ASSERT_TRUE(std::regex_match(text, line, kLine)) << text;
    EXPECT_GE(std::stod(line[zelto::kPassMain + 1].str()), 3.0) << text;
    // Blit's segment contains no sleep, so its time stays under 1 ms even though main's is at
    // least 3 ms.
    EXPECT_LT(std::stod(line[zelto::kPassBlit + 1].str()), 1.0) << text;
}

// A null value means off and any other value means GPU, the empty one included. Only "cpu", in
// either case, chooses CPU, and "cpus" shows that the whole string must match.
TEST(PassTimingMode, FollowsTheEnvironmentValue) {
    EXPECT_EQ(zelto::PassTimingModeFrom(nullptr), zelto::PassTimingMode::kOff);
    EXPECT_EQ(zelto::PassTimingModeFrom("1"), zelto::PassTimingMode::kGpu);
    EXPECT_EQ(zelto::PassTimingModeFrom(""), zelto::PassTimingMode::kGpu);
    EXPECT_EQ(zelto::PassTimingModeFrom("cpu"), zelto::PassTimingMode::kCpu);
    EXPECT_EQ(zelto::PassTimingModeFrom("CPU"), zelto::PassTimingMode::kCpu);
    EXPECT_EQ(zelto::PassTimingModeFrom("cpus"), zelto::PassTimingMode::kGpu);
}

// Stderr is captured only around the thirty reports, so the captured text must be exactly the one
// line they print.
TEST_F(PassTimingGL, TheProcessRecordFollowsFxPassTimesAndPrintsToStandardError) {
    ASSERT_NE(std::getenv("FX_PASS_TIMES"), nullptr) << "run with FX_PASS_TIMES set";
    EXPECT_TRUE(zelto::PassTimingEnabled());

    zelto::PassTimingAttach();
    testing::internal::CaptureStderr();
    for (int f = 0; f < 30; ++f) {
        for (int k = 0; k < zelto::kPassSegmentCount; ++k) zelto::PassTimingMark(k);
        zelto::PassTimingReport();
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    zelto::PassTimingDetach();
    EXPECT_TRUE(std::regex_match(printed, kLine)) << printed;
}

}  // namespace
