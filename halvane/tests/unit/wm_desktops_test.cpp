// The desktop model and the monitor rules: sets and their desktops, the
// published count, cycling, monitor order and targets, carrying a frame
// between monitors, and the fold and unfold planner.
#include <gtest/gtest.h>

#include "config/config.h"
#include "wm/model/desktops.h"
#include "wm/model/geometry.h"
#include "wm/model/monitors.h"

using namespace halvane;
using namespace halvane::wm;
using config::DesktopLayout;
using config::MonitorSet;

namespace {

// Four primary desktops, then HDMI-1 with 2 (4, 5) and DP-2 with 3 (6, 7, 8).
DesktopLayout two_blocks() {
    DesktopLayout l;
    l.count = 9;
    // Each entry gives an output name, the block's first desktop and its number of desktops.
    // Desktops not in any block (0..3 here) belong to the primary set.
    l.monitor_sets = {{"HDMI-1", 4, 2}, {"DP-2", 6, 3}};
    return l;
}

// usable_desktops is a member of Config, so the layout is wrapped in a default Config to call it.
config::Config with_layout(const DesktopLayout& l) {
    config::Config c;
    c.desktops = l;
    return c;
}

// Builds a MonitorArea whose claimed flag is set when any block of the layout names this output.
// With the default layout, HDMI-1 and DP-2 come out claimed and every other name does not.
MonitorArea mon(std::string name, int16_t x, int16_t y, uint16_t w = 1920, uint16_t h = 1080, bool primary = false,
                const DesktopLayout& l = two_blocks()) {
    bool claimed = false;
    for (const auto& b : l.monitor_sets) claimed = claimed || b.output == name;
    // The field order is rectangle, primary flag, claimed flag, output name.
    return {Rect{x, y, w, h}, primary, claimed, std::move(name)};
}

}  // namespace

TEST(DesktopModel, SetsOwnTheirBlocksOnlyWhilePresent) {
    DesktopLayout l = two_blocks();
    std::vector<bool> present{true, true, false};
    // Desktop 3 lies below every block's first desktop, so it belongs to the primary set 0.
    EXPECT_EQ(set_of_desktop(3, l.monitor_sets, present), 0u);
    EXPECT_EQ(set_of_desktop(4, l.monitor_sets, present), 1u);
    EXPECT_EQ(set_of_desktop(5, l.monitor_sets, present), 1u);
    EXPECT_EQ(set_of_desktop(6, l.monitor_sets, present), 0u) << "DP-2 is absent: its desktops are the primary's";
    // Sticky maps to the primary set 0.
    EXPECT_EQ(set_of_desktop(STICKY, l.monitor_sets, present), 0u);
    // Set 0 lists its own desktops 0..3, then the desktops of the absent DP-2 block (6..8), in
    // ascending order.
    EXPECT_EQ(desktops_of_set(0, l, present), (std::vector<uint64_t>{0, 1, 2, 3, 6, 7, 8}));
    EXPECT_EQ(desktops_of_set(1, l, present), (std::vector<uint64_t>{4, 5}));
    // An absent set's own list is empty, because its desktops are listed under set 0.
    EXPECT_TRUE(desktops_of_set(2, l, present).empty());
    // A presence list shorter than the blocks counts the rest as absent.
    EXPECT_EQ(set_of_desktop(4, l.monitor_sets, std::vector<bool>{true}), 0u);

    // Expects the number of desktops before the first block (4 here). A default layout gives 4 as
    // well.
    EXPECT_EQ(primary_desktop_count(l), 4u);
    EXPECT_EQ(primary_desktop_count(DesktopLayout{}), 4u);
    // Expects the lowest desktop below the count that is not hidden. With 4 desktops and 0 and 1
    // hidden this is 2. With 2 desktops and both hidden, no desktop is left and the result falls
    // back to 0.
    EXPECT_EQ(first_visible_desktop(4, std::vector<uint64_t>{0, 1}), 2u);
    EXPECT_EQ(first_visible_desktop(2, std::vector<uint64_t>{0, 1}), 0u);

    // Entry i is the desktop set i shows: set 0 shows 2, set 1 shows 5, set 2 shows 6.
    std::vector<uint64_t> current{2, 5, 6};
    // A desktop is shown by a set only when it equals that set's entry. Set 1 shows 5, so 4 is not
    // shown by it.
    EXPECT_TRUE(desktop_is_shown(5, 1, current));
    EXPECT_FALSE(desktop_is_shown(4, 1, current));
    // Set 0 counts the sticky desktop as shown.
    EXPECT_TRUE(desktop_is_shown(STICKY, 0, current));
    EXPECT_FALSE(desktop_is_shown(2, 7, current)) << "a set beyond the list shows nothing";
}

