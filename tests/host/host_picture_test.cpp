// CPU side of the host: the demo figure and picture files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/demo_figure.h"
#include "host/host_error.h"
#include "host/image_io.h"

namespace zelto::host {
namespace {

// Names a background so each parameterised test can be told apart.
struct FigureCase {
    const char* name;
    DemoBackground background;
};

class DemoFigureTest : public ::testing::TestWithParam<FigureCase> {};

// Checks three things: each colour channel is at most alpha (premultiplied), the figure changes
// between t=0 and t=1, and the same arguments give the same bytes.
TEST_P(DemoFigureTest, IsPremultipliedAnimatedAndDeterministic) {
    const Rgba8Image a = MakeDemoFigure(160, 90, 0.0, GetParam().background);
    const Rgba8Image b = MakeDemoFigure(160, 90, 1.0, GetParam().background);
    int opaque = 0, transparent = 0, partial = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4) {
        const std::uint8_t alpha = a.pixels[i + 3];
        ASSERT_LE(a.pixels[i], alpha);
        ASSERT_LE(a.pixels[i + 1], alpha);
        ASSERT_LE(a.pixels[i + 2], alpha);
        opaque += alpha == 255;
        transparent += alpha == 0;
        partial += alpha > 0 && alpha < 255;
    }
    if (GetParam().background == DemoBackground::kBackdrop) {
        // The backdrop fills the frame, so all 160x90 = 14400 pixels are opaque.
        EXPECT_EQ(opaque, 160 * 90);
    } else {
        // On a transparent background the thresholds are more than 288 opaque pixels, more than
        // 7200 transparent ones, and more than 50 edge pixels.
        EXPECT_GT(opaque, 160 * 90 / 50);      // a figure is there
        EXPECT_GT(transparent, 160 * 90 / 2);  // mostly background
        EXPECT_GT(partial, 50);                // with anti-aliased edges
        EXPECT_EQ(a.At(0, 0)[3], 0);
    }
    EXPECT_NE(a.pixels, b.pixels);
    EXPECT_EQ(a.pixels, MakeDemoFigure(160, 90, 0.0, GetParam().background).pixels);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, DemoFigureTest,
                         ::testing::Values(FigureCase{"Transparent", DemoBackground::kTransparent},
                                           FigureCase{"Backdrop", DemoBackground::kBackdrop}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A 3x2 picture with one row of opaque, half-alpha and zero texels checks both the row order and
// the premultiplied round trip.
TEST(ImageIoTest, PngRoundTripKeepsOrientationAndPremultipliedColour) {
    Rgba8Image picture(3, 2);
    const std::uint8_t texels[6][4] = {{255, 0, 0, 255}, {0, 128, 0, 128}, {0, 0, 0, 0},
                                       {10, 20, 30, 200}, {0, 0, 64, 64}, {1, 1, 1, 1}};
    for (int i = 0; i < 6; ++i) std::copy(texels[i], texels[i] + 4, picture.pixels.begin() + i * 4);
    // The file goes in the system temp directory and is removed once loaded.
    const std::string path = (std::filesystem::temp_directory_path() / "zelto_image_io_test.png").string();
    WritePngPremultiplied(path, picture);
    const Rgba8Image loaded = LoadImagePremultiplied(path);
    std::remove(path.c_str());
    ASSERT_EQ(loaded.width, 3u);
    ASSERT_EQ(loaded.height, 2u);
    // Straight alpha in the file loses at most one step of an 8-bit premultiplied value.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        EXPECT_NEAR(loaded.pixels[i], picture.pixels[i], 1) << "byte " << i;
    }
    // The file was removed above, so loading it again must throw HostError.
    EXPECT_THROW(LoadImagePremultiplied(path), HostError);
}

}  // namespace
}  // namespace zelto::host
