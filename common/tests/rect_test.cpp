/*
 * Checks that Rect clamps computed coordinates to int16 and sizes to uint16, that its edges and
 * containment are computed without wrapping, and that HitRect offsets saturate.
 */
#include <gtest/gtest.h>

#include "common/rect.h"

using namespace halvane;

TEST(Rect, ComputedValuesAreHeldToSixteenBits) {
    EXPECT_EQ(Rect::clamp_coord(40000), 32767);
    EXPECT_EQ(Rect::clamp_coord(-40000), -32768);
    EXPECT_EQ(Rect::clamp_coord(-5), -5);
    EXPECT_EQ(Rect::clamp_size(-5), 0);
    EXPECT_EQ(Rect::clamp_size(70000), 65535);
}

TEST(Rect, EdgesAndContainmentDoNotWrap) {
    // Here right() is 32767 + 65535 = 98302, past both int16 and uint16, so it only equals that
    // sum if edges are summed in a wider type.
    Rect r{32767, -32768, 65535, 65535};
    EXPECT_EQ(r.right(), 32767 + 65535);
    EXPECT_EQ(r.bottom(), -32768 + 65535);
    EXPECT_TRUE(r.contains(32767 + 65534, 0));
    EXPECT_FALSE(r.contains(32767 + 65535, 0));  // right edge is outside
    EXPECT_FALSE(r.contains(32766, 0));
    Rect empty{10, 10, 0, 5};
    EXPECT_FALSE(empty.contains(10, 10));
}

TEST(HitRect, OffsetsSaturateAndHitTestsSumWide) {
    HitRect h{65000, 10, 100, 20};
    // 65000 + 1000 must stop at 65535, not wrap to 464.
    EXPECT_EQ(h.offset(1000, 5), (HitRect{65535, 15, 100, 20}));
    HitRect far{65535, 65535, 65535, 65535};
    EXPECT_TRUE(far.contains(65535 + 65534, 65535));
    EXPECT_FALSE(far.contains(65535 + 65535, 65535));
    EXPECT_FALSE(far.contains(65534, 65535));
    EXPECT_TRUE((HitRect{0, 0, 1, 1}).contains(0, 0));
    EXPECT_FALSE((HitRect{0, 0, 1, 1}).contains(-1, 0));
}
