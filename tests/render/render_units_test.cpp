// The renderer's CPU parts: keyframe tracks and their files, the frame schedule (timestamps,
// --start/--duration/--frames/--fps), the progress line, pass times, the contact sheet and the
// parameter assignments.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_error.h"
#include "host/image.h"
#include "tools/render/contact_sheet.h"
#include "tools/render/frame_schedule.h"
#include "tools/render/key_tracks.h"
#include "tools/render/parameter_assignment.h"
#include "tools/render/pass_times.h"
#include "tools/render/progress.h"
#include "tools/render/render_error.h"

namespace zelto::tools {
namespace {

// One row of the ease table: the ease under test, the time sampled and the value the track must
// give there.
struct EaseCase {
    Ease ease;
    double seconds;
    float expected;
};

class KeyTrackEaseTest : public ::testing::TestWithParam<EaseCase> {};

// Keys 0 at 1 s and 10 at 3 s: holds outside, and each ease between.
TEST_P(KeyTrackEaseTest, ValueFollowsTheEase) {
    // Linear at 1.5 s is a quarter of the way from 1 s to 3 s, so 0 + 0.25 × 10 = 2.5. At 0 s and
    // 9 s the end keys hold.
    const KeyTrack track{"P", "test", GetParam().ease, {{1.0, 0.0f}, {3.0, 10.0f}}};
    EXPECT_NEAR(track.ValueAt(GetParam().seconds), GetParam().expected, 1e-5);
}

// Step keeps the earlier key until exactly 3 s. Smooth at 1.5 s gives 0.15625 × 10 = 1.5625, and
// at the 2 s midpoint it gives 0.5 × 10 = 5.
INSTANTIATE_TEST_SUITE_P(Eases, KeyTrackEaseTest,
                         ::testing::Values(EaseCase{Ease::kLinear, 0.0, 0.0f}, EaseCase{Ease::kLinear, 1.5, 2.5f},
                                           EaseCase{Ease::kLinear, 9.0, 10.0f}, EaseCase{Ease::kStep, 2.99, 0.0f},
                                           EaseCase{Ease::kStep, 3.0, 10.0f},
                                           // smoothstep(0.25) = 0.15625
                                           EaseCase{Ease::kSmooth, 1.5, 1.5625f}, EaseCase{Ease::kSmooth, 2.0, 5.0f}));

TEST(KeyOptionTest, ParsesSortsAndRefusesMalformedLists) {
    // The pairs are seconds:value and are given out of order. The result must be sorted by
    // seconds, so 0:1.5 comes first.
    const KeyTrack track = ParseKeyOption("Copies=2:7,0:1.5");
    EXPECT_EQ(track.name, "Copies");
    ASSERT_EQ(track.keys.size(), 2u);
    EXPECT_EQ(track.keys[0].seconds, 0.0);
    EXPECT_EQ(track.keys[0].value, 1.5f);
    EXPECT_EQ(track.keys[1].value, 7.0f);
    // Each must throw: no '=', an empty name, an empty list, a pair without ':', a value that is
    // not a number, and an empty pair between commas.
    for (const char* bad : {"Copies", "=1:2", "Copies=", "Copies=1", "Copies=1:x", "Copies=1:2,,3:4"}) {
        EXPECT_THROW(ParseKeyOption(bad), InputError) << bad;
    }
}

TEST(KeyFileTest, ReadsBothFormsAndNamesTheFileInErrors) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zelto_key_file_test.json";
    // Each call truncates and rewrites the same file. The temporary stream is closed at the end of
    // the statement, before LoadKeyFile reads it.
    auto write = [&](const std::string& text) { std::ofstream(path) << text; };
    // Copies uses the bare list of [seconds, value] pairs; Spread uses the object form with an
    // ease name and a keys list.
    write(R"({"Copies": [[1, 7], [0, 1]], "Spread": {"ease": "smooth", "keys": [[0, 0.5]]}})");
    const std::vector<KeyTrack> tracks = LoadKeyFile(path.string());
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name, "Copies");
    EXPECT_EQ(tracks[0].keys.front().value, 1.0f);  // sorted
    EXPECT_EQ(tracks[1].ease, Ease::kSmooth);
    // Each malformed text is paired with a fragment that the error message must contain.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"({"Copies": [[0, 1],})", "bad JSON"},
        {R"([1, 2])", "JSON object"},
        {R"({"Copies": {"ease": "bounce", "keys": [[0, 1]]}})", "ease"},
        {R"({"Copies": [[0, "one"]]})", "[seconds, value]"},
        {R"({"Copies": []})", "non-empty"},
    };
    // A load that returns without throwing fails the case. A thrown error must name the file as
    // "path: " and include the reason fragment.
    for (const auto& [text, reason] : bad) {
        write(text);
        try {
            LoadKeyFile(path.string());
            ADD_FAILURE() << "accepted " << text;
        } catch (const InputError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string() + ": "), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
        }
    }
    std::filesystem::remove(path);
}

