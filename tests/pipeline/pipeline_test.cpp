// Frame-pipeline rules that need no GL: render scale, internal and field sizes, big output and
// the memory-pass size rules.
#include <gtest/gtest.h>

#include "pass_core/field_size.h"
#include "framework/memory_passes.h"
#include "pass_core/render_scale.h"

namespace {

TEST(RenderScale, AutoCapsTheWorkAt3840x2160) {
    struct Case {
        int width, height;
        float scale;
        int internalWidth, internalHeight;
    } cases[] = {
        {1920, 1080, 1.f, 1920, 1080},  // c = 2
        {3840, 2160, 1.f, 3840, 2160},  // c = 1
        {4096, 2160, 1.f, 4096, 2160},  // c ~ 0.968, not below 0.92
        {5120, 2880, 0.75f, 3840, 2160},
        {7680, 4320, 0.5f, 3840, 2160},
        {1, 1, 1.f, 16, 16},
        {0, 0, 1.f, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        for (bool hasOption : {true, false}) {
            const float s = zelto::RenderScaleFactor(hasOption, 0.f, c.width, c.height);
            EXPECT_NEAR(s, c.scale, 1e-6);
            EXPECT_EQ(zelto::ScaledSize(c.width, s), c.internalWidth);
            EXPECT_EQ(zelto::ScaledSize(c.height, s), c.internalHeight);
        }
    }
    // Just above 9,799,622 pixels Auto starts scaling.
    EXPECT_FLOAT_EQ(zelto::RenderScaleFactor(true, 0.f, 3130, 3130), 1.f);  // 9,796,900
    EXPECT_LT(zelto::RenderScaleFactor(true, 0.f, 3131, 3131), 0.92f);      // 9,803,161
}

TEST(RenderScale, FixedOptionsAndOutOfListValues) {
    struct Case {
        float option, scale;
    } cases[] = {{1.f, 1.f}, {2.f, 0.75f}, {3.f, 0.5f}, {2.6f, 0.5f}, {1.4f, 1.f}, {0.f, 0.5f}, {7.f, 0.5f}, {-1.f, 0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(zelto::RenderScaleFactor(true, c.option, 7680, 4320), c.scale) << c.option;
    EXPECT_EQ(zelto::ScaledSize(1920, 0.5f), 960);
    EXPECT_EQ(zelto::ScaledSize(1080, 0.5f), 540);
    EXPECT_EQ(zelto::ScaledSize(20, 0.5f), 16);
    EXPECT_EQ(zelto::ScaledSize(1001, 0.5f), 501) << "halves round away from zero";
}

TEST(RenderScale, BigOutputNeedsGenericInertiaAndFourMillionPixels) {
    EXPECT_TRUE(zelto::IsBigOutput(true, 2560, 1600));   // 4,096,000
    EXPECT_FALSE(zelto::IsBigOutput(true, 2560, 1440));  // 3,686,400
    EXPECT_FALSE(zelto::IsBigOutput(false, 2560, 1600));
}

TEST(FieldSize, FollowsTheDeclaredAspect) {
    struct Case {
        int width, height, fieldHeight;
    } cases[] = {{1920, 1080, 270}, {1024, 768, 360}, {1000, 1000, 480}, {1080, 1920, 853},
                 {0, 0, 480},       {1920, 10, 16},   {1, 1, 480}};
    for (const Case& c : cases)
        EXPECT_EQ(zelto::FieldHeightFor(c.width, c.height), c.fieldHeight) << c.width << "x" << c.height;
}

TEST(FieldSize, TallOutputsStayWithinFourWidthsAndTheTextureLimit) {
    struct Case {
        int width, height, maxTextureSize, fieldHeight;
    } cases[] = {{16, 1080, 16384, 1920},  {1, 120, 16384, 1920}, {3, 100000, 16384, 1920},
                 {480, 1920, 16384, 1920}, {480, 1921, 16384, 1920}, {16, 1080, 1024, 1024},
                 {4096, 16, 16384, 16},    {1080, 1920, 512, 512}};
    for (const Case& c : cases)
        EXPECT_EQ(zelto::FieldHeightFor(c.width, c.height, c.maxTextureSize), c.fieldHeight)
            << c.width << "x" << c.height << " limit " << c.maxTextureSize;
}

TEST(MemorySize, HistoryAndStateAreCappedAt1920x1080) {
    struct Case {
        int width, height;
        float scale;
        int expectedWidth, expectedHeight;
    } cases[] = {{3840, 2160, 0.5f, 1920, 1080}, {7680, 4320, 0.5f, 1920, 1080}, {1920, 1080, 1.f, 1920, 1080},
                 {10, 10, 0.5f, 8, 8},          {2560, 1600, 1.f, 1821, 1138}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        zelto::MemorySize(c.width, c.height, c.scale, w, h);
        EXPECT_EQ(w, c.expectedWidth) << c.width << "x" << c.height << " * " << c.scale;
        EXPECT_EQ(h, c.expectedHeight) << c.width << "x" << c.height << " * " << c.scale;
    }
}

TEST(MemorySize, PrePassKeepsAtLeast720RowsAndItsPixelBudget) {
    struct Case {
        int internalWidth, internalHeight;
        float scale;
        double cap;
        int fixedWidth, fixedHeight;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {1920, 1080, 0.5f, 1036800.0, 0, 0, 1280, 720},
        {1280, 720, 0.5f, 1036800.0, 0, 0, 1280, 720},
        {3840, 2160, 0.5f, 1036800.0, 0, 0, 1357, 763},
        {640, 360, 0.5f, 1036800.0, 0, 0, 640, 360},
        {640, 360, 0.5f, 100.0, 0, 0, 85, 48},  // a budget below 4096 counts as 4096
        {3840, 2160, 0.5f, 1036800.0, 64, 32, 64, 32},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        zelto::PrePassSize(c.internalWidth, c.internalHeight, c.scale, c.cap, c.fixedWidth, c.fixedHeight, w, h);
        EXPECT_EQ(w, c.expectedWidth) << c.internalWidth << "x" << c.internalHeight;
        EXPECT_EQ(h, c.expectedHeight) << c.internalWidth << "x" << c.internalHeight;
    }
}

}  // namespace
