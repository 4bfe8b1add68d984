// The debris drawing: the instanced production path against the per-pixel reference program for
// every material on crafted pieces, the composite's contract, and the pass as a host sees it:
// GL state handed back, a steady frame that creates and allocates nothing, nothing left after
// Release, a 1 x 1 viewport.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/gl_object_count.h"
#include "host/gl_state_check.h"
#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"
#include "tests/debris/debris_render_reference.h"
#include "tests/debris/debris_test_support.h"
#include "tests/support/allocation_counter.h"

namespace zelto::test {
namespace {

constexpr int kInternalWidth = 128, kInternalHeight = 72;  // scaled up to the host's size
constexpr int kHostWidth = 160, kHostHeight = 90;
constexpr float kDt = 1.f / 60;

// A picture with structure and partial cover: transparent on the left, opaque on the right,
// coloured bands, so pieces show in front of and behind the effect.
void PaintPicture(FieldImage& picture) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const float u = (x + 0.5f) / picture.width, v = (y + 0.5f) / picture.height;
            const float a = std::clamp((u - 0.35f) * 3.f, 0.f, 1.f);
            float* t = picture.At(x, y);
            t[0] = (0.5f + 0.5f * std::sin(u * 17.f)) * a;
            t[1] = (0.5f + 0.5f * std::sin(v * 11.f + 1.f)) * a;
            t[2] = (0.5f + 0.5f * std::cos((u + v) * 7.f)) * a;
            t[3] = a;
        }
}

// Tiles with a pattern of their own in every atlas texel, some of them translucent.
void PaintAtlases(const DebrisPass& pass) {
    std::vector<float> texels(static_cast<std::size_t>(DebrisPass::kAtlasWidth) * DebrisPass::kAtlasHeight * 4);
    for (int y = 0; y < DebrisPass::kAtlasHeight; ++y)
        for (int x = 0; x < DebrisPass::kAtlasWidth; ++x) {
            float* t = &texels[(static_cast<std::size_t>(y) * DebrisPass::kAtlasWidth + x) * 4];
            const float a = ((x / 32 + y / 32) % 3 == 0) ? 0.6f : 1.f;
            t[0] = (0.2f + 0.8f * ((x % 32) / 31.f)) * a;
            t[1] = (0.3f + 0.7f * ((y % 32) / 31.f)) * a;
            t[2] = (((x / 8 + y / 8) % 2) ? 0.9f : 0.2f) * a;
            t[3] = a;
        }
    for (int set = 0; set < 2; ++set) {
        ffglex::ScopedTexture2D bound(pass.Inspect().atlasTextures[set]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, DebrisPass::kAtlasWidth, DebrisPass::kAtlasHeight, GL_RGBA, GL_FLOAT,
                        texels.data());
    }
}

// Pieces in every situation the drawing distinguishes, several overlapping so the order shows.
PieceSet CraftedPieces() {
    PieceSet pieces{};
    auto piece = [&](int i, float x, float y, float size, float life, float vx, float vy, float z, float ang, float tilt) {
        Piece p = LivePiece(x, y, size, life);
        p.velX = vx;
        p.velY = vy;
        p.z = z;
        p.ang = ang;
        p.tilt = tilt;
        p.sd = 7.3f * static_cast<float>(i + 1);
        p.grav = 0.03f;  // floating: no floor contact changes the crafted heights
        p.lifeS = 1.3f;
        pieces[static_cast<std::size_t>(i)] = p;
    };
    piece(0, 0.20f, 0.60f, 0.08f, 1.0f, 0.f, 0.f, 0.f, 0.f, 0.f);       // just born
    piece(1, 0.45f, 0.55f, 0.07f, 0.6f, 0.1f, 0.05f, 0.f, 0.8f, 0.6f);   // mid-life, turned
    piece(2, 0.50f, 0.58f, 0.06f, 0.6f, -0.1f, 0.f, -0.4f, 2.f, 2.5f);   // in front, over piece 1, back face
    piece(3, 0.70f, 0.50f, 0.09f, 0.15f, 0.f, 0.1f, 0.f, 0.3f, 0.2f);    // end of life
    piece(4, 0.75f, 0.70f, 0.07f, 0.7f, 0.f, 0.f, 1.5f, 1.f, 0.f);       // far behind
    piece(5, 0.30f, 0.30f, 0.05f, 0.8f, 1.5f, 0.8f, 0.f, 0.f, 0.f);      // fast
    piece(6, 0.62f, 0.35f, 0.06f, 0.8f, 0.02f, 0.f, -0.9f, 0.f, 0.f);    // slow, near the camera
    piece(7, 0.40f, 0.07f, 0.05f, 0.9f, 0.f, 0.f, 0.f, 0.f, 0.f);        // near the floor: shadow
    piece(8, 0.85f, 0.05f, 0.06f, 0.9f, -0.3f, 0.f, 0.f, 0.f, 3.1f);     // on the floor, over the opaque part
    piece(9, 0.05f, 0.90f, 0.06f, 0.5f, 0.f, 0.f, 0.f, 0.f, 0.f);        // at the frame's corner
    piece(10, 0.52f, 0.54f, 0.05f, 0.9f, 0.f, 0.f, 0.2f, 0.f, 0.f);      // behind, over pieces 1 and 2
    return pieces;
}