TEST(DesktopModel, PublishedCountDropsHiddenAndDormantTrailingDesktops) {
    struct Case {
        const char* name;
        DesktopLayout layout;
        std::vector<bool> present;
        std::vector<uint32_t> group_desktops;
        uint32_t want;
    };
    DesktopLayout hidden_tail;
    hidden_tail.hidden = {2, 3};
    DesktopLayout all_hidden;
    all_hidden.hidden = {0, 1, 2, 3};
    DesktopLayout blocks_hidden_mid = two_blocks();
    blocks_hidden_mid.hidden = {5};
    // Expected counts: the primary's trailing hidden desktops drop off (2,3 hidden: 4 becomes 2),
    // and 1 remains when all are hidden. An absent trailing block with no group drops off (9
    // becomes 6, or 4 with both blocks absent). A group on desktop 6 keeps the count at 7,
    // including the hidden 5 below it.
    const Case cases[] = {
        {"no blocks, trailing hidden", hidden_tail, {true}, {}, 2},
        {"every desktop hidden", all_hidden, {true}, {}, 1},
        {"both blocks present", two_blocks(), {true, true, true}, {}, 9},
        {"trailing block absent and empty", two_blocks(), {true, true, false}, {}, 6},
        {"both absent and empty", two_blocks(), {true, false, false}, {}, 4},
        {"a group on the absent block's first desktop", two_blocks(), {true, true, false}, {6}, 7},
        {"sticky groups do not count", two_blocks(), {true, false, false}, {STICKY}, 4},
        {"a group mid-row keeps the hidden ones below it", blocks_hidden_mid, {true, false, false}, {6}, 7},
    };
    for (const auto& c : cases) {
        // The groups' desktops, over the layout's desktop count, are combined with set presence
        // into the facts that usable_desktops reads.
        auto facts = desktop_facts(c.present, occupied_desktops(c.group_desktops, c.layout.count));
        EXPECT_EQ(with_layout(c.layout).usable_desktops(facts), c.want) << c.name;
    }
    // The arguments are the set desktops, the active set and the count. The active set's desktop
    // is held below the count: 7 with a count of 5 gives 4.
    EXPECT_EQ(published_current_desktop(std::vector<uint64_t>{7, 4}, 0, 5), 4u) << "held to the count";
    // With the active set 1, its desktop 4 is published.
    EXPECT_EQ(published_current_desktop(std::vector<uint64_t>{2, 4}, 1, 9), 4u);
    // Active set 3 has no entry, so the result falls back to 0.
    EXPECT_EQ(published_current_desktop(std::vector<uint64_t>{2}, 3, 9), 0u) << "active set beyond the list";
}

TEST(DesktopModel, CyclingSkipsHiddenAndDormantDesktops) {
    auto none = [](uint64_t) { return false; };
    const std::vector<uint64_t> four{0, 1, 2, 3};
    // Steps from 1 to the next list entry, 2, in the direction given by the third argument.
    EXPECT_EQ(next_visible_desktop(four, 1, true, none), 2u);
    // Stepping forward from the last entry wraps to the first.
    EXPECT_EQ(next_visible_desktop(four, 3, true, none), 0u);
    // Stepping backward from the first entry wraps to the last.
    EXPECT_EQ(next_visible_desktop(four, 0, false, none), 3u);
    auto skip_2 = [](uint64_t d) { return d == 2; };
    // The skip predicate passes over 2, so stepping forward from 1 lands on 3.
    EXPECT_EQ(next_visible_desktop(four, 1, true, skip_2), 3u);
    auto only_1 = [](uint64_t d) { return d != 1; };
    // When every other entry is skipped, the result is nullopt rather than the start desktop.
    EXPECT_EQ(next_visible_desktop(four, 1, true, only_1), std::nullopt) << "every other desktop skipped";
    // A lone entry has nowhere else to go, and an empty list has nothing to return.
    EXPECT_EQ(next_visible_desktop(std::vector<uint64_t>{5}, 5, true, none), std::nullopt);
    EXPECT_EQ(next_visible_desktop(std::vector<uint64_t>{}, 0, true, none), std::nullopt);
    // Not in the list: stepping starts at its first position.
    const std::vector<uint64_t> block{4, 5, 6};
    // 0 is not in {4, 5, 6}, so it counts as position 0: forward gives 5, and backward wraps to 6.
    EXPECT_EQ(next_visible_desktop(block, 0, true, none), 5u);
    EXPECT_EQ(next_visible_desktop(block, 0, false, none), 6u);

    // Folded desktops with groups are reached, empty folded ones are dormant.
    DesktopLayout l = two_blocks();
    // Desktop 1 is hidden, only the primary set is present and a group stands on 7, so set 0's
    // list runs 0,1,2,3,6,7,8.
    l.hidden = {1};
    std::vector<bool> present{true, false, false};
    auto facts = desktop_facts(present, occupied_desktops(std::vector<uint32_t>{7}, l.count));
    auto skipped = [&](uint64_t d) { return skipped_by_cycling(d, l, facts); };
    auto list = desktops_of_set(0, l, present);
    std::vector<uint64_t> seen;
    uint64_t d = 0;
    for (int i = 0; i < 5; ++i) {
        d = next_visible_desktop(list, d, true, skipped).value();
        seen.push_back(d);
    }
    // From 0 the walk skips hidden 1 and reaches 2 and 3. It skips empty 6, reaches 7 because it
    // holds a group, skips empty 8, and wraps to 0 and then 2.
    EXPECT_EQ(seen, (std::vector<uint64_t>{2, 3, 7, 0, 2}));
}

TEST(DesktopModel, NormalisingFitsTheListsToNewBlocks) {
    DesktopLayout l = two_blocks();
    std::vector<uint64_t> desktops;
    std::vector<bool> present;
    // Empty lists are filled with one entry per set. Each set starts on its block's first desktop,
    // the primary set is present and every block is absent.
    normalise_set_desktops(desktops, present, l);
    EXPECT_EQ(desktops, (std::vector<uint64_t>{0, 4, 6}));
    EXPECT_EQ(present, (std::vector<bool>{true, false, false}));

    desktops = {6, 5, 1, 8};  // set 0 on a block desktop, set 2 outside its block
    present = {false, true, true, true};
    normalise_set_desktops(desktops, present, l);
    // Set 0 on a block desktop returns to 0. Set 1's 5 stays because it lies in 4..5. Set 2's 1
    // lies outside 6..8 and moves to 6. The extra fourth entries are dropped, and set 0 is made
    // present.
    EXPECT_EQ(desktops, (std::vector<uint64_t>{0, 5, 6}));
    EXPECT_EQ(present, (std::vector<bool>{true, true, true}));
}

