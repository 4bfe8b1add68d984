// The context-keyed registry behind the program registry and the shared target pool, without
// GL: sharing per context, holder counts, and handles that a freed entry cannot be reached
// through once its slot is reused.
#include <gtest/gtest.h>

#include <string>

#include "sdk/context_registry.h"

namespace {

using Registry = ffglex::ContextRegistry<std::string>;

int contextA = 0, contextB = 0;  // their addresses stand for two GL contexts

// Builds the predicate that Acquire and HolderCount match values with; the name is captured by
// value, so the argument may go out of scope afterwards.
auto Named(const std::string& name) {
    return [name](const std::string& value) { return value == name; };
}

TEST(ContextRegistry, SharesPerContextAndCountsHolders) {
    Registry registry;
    // Insert makes one holder; Acquire of a matching value in the same context adds a second and
    // returns an equal handle.
    Registry::Handle first = registry.Insert(&contextA, "copy");
    Registry::Handle second = registry.Acquire(&contextA, Named("copy"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(registry.HolderCount(first), 2);
    EXPECT_FALSE(registry.Acquire(&contextB, Named("copy"))) << "another context shares nothing";
    EXPECT_FALSE(registry.Acquire(&contextA, Named("blur")));
    // Get with a context returns null when the entry belongs to another context; without a context
    // that check is not made.
    EXPECT_EQ(registry.Get(first, &contextB), nullptr);
    ASSERT_NE(registry.Get(first, &contextA), nullptr);
    EXPECT_EQ(*registry.Get(first), "copy");

    // Release nulls the handle it is given, so one copy cannot drop two holds.
    EXPECT_FALSE(registry.Release(second).has_value()) << "a holder remains";
    EXPECT_FALSE(second);
    EXPECT_EQ(registry.EntryCount(), 1u);
    const auto last = registry.Release(first);
    ASSERT_TRUE(last.has_value()) << "the last holder gets the value back to free it";
    EXPECT_EQ(*last, "copy");
    EXPECT_EQ(registry.EntryCount(), 0u);
    // first was nulled by its own release above.
    EXPECT_FALSE(registry.Release(first).has_value()) << "releasing a null handle does nothing";
}

// The slot index is shared here yet the handles differ, so a handle kept past its release finds
// nothing once the slot holds a new entry.
TEST(ContextRegistry, AStaleHandleDoesNotReachTheEntryThatReusedItsSlot) {
    Registry registry;
    Registry::Handle old = registry.Insert(&contextA, "scaled 640x360");
    const Registry::Handle stale = old;
    registry.Release(old);
    Registry::Handle reused = registry.Insert(&contextA, "debris 1280x720");
    EXPECT_EQ(reused.index, stale.index) << "the freed slot is reused";
    EXPECT_NE(reused, stale);
    EXPECT_EQ(registry.Get(stale), nullptr);
    EXPECT_EQ(registry.HolderCount(stale), 0);
    Registry::Handle copy = stale;
    // Release takes the handle by reference and nulls it, so a copy is released to keep stale
    // intact for the checks below.
    EXPECT_FALSE(registry.Release(copy).has_value()) << "a stale release leaves the new entry alone";
    EXPECT_EQ(registry.HolderCount(reused), 1);
    // Counting by context and predicate finds the same single holder as counting by handle.
    EXPECT_EQ(registry.HolderCount(&contextA, Named("debris 1280x720")), 1);
    registry.Release(reused);
    EXPECT_EQ(registry.EntryCount(), 0u);
}

}  // namespace
