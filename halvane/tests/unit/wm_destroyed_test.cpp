#include <gtest/gtest.h>

#include "wm/model/destroyed.h"

using halvane::wm::DestroyedWindows;

TEST(DestroyedWindows, RemembersTheLatestUpToItsCapacity) {
    DestroyedWindows d;
    d.add(1);
    d.add(2);
    EXPECT_TRUE(d.contains(1));
    d.forget(1);  // the id is in use again
    EXPECT_FALSE(d.contains(1));
    EXPECT_TRUE(d.contains(2));

    // Added again, 2 outlives its first entry, which is dropped first.
    d.add(2);
    for (uint32_t w = 100; w < 100 + DestroyedWindows::CAPACITY - 1; ++w) d.add(w);
    EXPECT_TRUE(d.contains(2));
    EXPECT_TRUE(d.contains(100));
    d.add(1);  // its second entry is the oldest now
    EXPECT_FALSE(d.contains(2));
    EXPECT_TRUE(d.contains(100));
    d.add(7);
    EXPECT_FALSE(d.contains(100));
    EXPECT_TRUE(d.contains(1));
    EXPECT_TRUE(d.contains(7));
}
