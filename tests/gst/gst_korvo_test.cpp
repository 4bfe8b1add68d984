// Korvo through its GStreamer element gives the pixels zelto_render gives on the same frames,
// parameters and clock: the element adds only its alpha conversions, which are within a step or
// two of 8 bits of the headless host's CPU ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "gst/property_plan.h"
#include "host/demo_figure.h"
#include "host/image_io.h"
#include "host/plugin_library.h"
#include "sdk/ffgl_abi.h"
#include "tests/gst/gst_test_support.h"

namespace zelto::gst_test {
namespace {

// The size matches the "--size 160x90" given to zelto_render, so the element's frames and the
// rendered PNGs can be compared pixel for pixel.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 90;
// Six frames at 10 per second cover the times 0.0 to 0.5 seconds, the same times zelto_render is
// asked for with --frames and --fps.
constexpr int kFrames = 6;
constexpr int kFramesPerSecond = 10;
// Premultiplied 8-bit values, after each side's own straight/premultiplied conversions.
constexpr int kTolerance = 2;

// The demo figure as GStreamer carries it: straight alpha, first row at the top.
Frame DemoFrame(double seconds) {
    // The figure is unpremultiplied to straight alpha, and its rows are reversed: frame row 0
    // takes picture row 89, and frame row 89 takes picture row 0.
    host::Rgba8Image picture = host::MakeDemoFigure(kWidth, kHeight, seconds, host::DemoBackground::kTransparent);
    host::Unpremultiply(picture);
    Frame frame(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::copy_n(picture.At(0, kHeight - 1 - y), std::size_t{kWidth} * 4, frame.At(0, y));
    }
    return frame;
}

// Undoes DemoFrame's conversions on an element output: the rows go back to bottom-up order, then
// alpha is premultiplied so the result can be compared byte for byte with LoadImagePremultiplied's
// PNGs.
host::Rgba8Image PremultipliedBottomUp(const Frame& frame) {
    host::Rgba8Image picture(frame.width, frame.height);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        std::copy_n(frame.At(0, frame.height - 1 - y), std::size_t{frame.width} * 4, picture.At(0, y));
    }
    host::Premultiply(picture);
    return picture;
}

// Runs the command through the shell and returns everything it wrote to stdout. The exit status is
// not checked, and if popen fails the result is empty.
std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    pclose(pipe);
    return output;
}

// gst-inspect-1.0's "Element Properties" section: each property's lines, by name.
std::map<std::string, std::string> InspectedProperties(const std::string& output) {
    std::map<std::string, std::string> properties;
    // A heading is a lowercase name indented by two spaces, then " : " and the rest of the line.
    // For example, "  copies   : FFGL parameter ..." gives the name "copies" and the text "FFGL
    // parameter ...".
    const std::regex heading("^  ([a-z][a-z0-9-]*) +: (.*)$");
    // If the output has no "Element Properties:", find returns npos and substr throws
    // std::out_of_range.
    std::istringstream lines(output.substr(output.find("Element Properties:")));
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, heading)) {
            current = match[1];
            properties[current] = match[2].str() + "\n";
        } else if (!current.empty()) {
            properties[current] += line + "\n";
        }
    }
    return properties;
}