TEST(DesktopModel, AGroupOnADesktopANewLayoutLacksGoesToTheLastOfItsSet) {
    const DesktopLayout before = two_blocks();
    DesktopLayout fewer;  // two primary desktops, HDMI-1 with 1, DP-2 dropped
    fewer.count = 3;
    fewer.monitor_sets = {{"HDMI-1", 2, 1}};
    DesktopLayout plain;
    plain.count = 2;
    struct Case {
        const char* name;
        uint32_t desktop;
        const DesktopLayout& now;
        std::optional<uint32_t> to;
    };
    // nullopt means the group keeps its desktop. Desktop 3 with only 2 desktops goes to 1, the
    // last primary. HDMI-1's second desktop 5 goes to 2, its only desktop now. DP-2's 7 and 8,
    // with their block gone, go to the last primary, 1.
    const Case cases[] = {
        {"still there", 1, fewer, std::nullopt},
        {"sticky", STICKY, fewer, std::nullopt},
        {"a primary desktop gone", 3, plain, 1u},
        {"its block kept, smaller", 5, fewer, 2u},
        {"its block dropped", 7, fewer, 1u},
        {"every block dropped", 8, plain, 1u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop_after_layout_change(c.desktop, before, c.now), c.to) << c.name;
}

namespace {
// `primary` desktops, then DUMMY1's `second`.
DesktopLayout primary_and_second(uint64_t primary, uint64_t second) {
    DesktopLayout l;
    l.count = primary + second;
    // DUMMY1's block begins right after the primary desktops, so its desktops run
    // primary..primary+second-1.
    l.monitor_sets = {{"DUMMY1", primary, second}};
    return l;
}
}  // namespace

// A change of desktop counts keeps every group in its own set at its place
// there; one whose place goes lands on its set's last desktop. Each row maps
// the desktops 0..count-1 of `before` in order.
TEST(DesktopModel, ChangedCountsKeepEachGroupAtItsPlaceInItsOwnSet) {
    struct Case {
        const char* name;
        DesktopLayout before, now;
        std::vector<uint32_t> to;
    };
    DesktopLayout eight;
    eight.count = 8;
    DesktopLayout three;
    three.count = 3;
    DesktopLayout swapped;  // the same blocks in the other order, HDMI-1 grown
    swapped.count = 10;
    swapped.monitor_sets = {{"DP-2", 4, 3}, {"HDMI-1", 7, 3}};
    // Worked example: when the primary shrinks 4 -> 2, desktops 2 and 3 go to the last primary, 1.
    // DUMMY1's 4..6 keep their places at 2..4. When both grow back, old desktop 2 (DUMMY1's first)
    // goes to 4, its first again.
    const Case cases[] = {
        {"the primary grows 4 -> 5", primary_and_second(4, 3), primary_and_second(5, 3), {0, 1, 2, 3, 5, 6, 7}},
        {"the second set grows 3 -> 4", primary_and_second(4, 3), primary_and_second(4, 4), {0, 1, 2, 3, 4, 5, 6}},
        {"the primary shrinks 4 -> 2", primary_and_second(4, 3), primary_and_second(2, 3), {0, 1, 1, 1, 2, 3, 4}},
        {"both shrink 4+3 -> 2+1", primary_and_second(4, 3), primary_and_second(2, 1), {0, 1, 1, 1, 2, 2, 2}},
        {"and grow back 2+1 -> 4+3", primary_and_second(2, 1), primary_and_second(4, 3), {0, 1, 4}},
        {"without blocks, fewer", eight, three, {0, 1, 2, 2, 2, 2, 2, 2}},
        {"a block put first", primary_and_second(4, 3), [] {
             // DUMMY1 now starts at 6 after a new HDMI-1 block, so its old 4..6 map to 6..8 by
             // output name, not by block position.
             DesktopLayout l;
             l.count = 9;
             l.monitor_sets = {{"HDMI-1", 4, 2}, {"DUMMY1", 6, 3}};
             return l;
         }(), {0, 1, 2, 3, 6, 7, 8}},
        {"blocks reordered by output", two_blocks(), swapped, {0, 1, 2, 3, 7, 8, 4, 5, 6}},
        {"the block dropped", primary_and_second(4, 3), [] {
             // Without any block, DUMMY1's three desktops land on the last primary desktop, 3.
             DesktopLayout l;
             l.count = 4;
             return l;
         }(), {0, 1, 2, 3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        // Each row must give a target for every desktop of the old layout.
        ASSERT_EQ(c.to.size(), c.before.count) << c.name;
        for (uint32_t d = 0; d < c.before.count; ++d)
            EXPECT_EQ(desktop_after_layout_change(d, c.before, c.now).value_or(d), c.to[d]) << c.name << ": " << d;
    }
    // Sticky never moves.
    EXPECT_EQ(desktop_after_layout_change(STICKY, primary_and_second(4, 3), primary_and_second(1, 1)), std::nullopt);

    // Each set shows its place within the set, and keeps its presence and
    // being active, wherever its block now stands.
    std::vector<uint64_t> shown{1, 5};
    std::vector<bool> present{true, true};
    size_t active = 1;
    // Set 1 showed 5, the second place of 4..6. Its block is now 5..7, so it shows 6.
    carry_set_desktops(shown, present, active, primary_and_second(4, 3), primary_and_second(5, 3));
    EXPECT_EQ(shown, (std::vector<uint64_t>{1, 6}));
    EXPECT_EQ(present, (std::vector<bool>{true, true}));
    EXPECT_EQ(active, 1u);
    // DUMMY1's block is now the single desktop 2, so the second place collapses onto 2.
    carry_set_desktops(shown, present, active, primary_and_second(5, 3), primary_and_second(2, 1));
    EXPECT_EQ(shown, (std::vector<uint64_t>{1, 2}));
    // Set 1 showed its first place, 2, and the first of the new 4..6 is 4.
    carry_set_desktops(shown, present, active, primary_and_second(2, 1), primary_and_second(4, 3));
    EXPECT_EQ(shown, (std::vector<uint64_t>{1, 4}));

    DesktopLayout with_hdmi_first = two_blocks();
    with_hdmi_first.monitor_sets = {{"DP-2", 4, 2}, {"HDMI-1", 6, 3}};
    shown = {3, 5, 7};  // HDMI-1 on its second, DP-2 on its second
    present = {true, true, false};
    active = 1;
    carry_set_desktops(shown, present, active, two_blocks(), with_hdmi_first);
    // The sets are renumbered by the new block order: set 1 is now DP-2 and set 2 is HDMI-1. Each
    // keeps its second place (5 in 4..5, 7 in 6..8), so the numbers read the same. Presence and
    // the active index follow their outputs.
    EXPECT_EQ(shown, (std::vector<uint64_t>{3, 5, 7}));
    EXPECT_EQ(present, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(active, 2u) << "HDMI-1's set stays the active one";

    // The primary set on a folded desktop goes back to its first, as ever; a
    // new block's set starts absent on its first desktop.
    shown = {5, 4};
    present = {true, false};
    active = 0;
    carry_set_desktops(shown, present, active, primary_and_second(4, 3), two_blocks());
    // The primary set on DUMMY1's folded 5 returns to 0. HDMI-1 and DP-2 are new to the layout, so
    // their sets start absent on 4 and 6.
    EXPECT_EQ(shown, (std::vector<uint64_t>{0, 4, 6}));
    EXPECT_EQ(present, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(active, 0u);
}

TEST(MonitorRules, PrimaryMonitorAndPresence) {
    DesktopLayout l = two_blocks();
    struct Case {
        const char* name;
        std::vector<MonitorArea> monitors;
        size_t primary;
        std::vector<bool> present;
    };
    // Expected results: a flagged primary wins; with none flagged, the first unclaimed output is
    // primary; if all are claimed, the first listed is. A block is present when its output is
    // connected and is not the primary. Entry 0 is true in every case.
    const Case cases[] = {
        {"flagged primary wins", {mon("HDMI-1", 0, 0), mon("eDP-1", 1920, 0, 1920, 1080, true)}, 1,
         {true, true, false}},
        {"unclaimed before claimed", {mon("DP-2", 0, 0), mon("eDP-1", 1920, 0), mon("HDMI-1", 3840, 0)}, 1,
         {true, true, true}},
        {"all claimed: the first is primary and its block stays folded", {mon("DP-2", 0, 0), mon("HDMI-1", 1920, 0)},
         0, {true, true, false}},
        {"a block naming the flagged primary is never present", {mon("HDMI-1", 0, 0, 1920, 1080, true)}, 0,
         {true, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fallback_monitor(c.monitors), c.primary) << c.name;
        EXPECT_EQ(set_presence(l.monitor_sets, c.monitors), c.present) << c.name;
    }
    // With no monitors, there is no fallback monitor and only the primary set counts as present.
    EXPECT_EQ(fallback_monitor({}), std::nullopt);
    EXPECT_EQ(set_presence(l.monitor_sets, {}), (std::vector<bool>{true, false, false}));

    std::vector<MonitorArea> two{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0, 1280, 1024)};
    // A connected block's set maps to its own output's rectangle. An unconnected block, set 0, or
    // an index past the blocks maps to the primary's. With no monitors, (0, 0, 1, 1) stands in.
    EXPECT_EQ(monitor_of_set(1, l.monitor_sets, two), (Rect{1920, 0, 1280, 1024}));
    EXPECT_EQ(monitor_of_set(2, l.monitor_sets, two), (Rect{0, 0, 1920, 1080})) << "DP-2 not connected";
    EXPECT_EQ(monitor_of_set(0, l.monitor_sets, two), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(monitor_of_set(9, l.monitor_sets, two), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(monitor_of_set(1, l.monitor_sets, {}), (Rect{0, 0, 1, 1}));
    // The bounding box of the two monitors is 1920 + 1280 = 3200 wide and 1080 high. With no
    // monitors it is 1 by 1.
    EXPECT_EQ(desktop_geometry(two), (std::pair<uint32_t, uint32_t>{3200, 1080}));
    EXPECT_EQ(desktop_geometry({}), (std::pair<uint32_t, uint32_t>{1, 1}));
}

TEST(MonitorRules, TargetsCountLeftToRightThenTopToBottom) {
    // Listed at (1920, 0), (0, 0), (0, 1080): ordered B, C, A.
    std::vector<MonitorArea> m{mon("A", 1920, 0), mon("B", 0, 0), mon("C", 0, 1080)};
    // Monitors are sorted by x, then by y. B and C share x 0, and B is above C.
    EXPECT_EQ(monitor_order(m), (std::vector<size_t>{1, 2, 0}));
    struct Case {
        MonitorTarget target;
        int32_t x, y;
        std::optional<size_t> want;
    };
    // at(n) indexes the sorted order, not the listing. named compares names exactly, so "c" finds
    // nothing. next and prev start from the monitor holding the point: (100, 100) is on B, so next
    // gives C and prev wraps to A.
    const Case cases[] = {
        {MonitorTarget::at(0), 0, 0, 1},
        {MonitorTarget::at(2), 0, 0, 0},
        {MonitorTarget::at(3), 0, 0, std::nullopt},
        {MonitorTarget::named("C"), 0, 0, 2},
        {MonitorTarget::named("c"), 0, 0, std::nullopt},
        {MonitorTarget::next(), 100, 100, 2},
        {MonitorTarget::next(), 2000, 10, 1},  // from the last it wraps to the first
        {MonitorTarget::prev(), 100, 100, 0},
        {MonitorTarget::next(), -50, -50, 1},  // off every monitor: from the primary, the first listed (A)
    };
    // Each case prints its target and start point if it fails.
    for (const auto& c : cases)
        EXPECT_EQ(resolve_monitor_target(m, c.target, c.x, c.y), c.want) << debug_form(c.target) << " from " << c.x << "," << c.y;

    std::vector<MonitorArea> one{mon("eDP-1", 0, 0)};
    // A single monitor has no other to step to. An index or a name still resolves to it, and an
    // empty list resolves nothing.
    EXPECT_EQ(resolve_monitor_target(one, MonitorTarget::next(), 0, 0), std::nullopt);
    EXPECT_EQ(resolve_monitor_target(one, MonitorTarget::prev(), 0, 0), std::nullopt);
    EXPECT_EQ(resolve_monitor_target(one, MonitorTarget::at(0), 0, 0), 0u);
    EXPECT_EQ(resolve_monitor_target(one, MonitorTarget::named("eDP-1"), 0, 0), 0u);
    EXPECT_EQ(resolve_monitor_target({}, MonitorTarget::at(0), 0, 0), std::nullopt);
}

TEST(MonitorRules, CarryingAFrameKeepsItsOffsetAndPullsItInside) {
    const Rect left{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
    struct Case {
        const char* name;
        Rect frame, from, to;
        std::pair<int16_t, int16_t> want;
    };
    const Case cases[] = {
        {"same offset", {100, 50, 400, 300}, left, right, {2020, 50}},
        {"pulled back inside the right and bottom edges", {1500, 900, 400, 300}, left, right, {2800, 724}},
        {"partly left of the old monitor: at the new left edge", {-40, 20, 400, 300}, left, right, {1920, 20}},
        {"wider than the new monitor: at its left edge", {10, 10, 1600, 300}, left, right, {1920, 10}},
        {"taller than the new monitor: at its top edge", {10, 10, 300, 1070}, left, right, {1930, 0}},
        {"and back", {2020, 50, 400, 300}, right, left, {100, 50}},
        {"clamped to 16 bits", {1000, 1000, 10, 10}, {0, 0, 2000, 2000}, {32000, 32000, 2000, 2000}, {32767, 32767}},
    };
    // Worked example: (1500, 900) keeps its offset as (3420, 900). Its right edge 3820 passes
    // 3200, so x becomes 3200 - 400 = 2800. Its bottom 1200 passes 1024, so y becomes 1024 - 300 =
    // 724. 1000 + 32000 = 33000 is clamped to the int16 maximum 32767.
    for (const auto& c : cases) EXPECT_EQ(carry_position(c.frame, c.from, c.to), c.want) << c.name;

    // With true, the frame enters at the monitor's left edge, 1920. With false, it enters at its
    // right edge minus the frame width, 3200 - 400 = 2800.
    EXPECT_EQ(adjacent_desktop_entry_x(right, 400, true), 1920);
    EXPECT_EQ(adjacent_desktop_entry_x(right, 400, false), 2800);
}

TEST(MonitorRules, AFrameGoesWithAMonitorThatMovedOrOntoOneLeft) {
    const std::vector<MonitorArea> before{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0)};
    const std::vector<MonitorArea> swapped{mon("eDP-1", 1920, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)};
    const std::vector<MonitorArea> resized{mon("eDP-1", 0, 0, 1280, 1024, true), mon("HDMI-1", 1920, 0)};
    const std::vector<MonitorArea> laptop{mon("eDP-1", 0, 0, 1920, 1080, true)};
    using Move = std::optional<MonitorCarry>;
    // A frame on eDP-1, which moved from x 0 to 1920, is carried from the old rectangle to the new
    // one. gone stays false because the output is still there.
    EXPECT_EQ(carried_monitor_of(Rect{100, 100, 400, 300}, before, swapped),
              (Move{{Rect{0, 0, 1920, 1080}, Rect{1920, 0, 1920, 1080}}}));
    EXPECT_EQ(carried_monitor_of(Rect{2000, 100, 400, 300}, before, swapped),
              (Move{{Rect{1920, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}}}));
    // eDP-1 kept its origin and the frame still fits inside it, so nothing moves.
    EXPECT_EQ(carried_monitor_of(Rect{100, 100, 400, 300}, before, resized), std::nullopt) << "not moved";
    // The frame's right edge 1400 and bottom 1200 pass the shrunken 1280 x 1024, so it is carried
    // within the same origin.
    EXPECT_EQ(carried_monitor_of(Rect{1000, 900, 400, 300}, before, resized),
              (Move{{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1280, 1024}}}))
        << "past the edge of a monitor that shrank";
    // eDP-1 is gone, so the frame goes onto HDMI-1, the only monitor left, with gone set.
    EXPECT_EQ(carried_monitor_of(Rect{100, 100, 400, 300}, before, {swapped.begin() + 1, swapped.end()}),
              (Move{{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}, true}}))
        << "gone: onto the one left";
    // Hanging off the outer edge, or more on the monitor that went than on
    // the one left, it was on the one that went.
    EXPECT_EQ(carried_monitor_of(Rect{3700, 100, 400, 300}, before, laptop),
              (Move{{Rect{1920, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}, true}}));
    // 120 pixels lie on eDP-1 and 280 on the departed HDMI-1, so the frame counts as on HDMI-1 and
    // is carried.
    EXPECT_EQ(carried_monitor_of(Rect{1800, 100, 400, 300}, before, laptop),
              (Move{{Rect{1920, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}, true}}));
    // 220 pixels lie on eDP-1 and 180 on HDMI-1, so it stays with eDP-1, which did not move.
    EXPECT_EQ(carried_monitor_of(Rect{1700, 100, 400, 300}, before, laptop), std::nullopt);
    EXPECT_EQ(carried_monitor_of(Rect{-900, 100, 400, 300}, before, swapped), std::nullopt) << "on no monitor";
    // The external monitor on the laptop's left goes and the laptop moves
    // into its place: what was on the external went with it, though the
    // laptop now has its rectangle; the laptop's own windows go with it.
    const std::vector<MonitorArea> docked{mon("eDP-1", 1920, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)};
    // The frame was on HDMI-1, which went, so gone is set even though eDP-1 now has that
    // rectangle.
    EXPECT_EQ(carried_monitor_of(Rect{300, 10, 600, 400}, docked, laptop),
              (Move{{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}, true}}));
    // The frame was on eDP-1, which moved from 1920 to 0, so it follows without gone.
    EXPECT_EQ(carried_monitor_of(Rect{2320, 500, 600, 400}, docked, laptop),
              (Move{{Rect{1920, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}}}));
}

// HDMI-1 mirrored eDP-1 and goes back to its right: a frame on both goes
// with the output its desktop set is shown on, else stays with the first.
TEST(MonitorRules, AFrameOnMirroredMonitorsGoesWithItsSetsOutput) {
    const DesktopLayout l = two_blocks();
    using Move = std::optional<MonitorCarry>;
    const Rect frame{380, 300, 400, 300};
    const Move to_the_right{{Rect{0, 0, 1920, 1080}, Rect{1920, 0, 1920, 1080}}};
    struct Case {
        const char* what;
        std::vector<MonitorArea> mirrored, apart;
        size_t set;
        std::string_view output;
        Move move;
    };
    const Case cases[] = {
        {"HDMI-1's set",
         {mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)},
         {mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0)},
         1,
         "HDMI-1",
         to_the_right},
        {"the primary set",
         {mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)},
         {mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0)},
         0,
         "eDP-1",
         std::nullopt},
        {"DP-2's set, DP-2 not connected",
         {mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)},
         {mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0)},
         2,
         "eDP-1",
         std::nullopt},
        // No primary: the primary set is shown on the first output no block
        // claims, the later one here.
        {"the primary set on the unclaimed output",
         {mon("HDMI-1", 0, 0), mon("eDP-1", 0, 0)},
         {mon("HDMI-1", 0, 0), mon("eDP-1", 1920, 0)},
         0,
         "eDP-1",
         to_the_right},
        {"the claimed output's set, no primary",
         {mon("HDMI-1", 0, 0), mon("eDP-1", 0, 0)},
         {mon("HDMI-1", 0, 0), mon("eDP-1", 1920, 0)},
         1,
         "HDMI-1",
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Set 0 maps to the flagged primary's output, or else to the first unclaimed one. A
        // connected block's set maps to its own output, and an unconnected one to the primary's.
        std::string_view home = output_of_set(c.set, l.monitor_sets, c.mirrored);
        EXPECT_EQ(home, c.output) << c.what;
        // The frame lies wholly on both mirrors, so the home output breaks the tie. It follows
        // HDMI-1 to the right only when HDMI-1 is home, and stays when eDP-1, which did not move,
        // is home.
        EXPECT_EQ(carried_monitor_of(frame, c.mirrored, c.apart, home), c.move) << c.what;
    }
    // With no monitors, the output is an empty string.
    EXPECT_EQ(output_of_set(3, l.monitor_sets, cases[0].mirrored), "eDP-1") << "beyond the blocks: the primary's";
    EXPECT_EQ(output_of_set(1, l.monitor_sets, {}), "");
    const std::vector<MonitorArea> apart{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0)};
    const std::vector<MonitorArea> mirrored{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)};
    // With 280 pixels on HDMI-1 against 120 on eDP-1, overlap decides and the home output is not
    // consulted.
    EXPECT_EQ(carried_monitor_of(Rect{1800, 300, 400, 300}, apart, mirrored, "eDP-1"),
              (Move{{Rect{1920, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}}}))
        << "more on the other: no tie";
    // The mirror the frame counted as its own goes; the one left shows it.
    const std::vector<MonitorArea> unflagged{mon("HDMI-1", 0, 0), mon("eDP-1", 0, 0)};
    // With no home given, the frame counted HDMI-1, the first of the equal mirrors, as its own.
    // eDP-1 keeps the same rectangle, so nothing moves.
    EXPECT_EQ(carried_monitor_of(frame, unflagged, {unflagged.begin() + 1, unflagged.end()}), std::nullopt);
}

