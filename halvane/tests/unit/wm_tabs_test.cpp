// Tab-list rules: removing, moving and cycling tabs, where a detached tab's
// frame opens, and the tab hit test.
#include "wm/model/tabs.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::wm;

namespace {
// Window ids, chosen only to be distinct.
constexpr uint32_t A = 10, B = 11, C = 12, D = 13;
}

// move_member returns whether the order changed and moves the active index with the active window.
// A position past the end means the last place: A moved to 5 ends at index 2, and active 0 follows
// A to 2.
TEST(Tabs, MovingATabKeepsTheActiveWindow) {
    struct Case {
        const char* name;
        std::vector<uint32_t> windows;
        size_t active;
        uint32_t move;
        size_t position;
        bool moved;
        std::vector<uint32_t> want;
        size_t want_active;
    };
    const Case cases[] = {
        {"first tab past the end", {A, B, C}, 0, A, 5, true, {B, C, A}, 2},
        {"last tab to the front, another active", {A, B, C}, 1, C, 0, true, {C, A, B}, 2},
        {"middle tab one right", {A, B, C}, 2, B, 2, true, {A, C, B}, 1},
        {"onto its own place", {A, B, C}, 0, B, 1, false, {A, B, C}, 0},
        {"last tab further right", {A, B, C}, 0, C, 3, false, {A, B, C}, 0},
        {"not a member", {A, B, C}, 1, D, 0, false, {A, B, C}, 1},
        {"empty list", {}, 0, A, 0, false, {}, 0},
    };
    // Cases are taken by value because move_member edits windows and active in place.
    for (auto c : cases) {
        EXPECT_EQ(group::move_member(c.windows, c.active, c.move, c.position), c.moved) << c.name;
        EXPECT_EQ(c.windows, c.want) << c.name;
        EXPECT_EQ(c.active, c.want_active) << c.name;
    }
}

// After a removal the active window stays shown. If it was the one removed, the next tab shows, or
// the previous one when it was last.
TEST(Tabs, DetachingFromFourTabs) {
    struct Case {
        const char* name;
        size_t active;
        uint32_t leaves;
        std::vector<uint32_t> want;
        uint32_t shown;
    };
    const Case cases[] = {
        {"an inactive tab before the active one", 2, B, {A, C, D}, C},
        {"the active tab: the next one shows", 2, C, {A, B, D}, D},
        {"the active last tab: the one before shows", 3, D, {A, B, C}, C},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> windows{A, B, C, D};
        size_t active = c.active;
        ASSERT_TRUE(group::remove_member(windows, active, c.leaves)) << c.name;
        EXPECT_EQ(windows, c.want) << c.name;
        EXPECT_EQ(windows.at(active), c.shown) << c.name;
    }
}

// Arguments are current index, tab count and direction. Stepping wraps at both ends, and a count
// of one or zero gives no tab.
TEST(Tabs, CyclingWrapsAndOneTabNeverCycles) {
    EXPECT_EQ(group::cycled_tab(2, 3, true), 0u);
    EXPECT_EQ(group::cycled_tab(0, 3, false), 2u);
    EXPECT_EQ(group::cycled_tab(1, 3, true), 2u);
    EXPECT_EQ(group::cycled_tab(1, 3, false), 0u);
    EXPECT_EQ(group::cycled_tab(0, 1, true), std::nullopt);
    EXPECT_EQ(group::cycled_tab(0, 0, false), std::nullopt);
}

// Stepping left from 0 stays 0, and stepping right from 2 gives 3, which move_member treats as no
// change. Moving B left puts it at 0, and active A follows to 1.
TEST(Tabs, StepsAtTheEndsChangeNothing) {
    std::vector<uint32_t> windows{A, B, C};
    size_t active = 0;
    EXPECT_EQ(group::step_position(0, false), 0u);
    EXPECT_FALSE(group::move_member(windows, active, A, group::step_position(0, false)));
    EXPECT_FALSE(group::move_member(windows, active, C, group::step_position(2, true)));
    EXPECT_TRUE(group::move_member(windows, active, B, group::step_position(1, false)));
    EXPECT_EQ(windows, (std::vector<uint32_t>{B, A, C}));
    EXPECT_EQ(active, 1u);
}