TEST(GstKorvo, GstInspectListsEveryParameterWithItsRangeDefaultAndLabels) {
    // What Korvo says of its parameters, asked directly.
    std::unique_ptr<host::PluginLibrary> korvo = host::PluginLibrary::Load(TestPluginFile("Zelto_Korvo.so"));
    // Only after the parameter count matches are the element's properties checked one parameter at
    // a time.
    korvo->SetStateChecking(false);
    const std::uint32_t count = korvo->ParameterCount();
    ASSERT_EQ(count, 23u);

    const std::map<std::string, std::string> inspected =
        InspectedProperties(CommandOutput("gst-inspect-1.0 ffgl-zelto-korvo"));
    int parameters = 0;
    // Only properties whose description starts with "FFGL parameter" are counted. This leaves out
    // the element's other properties, such as name.
    for (const auto& [name, text] : inspected) parameters += text.find("FFGL parameter") == 0 ? 1 : 0;
    EXPECT_EQ(parameters, 23);
    // Captures the minimum, maximum and default of a "Range: a - b Default: c" line.
    const std::regex range("Range: +([-0-9.e+]+) +- +([-0-9.e+]+) +Default: +([-0-9.e+]+)");
    for (std::uint32_t index = 0; index < count; ++index) {
        // The property is looked up under the name the element gives it: the plugin's parameter
        // name put through CanonicalName.
        const std::string name = gst::CanonicalName(korvo->ParameterName(index).value_or(""));
        SCOPED_TRACE(name);
        const auto found = inspected.find(name);
        ASSERT_NE(found, inspected.end());
        const std::string& text = found->second;
        const float defaultValue = korvo->ParameterDefaultFloat(index);
        // An option parameter becomes an enum property. Each element must appear as "(n): " with
        // its label, and the default is the index of the element whose value is nearest the float
        // default.
        if (korvo->ParameterType(index) == ffgl::kTypeOption) {
            int nearest = 0;
            const auto elements = static_cast<int>(korvo->ElementCount(index));
            for (int element = 0; element < elements; ++element) {
                const std::string label = korvo->ElementName(index, static_cast<std::uint32_t>(element)).value_or("");
                EXPECT_NE(text.find("(" + std::to_string(element) + "): "), std::string::npos) << label;
                EXPECT_NE(text.find(" - " + label + "\n"), std::string::npos) << label;
                // The strict < keeps the earlier element on a tie. For example, with values 0, 0.5
                // and 1 and a default of 0.7, element 1 is chosen.
                if (std::fabs(korvo->ElementValue(index, static_cast<std::uint32_t>(element)) - defaultValue) <
                    std::fabs(korvo->ElementValue(index, static_cast<std::uint32_t>(nearest)) - defaultValue)) {
                    nearest = element;
                }
            }
            // The enum default is printed as "Default: N, ..." with N being the element's index.
            EXPECT_NE(text.find("Default: " + std::to_string(nearest) + ","), std::string::npos) << text;
            continue;
        }
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, range)) << text;
        const std::optional<host::ParameterRange> expected = korvo->Range(index);
        ASSERT_TRUE(expected);
        // A 1e-4 tolerance allows for how gst-inspect-1.0 prints floats.
        EXPECT_NEAR(std::stod(match[1]), expected->min, 1e-4);
        EXPECT_NEAR(std::stod(match[2]), expected->max, 1e-4);
        EXPECT_NEAR(std::stod(match[3]), defaultValue, 1e-4);
    }
}

TEST(GstKorvo, TheElementGivesZeltoRendersPixels) {
    // The clock follows host time in both (FX_DEMO_CLOCK=1 is in this test's environment).
    ASSERT_STREQ(std::getenv("FX_DEMO_CLOCK"), "1");
    const std::string frames = TestOutputPath("korvo_render");
    // rm -rf clears frames left by an earlier run, so a render that fails cannot be compared
    // against stale PNGs. The --param values are the same settings as the properties in the
    // pipeline below.
    const std::string command = std::string("rm -rf '") + frames + "' && '" + ZELTO_RENDER_PATH + "' --plugin '" +
                                TestPluginFile("Zelto_Korvo.so") + "' --input demo --size 160x90 --frames " +
                                std::to_string(kFrames) + " --fps " + std::to_string(kFramesPerSecond) +
                                " --param Copies=5 --param Offset=0.2 --param Speed=2 --param Material=Sparks"
                                " --out '" + frames + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // Frames go from appsrc into GL memory, through the element, and back to system memory as RGBA
    // for appsink. sync=false hands out buffers without waiting on the clock.
    TestPipeline pipeline(
        "appsrc name=in format=time ! glupload ! ffgl-zelto-korvo name=korvo copies=5 offset=0.2 speed=2 "
        "material=sparks ! gldownload ! video/x-raw,format=RGBA ! appsink name=out sync=false");
    ASSERT_TRUE(pipeline.Valid());
    ASSERT_NE(pipeline.SetState(GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    for (int index = 0; index < kFrames; ++index) {
        SCOPED_TRACE("frame " + std::to_string(index));
        // Frame 3, for example, is at 0.3 seconds; this is also its presentation time.
        const double seconds = static_cast<double>(index) / kFramesPerSecond;
        pipeline.Push("in", DemoFrame(seconds), seconds, kFramesPerSecond);
        const std::optional<Frame> out = pipeline.Pull("out");
        ASSERT_TRUE(out);
        const host::Rgba8Image element = PremultipliedBottomUp(*out);
        char name[32];
        // The rendered PNG read for this frame is frame_0003.png for index 3.
        std::snprintf(name, sizeof name, "/frame_%04d.png", index);
        const host::Rgba8Image rendered = host::LoadImagePremultiplied(frames + name);
        ASSERT_EQ(rendered.width, element.width);
        ASSERT_EQ(rendered.height, element.height);
        int worst = 0;
        std::size_t worstAt = 0;
        // Every channel of every pixel is compared, alpha included, and the largest difference is
        // kept.
        for (std::size_t i = 0; i < element.pixels.size(); ++i) {
            const int difference = std::abs(int{element.pixels[i]} - int{rendered.pixels[i]});
            if (difference > worst) {
                worst = difference;
                worstAt = i;
            }
        }
        // worstAt is a byte index. For example, 650 is pixel 162, which is x 2, y 1, channel 2.
        EXPECT_LE(worst, kTolerance) << "at pixel " << (worstAt / 4) % kWidth << "," << (worstAt / 4) / kWidth
                                     << " (from the bottom), channel " << worstAt % 4;
    }
}

}  // namespace
}  // namespace zelto::gst_test