TEST(MonitorRules, ARectangleIsOnTheSetOfEveryMonitorItOverlaps) {
    const DesktopLayout l = two_blocks();
    // DP-2's block is not present: its monitor shows the primary set.
    const std::vector<bool> present{true, true, false};
    const std::vector<MonitorArea> m{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0),
                                     mon("DP-2", 3840, 0)};
    struct Case {
        Rect r;
        size_t set;
        bool on;
        const char* what;
    } cases[] = {
        {{0, 0, 3840, 1080}, 0, true, "over two monitors: the first's set"},
        {{0, 0, 3840, 1080}, 1, true, "over two monitors: the second's set"},
        {{0, 0, 1920, 1080}, 1, false, "ends where HDMI-1 begins"},
        {{2000, 0, 100, 100}, 0, false, "on HDMI-1 alone"},
        {{2000, 0, 100, 100}, 1, true, "on HDMI-1 alone"},
        {{4000, 0, 100, 100}, 0, true, "on the monitor of a block not present"},
        {{4000, 0, 100, 100}, 2, false, "on the monitor of a block not present"},
        {{-500, -500, 100, 100}, 0, false, "on no monitor"},
    };
    // A rectangle is on a set when it overlaps, by at least one pixel, a monitor showing that set.
    // Touching edges do not count. DP-2's monitor shows set 0 while its block is absent.
    for (const Case& c : cases)
        EXPECT_EQ(rect_on_set(c.r, c.set, l.monitor_sets, m, present), c.on) << c.what << ", set " << c.set;
}

