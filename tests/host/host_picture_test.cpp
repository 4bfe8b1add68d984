// CPU side of the host and the renderer: the demo figure, picture files and the contact sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/demo_figure.h"
#include "host/host_error.h"
#include "host/image_io.h"
#include "tools/contact_sheet.h"
#include "tools/parameter_assignment.h"

namespace zelto::host {
namespace {

struct FigureCase {
    const char* name;
    DemoBackground background;
};

class DemoFigureTest : public ::testing::TestWithParam<FigureCase> {};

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
        EXPECT_EQ(opaque, 160 * 90);
    } else {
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

TEST(ImageIoTest, PngRoundTripKeepsOrientationAndPremultipliedColour) {
    Rgba8Image picture(3, 2);
    const std::uint8_t texels[6][4] = {{255, 0, 0, 255}, {0, 128, 0, 128}, {0, 0, 0, 0},
                                       {10, 20, 30, 200}, {0, 0, 64, 64}, {1, 1, 1, 1}};
    for (int i = 0; i < 6; ++i) std::copy(texels[i], texels[i] + 4, picture.pixels.begin() + i * 4);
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
    EXPECT_THROW(LoadImagePremultiplied(path), HostError);
}

TEST(ContactSheetTest, PlacesFramesTopLeftFirstOverAChecker) {
    Rgba8Image red(4, 2), clear(4, 2);
    for (std::size_t i = 0; i < red.pixels.size(); i += 4) red.pixels[i] = red.pixels[i + 3] = 255;
    tools::ContactSheetLayout layout;
    layout.columns = 2;
    layout.cellWidth = 4;
    layout.gap = 1;
    layout.checkerSize = 1;
    const Rgba8Image sheet = tools::ComposeContactSheet({red, clear, clear}, layout);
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
    Rgba8Image picture(2, 2);
    const std::uint8_t values[4] = {0, 100, 200, 100};
    for (int i = 0; i < 4; ++i) picture.pixels[i * 4 + 3] = values[i];
    EXPECT_EQ(tools::Downscale(picture, 1, 1).pixels[3], 100);
}

TEST(ParameterAssignmentTest, ParsesNamesValuesAndSizes) {
    const tools::ParameterAssignment assignment = tools::ParseAssignment("Render_Scale=0.5=x");
    EXPECT_EQ(assignment.name, "Render_Scale");
    EXPECT_EQ(assignment.value, "0.5=x");
    EXPECT_THROW(tools::ParseAssignment("Copies"), HostError);
    EXPECT_THROW(tools::ParseAssignment("=3"), HostError);
    EXPECT_EQ(tools::ParseSize("640x360"), std::make_pair(640u, 360u));
    EXPECT_EQ(tools::ParseSize("640x"), std::nullopt);
    EXPECT_EQ(tools::ParseSize("0x10"), std::nullopt);
    EXPECT_EQ(tools::ParseSize("6.5x10"), std::nullopt);
}

}  // namespace
}  // namespace zelto::host