class DebrisRenderGL : public DebrisGlTest {
protected:
    static void SetUpTestSuite() {
        DebrisGlTest::SetUpTestSuite();
        reference_ = new DebrisReferenceRenderer();
        ASSERT_TRUE(reference_->Create());
    }
    static void TearDownTestSuite() {
        reference_->Release();
        delete reference_;
        reference_ = nullptr;
    }

    // The production frame, then the reference frame of the same state; the two pictures.
    void RenderBoth(DebrisRig& rig, int material, host::Rgba8Image& actual, host::Rgba8Image& expected) {
        ASSERT_TRUE(rig.Step(Controls(material, 0.0011f), kDt));
        actual = rig.Host().ReadRgba8();
        host::HostFramebuffer referenceTarget =
            host::HostFramebuffer::Create(rig.Host().Width(), rig.Host().Height());
        referenceTarget.Bind();
        reference_->Draw(rig.Pass(), material, kDt, 0, 0, static_cast<int>(rig.Host().Width()),
                         static_cast<int>(rig.Host().Height()));
        expected = referenceTarget.ReadRgba8();
        referenceTarget.Release();
    }

    static DebrisReferenceRenderer* reference_;
};
DebrisReferenceRenderer* DebrisRenderGL::reference_ = nullptr;

int MaxDifference(const host::Rgba8Image& a, const host::Rgba8Image& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}

class DebrisMaterialRenderGL : public DebrisRenderGL, public testing::WithParamInterface<int> {};

// Every material, through two frames (the second with the pieces as the first left them):
// the instanced drawing equals the per-pixel program within 2/255 on every pixel. Both are
// 8-bit outputs of the same formulas; the production path sums its layers in half floats.
TEST_P(DebrisMaterialRenderGL, EqualsThePerPixelProgram) {
    const int material = GetParam();
    DebrisRig rig(kInternalWidth, kInternalHeight, kHostWidth, kHostHeight);
    PaintPicture(rig.picture);
    PaintAtlases(rig.Pass());
    rig.LoadState(CraftedPieces());
    for (int frame = 0; frame < 2; ++frame) {
        host::Rgba8Image actual, expected;
        RenderBoth(rig, material, actual, expected);
        const int worst = MaxDifference(actual, expected);
        std::string images;
        if (worst > 2) images = WriteFailureImages("material" + std::to_string(material) + "_frame" + std::to_string(frame), actual, expected);
        EXPECT_LE(worst, 2) << "material option " << material << ", frame " << frame << ": " << images;
        // The pieces are really there: the effect is transparent left of u = 0.35.
        int covered = 0;
        for (std::uint32_t y = 0; y < actual.height; ++y)
            for (std::uint32_t x = 0; x < actual.width * 3 / 10; ++x) covered += actual.At(x, y)[3] > 0 ? 1 : 0;
        EXPECT_GT(covered, 50) << "material option " << material;
    }
}