TEST(MonitorRules, AFrameHasComeOntoTheSetOfTheMonitorItMostlyCovers) {
    const DesktopLayout l = two_blocks();
    const std::vector<bool> present{true, true, false};
    const std::vector<MonitorArea> side_by_side{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0),
                                                mon("DP-2", 3840, 0)};
    // HDMI-1 mirrors eDP-1.
    const std::vector<MonitorArea> mirrored{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)};
    struct Case {
        const std::vector<MonitorArea>& monitors;
        Rect r;
        size_t home;
        size_t set;
        const char* what;
    } cases[] = {
        {side_by_side, {1800, 100, 400, 300}, 0, 1, "mostly on HDMI-1, its centre there too"},
        {side_by_side, {1700, 100, 400, 300}, 1, 0, "mostly on eDP-1"},
        {side_by_side, {1720, 100, 400, 300}, 0, 0, "half on each: the set it is on"},
        {side_by_side, {1720, 100, 400, 300}, 1, 1, "half on each: the set it is on"},
        {side_by_side, {4000, 100, 400, 300}, 1, 0, "on the monitor of a block not present"},
        {side_by_side, {-900, -900, 400, 300}, 1, 0, "on no monitor: the primary's"},
        {mirrored, {100, 100, 400, 300}, 1, 1, "on a mirror of the primary, shown on both"},
        {mirrored, {100, 100, 400, 300}, 0, 0, "on the primary, shown on its mirror too"},
    };
    // The set is the one of the monitor with the most overlap: at 1800 it has 120 against 280
    // pixels, and at 1700 it has 220 against 180. On a tie (200 each) or on mirrors, the home set
    // wins. An absent block's monitor, or no monitor, gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(set_rect_lies_on(c.r, c.home, l.monitor_sets, c.monitors, present), c.set) << c.what;
    EXPECT_EQ(set_rect_lies_on({0, 0, 10, 10}, 1, l.monitor_sets, {}, present), 0u) << "no monitors";
}

