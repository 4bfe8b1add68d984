/*
 * Compares two RGBA8 pictures byte by byte against a tolerance and, on failure, reports the
 * channel with the largest difference by pixel position. Outside Windows a failure also writes the
 * actual, expected and difference pictures as PNGs into an output folder, with file names built
 * from the running test's suite, test and the caller's name. A failure to write is added to the
 * returned message rather than thrown.
 */
#include "tests/support/image_compare.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include "host/image_io.h"
#endif

namespace zelto::test {
namespace {

#ifndef _WIN32  // no picture files on Windows: the failure message alone reports there
// ZELTO_TEST_OUTPUT_DIR wins when set; otherwise the relative "test_output" resolves against the
// current working directory.
std::filesystem::path OutputFolder() {
    const char* configured = std::getenv("ZELTO_TEST_OUTPUT_DIR");
    return configured != nullptr ? std::filesystem::path(configured) : std::filesystem::path("test_output");
}

// File names are made from the test's name: anything but letters, digits, '-' and '_' becomes '_'.
std::string FileStem(const std::string& name) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test only the caller's name is used; e.g. suite "Blur", test "Edges", name
    // "frame 3" gives "Blur.Edges.frame 3", which the loop turns into "Blur_Edges_frame_3".
    std::string stem = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() + "." + name : name;
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return stem;
}
#endif

}  // namespace

testing::AssertionResult ImagesNear(const host::Rgba8Image& actual, const host::Rgba8Image& expected,
                                    int tolerance, const std::string& name) {
    // Sizes are checked first because the loop below indexes expected.pixels with actual's
    // indices.
    if (actual.width != expected.width || actual.height != expected.height)
        return testing::AssertionFailure() << name << ": sizes differ, " << actual.width << "x" << actual.height
                                           << " against " << expected.width << "x" << expected.height;
    int largest = 0;
    // A byte index, not a pixel index; only a strictly larger difference replaces it, so among
    // ties the first byte is kept.
    std::size_t worst = 0;
    host::Rgba8Image difference(actual.width, actual.height);
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        const int d = std::abs(int{actual.pixels[i]} - int{expected.pixels[i]});
        if (d > largest) {
            largest = d;
            worst = i;
        }
        // Differences made visible: eight times as bright, opaque.
        difference.pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(std::min(255, d * 8));
    }
    // A tolerance of 0 demands identical bytes; the difference picture has been built either way.
    if (largest <= tolerance) return testing::AssertionSuccess();

    // Example: width 160 and worst 2563 give pixel 640, so x 0, y 4, channel 3 (alpha).
    const std::size_t pixel = worst / 4;
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << name << ": largest difference " << largest << "/255 (tolerance " << tolerance << ") at pixel ("
            << pixel % actual.width << ", " << pixel / actual.width << ") channel " << worst % 4;
#ifndef _WIN32
    const std::filesystem::path folder = OutputFolder();
    std::error_code error;
    // The error code is ignored here; only exceptions from the writes below reach the message.
    std::filesystem::create_directories(folder, error);
    const std::string stem = (folder / FileStem(name)).string();
    try {
        host::WritePngPremultiplied(stem + "_actual.png", actual);
        host::WritePngPremultiplied(stem + "_expected.png", expected);
        host::WritePngPremultiplied(stem + "_difference.png", difference);
        failure << "; wrote " << stem << "_actual.png, _expected.png and _difference.png";
    } catch (const std::exception& written) {
        failure << "; could not write the pictures: " << written.what();
    }
#endif
    return failure;
}

}  // namespace zelto::test