INSTANTIATE_TEST_SUITE_P(AllMaterials, DebrisMaterialRenderGL, testing::Range(2, 12));

// The squares the pieces draw in are cut to where each shape can cover: with big pieces on a
// bigger host (a cut too tight shows as a lost rim), every material with such a cut, young and
// at the end of its life, still equals the per-pixel program.
TEST_F(DebrisRenderGL, BigPiecesEqualThePerPixelProgram) {
    DebrisRig rig(kInternalWidth, kInternalHeight, 2 * kHostWidth, 2 * kHostHeight);
    PaintPicture(rig.picture);
    PaintAtlases(rig.Pass());
    for (int material : {kFragment, kSolid, kLeafPaper, kSandDust}) {
        PieceSet pieces = CraftedPieces();
        for (Piece& p : pieces) p.size *= 3.f;
        pieces[11] = pieces[3];  // end of life, beside the others
        pieces[11].posX = 0.15f;
        pieces[11].posY = 0.25f;
        rig.LoadState(pieces);
        host::Rgba8Image actual, expected;
        RenderBoth(rig, material, actual, expected);
        const int worst = MaxDifference(actual, expected);
        std::string images;
        if (worst > 2) images = WriteFailureImages("big_material" + std::to_string(material), actual, expected);
        EXPECT_LE(worst, 2) << "material option " << material << ": " << images;
    }
}

// With no live piece the output is the effect's picture, as a valid premultiplied colour.
TEST_F(DebrisRenderGL, WithoutPiecesTheOutputIsTheEffect) {
    DebrisRig rig(kInternalWidth, kInternalHeight, kInternalWidth, kInternalHeight);
    PaintPicture(rig.picture);
    rig.LoadState(PieceSet{});
    ASSERT_TRUE(rig.Step(Controls(kSolid, 0.0011f), kDt));
    const host::Rgba8Image out = rig.Host().ReadRgba8();
    int worst = 0;
    for (int y = 0; y < kInternalHeight; ++y)
        for (int x = 0; x < kInternalWidth; ++x)
            for (int c = 0; c < 4; ++c) {
                const int expected = static_cast<int>(std::lround(rig.picture.At(x, y)[c] * 255.f));
                worst = std::max(worst, std::abs(out.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[c] - expected));
            }
    EXPECT_LE(worst, 1);  // one rounding of the 8-bit colour target, one of the output
}

// The finished frame is always a valid premultiplied colour, whatever the pieces add (glows of
// many lights on top of each other included).
TEST_F(DebrisRenderGL, OutputIsAlwaysValidPremultiplied) {
    DebrisRig rig(kInternalWidth, kInternalHeight, kHostWidth, kHostHeight);
    PaintPicture(rig.picture);
    PaintAtlases(rig.Pass());
    PieceSet pieces = CraftedPieces();
    for (int i = 11; i < kPieces; ++i) {
        pieces[static_cast<std::size_t>(i)] = pieces[static_cast<std::size_t>(i % 11)];
        pieces[static_cast<std::size_t>(i)].posX += 0.002f * static_cast<float>(i);
    }
    for (int material : {kLight, kSparks, kGasFire, kWater}) {
        rig.LoadState(pieces);
        ASSERT_TRUE(rig.Step(Controls(material, 0.0011f), kDt));
        const host::Rgba8Image out = rig.Host().ReadRgba8();
        for (std::size_t i = 0; i < out.pixels.size(); i += 4)
            for (int c = 0; c < 3; ++c) ASSERT_LE(out.pixels[i + c], out.pixels[i + 3]) << "material " << material;
    }
}