TEST(MonitorRules, OnlyOuterEdgesCarryADraggedWindow) {
    std::vector<MonitorArea> m{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0, 1920, 1080)};
    const Rect a = m[0].rect, b = m[1].rect;
    // x 1 is by eDP-1's left edge, which no monitor touches, so the window is carried the way
    // false stands for.
    EXPECT_EQ(edge_carry_direction(m, a, 1, 500), false);
    EXPECT_EQ(edge_carry_direction(m, a, 1918, 500), std::nullopt) << "the edge touches HDMI-1";
    EXPECT_EQ(edge_carry_direction(m, b, 1921, 500), std::nullopt);
    // x 3838 is by HDMI-1's outer right edge, which gives true. The shared edge at 1920 and the
    // middle at 3000 carry nothing.
    EXPECT_EQ(edge_carry_direction(m, b, 3838, 500), true);
    EXPECT_EQ(edge_carry_direction(m, b, 3000, 500), std::nullopt);
    // 1920 is on HDMI-1, but 3840 is one past its right end, so the monitors cover their x ranges
    // excluding the right end.
    EXPECT_TRUE(workspace::point_on_any_monitor(m, 1920, 0));
    EXPECT_FALSE(workspace::point_on_any_monitor(m, 3840, 0));
    EXPECT_FALSE(workspace::point_on_any_monitor({}, 0, 0));
}

