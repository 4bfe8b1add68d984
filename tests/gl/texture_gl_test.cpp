// ffglex::Texture on a real GL context (tests/unit/texture_test.cpp has its CPU side): what
// Create makes and Update replaces, read back; that both leave the default state; that moves
// hand the name over and a move-assignment deletes what was held; that a size or format GL does
// not take leaves nothing; that only Release deletes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/gl_object_count.h"
#include "host/gl_state_check.h"
#include "sdk/gl_loader.h"
#include "sdk/gl_objects.h"
#include "sdk/gl_scopes.h"
#include "sdk/texture.h"
#include "tests/support/gl_test.h"

namespace {

using ffglex::Texture;
using Texels = std::array<std::uint8_t, 16>;  // 2 x 2 RGBA8

class TextureGL : public zelto::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(ffglex::EnsureGlLoaded());
    }

    static Texels ReadBack(const Texture& texture) {
        Texels texels{};
        ffglex::ScopedTexture2D bound(texture.Name());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    static GLint Parameter(const Texture& texture, GLenum name) {
        GLint value = 0;
        ffglex::ScopedTexture2D bound(texture.Name());
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    static void ExpectDefaultState(const zelto::host::GlStateCheck& entry) {
        const std::vector<std::string> violations = entry.Violations();
        EXPECT_TRUE(violations.empty()) << zelto::host::JoinViolations(violations);
    }
};

TEST_F(TextureGL, CreateHoldsTheTexelsAndUpdateReplacesARegion) {
    const zelto::host::GlStateCheck entry;
    const std::uint64_t createdBefore = ffglex::gl::ObjectsCreated();
    // Bottom row first: red, green; then blue, transparent.
    const Texels texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    Texture texture;
    ASSERT_TRUE(texture.Create(2, 2, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()));
    EXPECT_TRUE(texture.Present());
    EXPECT_EQ(texture.Width(), 2);
    EXPECT_EQ(texture.Height(), 2);
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), createdBefore + 1) << "counted like every GL object";
    ExpectDefaultState(entry);
    EXPECT_EQ(ReadBack(texture), texels);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);

    // The top right texel only; nothing is created.
    const std::array<std::uint8_t, 4> white = {255, 255, 255, 255};
    texture.Update(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    ExpectDefaultState(entry);
    Texels expected = texels;
    std::copy(white.begin(), white.end(), expected.begin() + 12);
    EXPECT_EQ(ReadBack(texture), expected);
    EXPECT_EQ(ffglex::gl::ObjectsCreated(), createdBefore + 1);

    // Without pixels the texels are undefined but the texture is there, at its format.
    Texture floats;
    ASSERT_TRUE(floats.Create(3, 1, GL_R32F, GL_RED, GL_FLOAT, nullptr));
    {
        ffglex::ScopedTexture2D bound(floats.Name());
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, GL_R32F);
    }
    const GLuint name = texture.Name();
    texture.Release();
    floats.Release();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(texture.Present());
    ExpectDefaultState(entry);
}

TEST_F(TextureGL, MovesHandTheNameOverAndAssignmentDeletesWhatWasHeld) {
    const auto before = zelto::host::CountGlObjects();
    const std::array<std::uint8_t, 4> texel = {10, 20, 30, 40};
    Texture a;
    Texture b;
    ASSERT_TRUE(a.Create(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texel.data()));
    ASSERT_TRUE(b.Create(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texel.data()));
    const GLuint heldByA = a.Name();
    const GLuint heldByB = b.Name();

    a = std::move(b);
    EXPECT_FALSE(glIsTexture(heldByA)) << "a's own texture was deleted, not lost";
    EXPECT_EQ(a.Name(), heldByB);
    EXPECT_FALSE(b.Present());

    Texture c(std::move(a));
    EXPECT_EQ(c.Name(), heldByB);
    EXPECT_EQ(c.Width(), 1);
    EXPECT_FALSE(a.Present());
    EXPECT_EQ(a.Width(), 0);

    // Creating again releases what the texture held first.
    ASSERT_TRUE(c.Create(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texel.data()));
    EXPECT_EQ(zelto::host::CountGlObjects().textures, before.textures + 1);
    c.Release();
    c.Release();  // a second release finds nothing
    EXPECT_EQ(zelto::host::CountGlObjects(), before) << zelto::host::CountGlObjects().ToString();
}

TEST_F(TextureGL, ASizeOrFormatGlDoesNotTakeLeavesNothing) {
    const zelto::host::GlStateCheck entry;
    const auto before = zelto::host::CountGlObjects();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const std::array<std::uint8_t, 4> texel = {1, 2, 3, 4};
    Texture texture;
    ASSERT_TRUE(texture.Create(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texel.data()));
    const GLuint held = texture.Name();
    for (const auto& [width, height] : {std::pair{maxSize + 1, 1}, {1, maxSize + 1}, {0, 4}, {4, -1}}) {
        EXPECT_FALSE(texture.Create(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr))
            << width << "x" << height;
        EXPECT_FALSE(texture.Present());
        EXPECT_EQ(texture.Width(), 0);
    }
    EXPECT_FALSE(glIsTexture(held)) << "what it held was released before the attempt";
    // A size GL takes with formats that do not go together: the GL error fails it.
    EXPECT_FALSE(texture.Create(2, 2, GL_DEPTH_COMPONENT24, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    EXPECT_FALSE(texture.Present());
    EXPECT_EQ(zelto::host::CountGlObjects(), before) << zelto::host::CountGlObjects().ToString();
    ExpectDefaultState(entry);
}

// GL objects are released in the GL release path, where a context is current; a destructor may
// run without one, so it leaves the texture alone.
TEST_F(TextureGL, OnlyReleaseDeletesTheTexture) {
    GLuint name = 0;
    {
        Texture texture;
        ASSERT_TRUE(texture.Create(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        name = texture.Name();
    }
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);
}

}  // namespace