TEST_F(DebrisRenderGL, HandsTheGlStateBackAtAnOffsetViewport) {
    DebrisRig rig(kInternalWidth, kInternalHeight, kHostWidth, kHostHeight);
    PaintPicture(rig.picture);
    PaintAtlases(rig.Pass());
    rig.LoadState(CraftedPieces());
    const ffgl::Viewport viewport{10, 5, 120, 70};
    for (int material : {kFragment, kLight}) {
        ASSERT_TRUE(rig.Prepare(kInternalWidth, kInternalHeight));
        rig.Host().Bind(viewport);
        const host::GlStateCheck entry;
        ASSERT_TRUE(rig.Step(Controls(material), kDt, viewport));
        const std::vector<std::string> violations = entry.Violations();
        EXPECT_TRUE(violations.empty()) << host::JoinViolations(violations);
    }
    // The offset viewport is drawn like a whole framebuffer of its size would be.
    host::Rgba8Image actual = rig.Host().ReadRgba8();
    host::HostFramebuffer referenceTarget = host::HostFramebuffer::Create(kHostWidth, kHostHeight);
    referenceTarget.Bind(viewport);
    reference_->Draw(rig.Pass(), kLight, kDt, 10, 5, 120, 70);
    host::Rgba8Image expected = referenceTarget.ReadRgba8();
    referenceTarget.Release();
    EXPECT_LE(MaxDifference(actual, expected), 2);
}

TEST_F(DebrisRenderGL, OneByOneViewportWorks) {
    DebrisRig rig(16, 16, 1, 1);
    PaintPicture(rig.picture);
    rig.LoadState(CraftedPieces());
    ASSERT_TRUE(rig.Prepare(16, 16));
    rig.Host().Bind();
    const host::GlStateCheck entry;
    ASSERT_TRUE(rig.Step(Controls(kFragment), kDt));
    const std::vector<std::string> violations = entry.Violations();
    EXPECT_TRUE(violations.empty()) << host::JoinViolations(violations);
    EXPECT_EQ(rig.Inspect().accumulationWidth, 1);
    const host::Rgba8Image out = rig.Host().ReadRgba8();
    for (int c = 0; c < 3; ++c) EXPECT_LE(out.pixels[static_cast<std::size_t>(c)], out.pixels[3]);
}

TEST_F(DebrisRenderGL, SteadyFrameCreatesNoGlObjectAndAllocatesNothing) {
    DebrisRig rig(kInternalWidth, kInternalHeight, kHostWidth, kHostHeight);
    PaintPicture(rig.picture);
    rig.LoadState(CraftedPieces());
    // The rig's own Step uploads through vectors; drive the pass as it is, with the same inputs
    // in the warm-up frames (llvmpipe compiles a shader variant per texture setup, in C++).
    for (int frame = 0; frame < 3; ++frame) {
        rig.Host().Bind();
        ASSERT_TRUE(rig.StepAsItIs(Controls(kSolid), kDt));
    }
    const std::uint64_t objects = ffglex::gl::ObjectsCreated();
    long allocations = 0;
    for (int frame = 0; frame < 5; ++frame) {
        rig.Host().Bind();
        StartCountingAllocations();
        const bool ran = rig.StepAsItIs(Controls(kSolid), kDt);
        allocations += StopCountingAllocations();
        ASSERT_TRUE(ran);
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), objects);
}

TEST_F(DebrisRenderGL, ReleaseLeavesNoGlObject) {
    const host::GlObjectCount before = host::CountGlObjects();
    {
        DebrisRig rig(kInternalWidth, kInternalHeight, kHostWidth, kHostHeight);
        rig.LoadState(CraftedPieces());
        ASSERT_TRUE(rig.Step(Controls(kSparks), kDt));
        ASSERT_TRUE(rig.Step(Controls(kSparks), kDt));
        EXPECT_NE(host::CountGlObjects(), before);
        const std::uint32_t counter = rig.Inspect().counter;
        rig.Pass().Release();
        EXPECT_EQ(rig.Inspect().counter, counter) << "the clock outlives the GL release";
        EXPECT_EQ(rig.Inspect().preparedWidth, 0);
        EXPECT_EQ(rig.Inspect().colourTarget, nullptr);
    }
    EXPECT_EQ(host::CountGlObjects(), before) << host::CountGlObjects().ToString() << " vs " << before.ToString();
}

}  // namespace
}  // namespace zelto::test