TEST(MonitorSetsPlan, FirstRefreshFoldsMissingOutputsAndUnfoldsConnectedOnes) {
    DesktopLayout l = two_blocks();
    std::vector<bool> present{true, false, false};
    std::vector<uint64_t> desktops{0, 4, 6};
    normalise_set_desktops(desktops, present, l);
    SetState st{desktops, present, 0};
    std::vector<MonitorArea> now{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0)};
    // An empty "before" list stands for the first refresh, so connected block outputs unfold even
    // though nothing changed.
    SetsPlan plan = plan_monitor_sets(st, l, now, {});
    // DP-2 is not connected, so its set is listed as not present. HDMI-1's set unfolds desktops
    // lo..hi-1 (4 and 5) from the primary's rectangle onto its own.
    EXPECT_EQ(plan.not_present, (std::vector<size_t>{2}));
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_EQ(plan.changes[0].set, 1u);
    EXPECT_TRUE(plan.changes[0].unfold);
    EXPECT_EQ(plan.changes[0].lo, 4u);
    EXPECT_EQ(plan.changes[0].hi, 6u);
    EXPECT_EQ(plan.changes[0].from, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(plan.changes[0].to, (Rect{1920, 0, 1920, 1080}));
    // The plan updates the state's presence in place, while the desktops each set shows are kept.
    EXPECT_EQ(st.set_present, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(st.set_desktops, (std::vector<uint64_t>{0, 4, 6}));

    // The same monitors again, or one that only moves: nothing folds.
    std::vector<MonitorArea> moved{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 0, 1080)};
    // HDMI-1 only moved and stays connected, so presence is unchanged and the plan is empty.
    plan = plan_monitor_sets(st, l, moved, now);
    EXPECT_TRUE(plan.not_present.empty());
    EXPECT_TRUE(plan.changes.empty());
}