// A clip with given timestamps; each picture is 1x1 with its frame number in red.
class ListSource : public FrameSource {
public:
    // The frame count is the number of timestamps. The frame rate is only nominal; the frames'
    // real times come from the list.
    ListSource(std::vector<double> times, double frameRate) : times_(std::move(times)) {
        info_.width = info_.height = 1;
        info_.frameRate = frameRate;
        info_.frameCount = static_cast<std::int64_t>(times_.size());
    }
    const SourceInfo& Info() const override { return info_; }
    void SetOutputSize(std::uint32_t, std::uint32_t) override {}
    // Every seek rewinds to the first frame whatever the target, so the schedule itself must skip
    // frames before the start.
    void Seek(double) override { next_ = 0; }  // like a container that cannot seek
    bool Next(host::Rgba8Image& picture, double& timeSeconds) override {
        if (next_ >= times_.size()) return false;
        picture = host::Rgba8Image(1, 1);
        // The red byte records the frame index, so the test can tell which clip frame each output
        // frame showed.
        picture.pixels[0] = static_cast<std::uint8_t>(next_);
        timeSeconds = times_[next_++];
        return true;
    }

private:
    SourceInfo info_;
    std::vector<double> times_;
    std::size_t next_ = 0;
};

// One schedule scenario: options in the order start, duration, frame limit, rate; the clip frames
// expected; and their output times.
struct ScheduleCase {
    const char* name;
    ScheduleOptions options;
    std::vector<int> sourceFrames;      // which clip frame each output frame shows
    std::vector<double> outputSeconds;
};

class FrameScheduleTest : public ::testing::TestWithParam<ScheduleCase> {};

// Clip: variable rate, frames at 0, 0.1, 0.35, 0.4, 0.9 s (nominal 10 fps).
TEST_P(FrameScheduleTest, PicksFramesAndTimes) {
    ListSource source({0.0, 0.1, 0.35, 0.4, 0.9}, 10.0);
    FrameSchedule schedule(source, GetParam().options);
    host::Rgba8Image picture;
    ScheduledFrame frame;
    std::vector<int> shown;
    std::vector<double> times;
    // Output indices must count up from 0, and each clip time must lie exactly the start offset
    // after its output time.
    while (schedule.Next(picture, frame)) {
        EXPECT_EQ(frame.index, static_cast<std::int64_t>(shown.size()));
        EXPECT_NEAR(frame.clipSeconds - frame.outputSeconds, GetParam().options.startSeconds, 1e-9);
        shown.push_back(picture.pixels[0]);
        times.push_back(frame.outputSeconds);
    }
    EXPECT_EQ(shown, GetParam().sourceFrames);
    ASSERT_EQ(times.size(), GetParam().outputSeconds.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], GetParam().outputSeconds[i], 1e-9) << i;
}

// With start 0.1 and duration 0.3 the window is 0.1 to 0.4 s. It keeps the frames at 0.1 and 0.35,
// shown at 0 and 0.25; the frame at 0.4 falls outside. With start 0.3 at 5 fps the clip times 0.3,
// 0.5, 0.7 and 0.9 pick frames 1, 3, 3 and 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameScheduleTest,
    ::testing::Values(
        ScheduleCase{"AsIs", {}, {0, 1, 2, 3, 4}, {0.0, 0.1, 0.35, 0.4, 0.9}},
        ScheduleCase{"StartAndDuration", {0.1, 0.3, {}, {}}, {1, 2}, {0.0, 0.25}},
        ScheduleCase{"FrameLimit", {0.0, {}, 3, {}}, {0, 1, 2}, {0.0, 0.1, 0.35}},
        // Every 0.2 s the latest frame at or before it, up to the last frame's end (1.0 s).
        ScheduleCase{"Resampled", {0.0, {}, {}, 5.0}, {0, 1, 3, 3, 3}, {0.0, 0.2, 0.4, 0.6, 0.8}},
        ScheduleCase{"ResampledFromStart", {0.3, {}, {}, 5.0}, {1, 3, 3, 4}, {0.0, 0.2, 0.4, 0.6}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& param) { return std::string(param.param.name); });

// 30 of 120 is a quarter, which fills 6 of the 24 bar cells. 30 frames in 10 s is 3.0 fps, and the
// 90 frames left at that rate give an ETA of 30 s. With a total of 0 the bar and ETA are left out,
// and 7 frames in 2 s gives 3.5 fps.
TEST(ProgressLineTest, ShowsCountsBarRateElapsedAndEta) {
    EXPECT_EQ(Progress::Line(30, 120, 10.0),
              "frame 30/120 [######..................]   3.0 fps  elapsed 0:10  ETA 0:30");
    EXPECT_EQ(Progress::Line(7, 0, 2.0), "frame 7   3.5 fps  elapsed 0:02");
}