// Adds 30 and clamps to the 16-bit signed range instead of wrapping: 32760 gives 32767, and -32768
// gives -32738.
TEST(Tabs, DetachedFrameOpensThirtyPixelsOnWithoutWrapping) {
    EXPECT_EQ(group::detached_coord(100), 130);
    EXPECT_EQ(group::detached_coord(32760), 32767);
    EXPECT_EQ(group::detached_coord(32767), 32767);
    EXPECT_EQ(group::detached_coord(-100), -70);
    EXPECT_EQ(group::detached_coord(-32768), -32738);
}

// The frame is the client plus 4 wide and 30 tall.
TEST(Tabs, ATornOffTabLandsWhollyOnItsMonitorsWorkArea) {
    // Built-in insets with border and title bar: 2, 2, 22, 8.
    const Insets in{2, 2, 22, 8};
    // The work area the torn-off frame must fit inside.
    const Rect wa{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        int16_t gx, gy;
        Size client;
        Rect area;
        group::TornOff want;
    };
    const Case cases[] = {
        {"30 pixels on while that fits", 100, 100, {400, 300}, wa, {130, 130, {400, 300}}},
        {"right at the edge", 1486, 720, {400, 300}, wa, {1516, 750, {400, 300}}},
        {"past the right and bottom edges: back onto it", 1500, 760, {400, 300}, wa, {1516, 750, {400, 300}}},
        {"a fullscreen tab: cut to the work area", 0, 0, {1920, 1080}, wa, {0, 0, {1916, 1050}}},
        {"a work area less a bottom slit", 0, 0, {1920, 1080}, Rect{0, 0, 1920, 840}, {0, 0, {1916, 810}}},
        {"a second monitor", 1920, 0, {1920, 1080}, Rect{1920, 0, 1920, 1080}, {1920, 0, {1916, 1050}}},
        {"off to the left and top", -500, -200, {400, 300}, wa, {0, 0, {400, 300}}},
    };
    // Each place is 30 pixels on and then pushed back wholly onto the area. 1486+30 and 720+30 put
    // the 404x330 frame exactly at 1920, 1080. A client too large for the area is cut by the
    // insets to 1916x1050, and an origin left of or above the area is clamped to it.
    for (const Case& c : cases)
        EXPECT_EQ(group::torn_off_place(c.gx, c.gy, c.client, in, c.area), c.want) << c.name;
}

// Each rectangle covers x up to but not including x+width, and likewise for y. The first match
// wins, so the third rectangle, inside the second, is never returned.
TEST(Tabs, HitTestIsHalfOpenAndStopsAtTheFirstHit) {
    const HitRect tabs[] = {{2, 2, 100, 20}, {102, 2, 100, 20}, {102, 2, 50, 20}};
    EXPECT_EQ(group::hit_index(tabs, 2, 2), 0u);
    EXPECT_EQ(group::hit_index(tabs, 101, 21), 0u);
    EXPECT_EQ(group::hit_index(tabs, 102, 10), 1u) << "the right edge of a tab belongs to the next";
    EXPECT_EQ(group::hit_index(tabs, 50, 22), std::nullopt) << "the bottom edge is outside";
    EXPECT_EQ(group::hit_index(tabs, 202, 10), std::nullopt);
    const HitRect edge[] = {{65500, 0, 100, 10}};
    // 65500+100 is 65600, past 16 bits, so the point at 65599 is inside only if the sum does not
    // wrap.
    EXPECT_EQ(group::hit_index(edge, 65599, 5), 0u) << "sums in 32 bits";
}