TEST(MonitorSetsPlan, FoldAndUnfold) {
    DesktopLayout l = two_blocks();
    l.hidden = {0};
    const std::vector<MonitorArea> both{mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0, 1280, 1024)};
    const std::vector<MonitorArea> alone{mon("eDP-1", 0, 0, 1920, 1080, true)};

    // HDMI-1 goes while its set is active: its groups go to the primary
    // monitor, the active set becomes 0, set 1 keeps its desktop.
    SetState st{{2, 5, 6}, {true, true, false}, 1};
    // HDMI-1 goes while its set is active. Set 1 folds onto the primary monitor with gone set, and
    // the active set falls to 0.
    SetsPlan plan = plan_monitor_sets(st, l, alone, both);
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_FALSE(plan.changes[0].unfold);
    EXPECT_TRUE(plan.changes[0].gone);
    EXPECT_EQ(plan.changes[0].from, (Rect{1920, 0, 1280, 1024}));
    EXPECT_EQ(plan.changes[0].to, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(st.active_set, 0u);
    // Set 1 keeps 5, so it can show it again when it unfolds.
    EXPECT_EQ(st.set_desktops, (std::vector<uint64_t>{2, 5, 6}));
    EXPECT_EQ(st.set_present, (std::vector<bool>{true, false, false}));

    // Back while the primary set shows one of its own desktops: set 1 shows
    // what it showed before folding.
    SetState back = st;
    // The primary set shows its own desktop 2, so every entry stays and only the unfold is
    // planned.
    plan = plan_monitor_sets(back, l, both, alone);
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_TRUE(plan.changes[0].unfold);
    EXPECT_EQ(plan.changes[0].from, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(plan.changes[0].to, (Rect{1920, 0, 1280, 1024}));
    EXPECT_EQ(back.set_desktops, (std::vector<uint64_t>{2, 5, 6}));

    // Back while the primary set shows a folded desktop of HDMI-1: set 1
    // takes it over, the primary set returns to its first visible desktop.
    st.set_desktops[0] = 4;
    plan = plan_monitor_sets(st, l, both, alone);
    // The primary set showed 4, which is in HDMI-1's block, so set 1 takes 4. The primary moves to
    // its first visible desktop, 1, because 0 is hidden.
    EXPECT_EQ(st.set_desktops, (std::vector<uint64_t>{1, 4, 6}));
    EXPECT_EQ(st.active_set, 0u);

    // The fold source is the primary monitor when the output was not listed
    // (a block renamed on reconfigure): the groups stand on it already.
    SetState odd{{0, 4, 6}, {true, true, false}, 0};
    // Set 1 is marked present although HDMI-1 was never listed. It folds from the primary's own
    // rectangle, and since that output was not seen to leave, gone is false.
    plan = plan_monitor_sets(odd, l, alone, alone);
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_EQ(plan.changes[0].from, (Rect{0, 0, 1920, 1080}));
    EXPECT_FALSE(plan.changes[0].gone);

    // A fold lands its groups on the work area where their output went, also
    // where the primary moves into its place; not where the output stays and
    // is made the primary.
    const struct {
        const char* what;
        std::vector<MonitorArea> before, now;
        Rect from;
        bool gone;
    } folds[] = {
        {"the primary moves into its place",
         {mon("eDP-1", 1920, 0, 1920, 1080, true), mon("HDMI-1", 0, 0)},
         {mon("eDP-1", 0, 0, 1920, 1080, true)},
         {0, 0, 1920, 1080},
         true},
        {"made the primary",
         {mon("eDP-1", 0, 0, 1920, 1080, true), mon("HDMI-1", 1920, 0)},
         {mon("eDP-1", 0, 0), mon("HDMI-1", 1920, 0, 1920, 1080, true)},
         {1920, 0, 1920, 1080},
         false},
    };
    // Case 1: eDP-1 moves into HDMI-1's place (0, 0), so the groups land there and gone is set.
    // Case 2: HDMI-1 becomes primary, so its block can no longer be present. Its groups already
    // stand on it, and gone is false.
    for (const auto& f : folds) {
        // Each case starts from the same state, with set 1 present and set 0 active.
        SetState folding{{0, 4, 6}, {true, true, false}, 0};
        plan = plan_monitor_sets(folding, l, f.now, f.before);
        ASSERT_EQ(plan.changes.size(), 1u) << f.what;
        EXPECT_EQ(plan.changes[0].from, f.from) << f.what;
        EXPECT_EQ(plan.changes[0].to, f.from) << f.what;
        EXPECT_EQ(plan.changes[0].gone, f.gone) << f.what;
    }

    // With no monitors at all the primary stands in as (0, 0, 1, 1).
    SetState gone{{0, 4, 6}, {true, true, false}, 1};
    plan = plan_monitor_sets(gone, l, {}, both);
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_EQ(plan.changes[0].to, (Rect{0, 0, 1, 1}));
    EXPECT_EQ(gone.active_set, 0u);
}