// The capture keeps the plugin's pass-timing lines, passes other output through, and reports
// each segment's median over the windows it saw.
TEST(PassTimesTest, KeepsTimingLinesAndReportsMedians) {
    // Both lines are refused: one has a field that is not a number, the other lacks the timing
    // prefix.
    std::array<double, PassTimesCapture::kSegments> values{};
    EXPECT_FALSE(PassTimesCapture::ParseLine("passes ms: stab 1.0 fields x\n", values));
    EXPECT_FALSE(PassTimesCapture::ParseLine("other 1.0\n", values));

    PassTimesCapture capture;
    // Before any capture the summary reports that no window was seen.
    EXPECT_NE(capture.Summary().find("no window"), std::string::npos);
    // Between Start and Stop the capture reads what is written to stderr.
    ASSERT_TRUE(capture.Start());
    // Three windows differ only in the fields time (3, 1, 2), so its median is 2.000. The constant
    // segments keep their values.
    for (double fields : {3.0, 1.0, 2.0})
        std::fprintf(stderr,
                     "passes ms: stab 0.100 fields %.3f hist 0.000 pre 0.000 state 0.000 main 9.000 blit 0.000 "
                     "debris 0.500\n",
                     fields);
    // A line that is not a timing line is passed through and not counted as a window.
    std::fprintf(stderr, "a line of the plugin's own\n");
    capture.Stop();
    EXPECT_EQ(capture.Summary(),
              "pass times, median of 3 windows of 30 frames, ms: stab 0.100 fields 2.000 hist 0.000 pre 0.000 "
              "state 0.000 main 9.000 blit 0.000 debris 0.500");
}

// Three 4×2 frames in two columns make two rows. The width is 2 × 4 + 3 = 11 and the height 2 × 2
// + 3 = 7, with a 1-pixel gap between cells and around the edges.
TEST(ContactSheetTest, PlacesFramesTopLeftFirstOverAChecker) {
    host::Rgba8Image red(4, 2), clear(4, 2);
    // Every 4th byte starts a pixel, so each pixel gets red and alpha set to 255. The other image
    // stays fully transparent.
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = red.pixels[i + 3] = 255;
    ContactSheetLayout layout;
    layout.columns = 2;
    layout.cellWidth = 4;
    layout.gap = 1;
    layout.checkerSize = 1;
    const host::Rgba8Image sheet = ComposeContactSheet({red, clear, clear}, layout);
    ASSERT_EQ(sheet.width, 2u * 4 + 3);
    ASSERT_EQ(sheet.height, 2u * 2 + 3);
    // The first frame is the top-left cell; rows are bottom-up, so its pixels have high y.
    EXPECT_EQ(sheet.At(1, 5)[0], 255);
    EXPECT_EQ(sheet.At(1, 5)[1], 0);
    // A transparent frame shows the checker: neighbours differ.
    EXPECT_NE(sheet.At(6, 5)[0], sheet.At(7, 5)[0]);
    EXPECT_EQ(sheet.At(6, 5)[3], 255);
    // The empty fourth cell keeps the gap colour.
    EXPECT_EQ(sheet.At(6, 1)[0], sheet.At(0, 0)[0]);
}

TEST(ContactSheetTest, DownscaleAveragesPremultipliedTexels) {
    host::Rgba8Image picture(2, 2);
    const std::uint8_t values[4] = {0, 100, 200, 100};
    for (int i = 0; i < 4; ++i) picture.pixels[i * 4 + 3] = values[i];
    // The alphas 0, 100, 200 and 100 average to 100 when all four texels fold into one.
    EXPECT_EQ(Downscale(picture, 1, 1).pixels[3], 100);
}

TEST(ParameterAssignmentTest, ParsesNamesValuesAndSizes) {
    // Only the first '=' splits the text, so the value keeps its own '='.
    const ParameterAssignment assignment = ParseAssignment("Render_Scale=0.5=x");
    EXPECT_EQ(assignment.name, "Render_Scale");
    EXPECT_EQ(assignment.value, "0.5=x");
    EXPECT_THROW(ParseAssignment("Copies"), host::HostError);
    EXPECT_THROW(ParseAssignment("=3"), host::HostError);
    // Sizes are width x height in positive integers. A missing height, a zero dimension or a
    // fraction gives nullopt.
    EXPECT_EQ(ParseSize("640x360"), std::make_pair(640u, 360u));
    EXPECT_EQ(ParseSize("640x"), std::nullopt);
    EXPECT_EQ(ParseSize("0x10"), std::nullopt);
    EXPECT_EQ(ParseSize("6.5x10"), std::nullopt);
}

}  // namespace
}  // namespace zelto::tools
