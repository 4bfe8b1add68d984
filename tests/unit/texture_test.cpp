// ffglex::Texture without GL: a move-only type whose empty state needs no context, so an
// effect made for the parameter prototype, or destroyed before GL initialisation, holds one
// safely. tests/gl/texture_gl_test.cpp has the rest.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "sdk/texture.h"

namespace {

using ffglex::Texture;

static_assert(!std::is_copy_constructible_v<Texture> && !std::is_copy_assignable_v<Texture>,
              "one owner per GL name");
static_assert(std::is_nothrow_move_constructible_v<Texture> && std::is_nothrow_move_assignable_v<Texture>,
              "vectors of textures move them when they grow");

TEST(Texture, StartsEmptyAndMovesOfEmptyTexturesStayEmpty) {
    Texture texture;
    EXPECT_FALSE(texture.Present());
    EXPECT_EQ(texture.Name(), 0u);
    EXPECT_EQ(texture.Width(), 0);
    EXPECT_EQ(texture.Height(), 0);
    Texture moved(std::move(texture));
    EXPECT_FALSE(moved.Present());
    EXPECT_FALSE(texture.Present());
    Texture assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(assigned.Present());
    assigned.Release();  // nothing held: nothing to delete, and no context needed
    EXPECT_FALSE(assigned.Present());
}

}  // namespace
