#include "wm/model/adoption.h"

#include <gtest/gtest.h>

#include "wm/model/desktops.h"

using namespace halvane::wm;

TEST(Adoption, WhichWindowsQualify) {
    const uint32_t iconic[] = {3, 0};
    const uint32_t withdrawn[] = {0, 0};
    const uint32_t normal[] = {1, 0};
    EXPECT_TRUE(adoptable(2, false, 0, {}));          // viewable
    EXPECT_TRUE(adoptable(1, false, 0, {}));          // unviewable
    EXPECT_TRUE(adoptable(0, false, 32, iconic));     // iconified by the previous image
    EXPECT_FALSE(adoptable(0, false, 32, withdrawn));
    EXPECT_FALSE(adoptable(0, false, 32, normal));    // withdrawn by its program while no manager ran
    EXPECT_TRUE(adoptable(0, true, 32, normal));      // the save-set's map, redirected here
    EXPECT_FALSE(adoptable(0, true, 32, withdrawn));  // withdrawn under the manager before: mapped anew
    EXPECT_FALSE(adoptable(0, true, 0, {}));          // a new window: managed at its map request
    EXPECT_TRUE(adoptable(2, false, 32, normal));
    EXPECT_FALSE(adoptable(0, false, 0, {}));         // no WM_STATE
    EXPECT_FALSE(adoptable(0, false, 8, iconic));     // wrong format
}

// What the manager before meant: a window it left Iconic for being on a
// desktop not shown, or shaded, was not minimized.
TEST(Adoption, MinimizedAsTheManagerBeforeMeantIt) {
    const std::vector<uint32_t> iconic{3, 0}, normal{1, 0}, none;
    const struct {
        const char* name;
        const std::vector<uint32_t>& wm_state;
        LeftStates left;
        bool minimized;
    } rows[] = {
        {"Iconic and hidden", iconic, {.hidden = true}, true},
        {"Iconic alone, as a manager without EWMH leaves it", iconic, {}, true},
        {"hidden alone", normal, {.hidden = true}, true},
        {"hidden, no WM_STATE", none, {.hidden = true}, true},
        {"Iconic on a desktop not shown", iconic, {.on_desktop_not_shown = true}, false},
        {"Iconic and shaded", iconic, {.shaded = true}, false},
        {"Iconic, hidden, shaded and away", iconic, {true, true, true}, true},
        {"shown", normal, {}, false},
        {"away and shown", normal, {.on_desktop_not_shown = true}, false},
    };
    for (const auto& r : rows) EXPECT_EQ(left_minimized(r.wm_state, r.left), r.minimized) << r.name;

    const struct {
        const char* name;
        uint32_t desktop;
        bool sticky;
        std::optional<uint32_t> shown_before;
        bool shown_now, away;
    } desktops[] = {
        {"another desktop than the one named current", 1, false, 0, true, true},
        {"the one named current", 0, false, 0, true, false},
        {"named current past this layout's count", 0, false, 9, true, true},
        {"on every desktop", STICKY, false, 0, false, false},
        {"listed sticky", 1, true, 0, false, false},
        {"this one's own hand-over, shown", 5, false, std::nullopt, true, false},
        {"this one's own hand-over, not shown", 5, false, std::nullopt, false, true},
    };
    for (const auto& d : desktops)
        EXPECT_EQ(left_on_desktop_not_shown(d.desktop, d.sticky, d.shown_before, d.shown_now), d.away) << d.name;
}

TEST(Adoption, TheDesktopShownBefore) {
    const uint32_t third[] = {2}, past_the_end[] = {4}, none[] = {0xFFFFFFFF};
    EXPECT_EQ(restored_current_desktop(third, 4), 2u);
    EXPECT_FALSE(restored_current_desktop(past_the_end, 4));  // a manager before with more desktops
    EXPECT_FALSE(restored_current_desktop(none, 4));
    EXPECT_FALSE(restored_current_desktop({}, 4));            // no manager before
}

// Another manager numbered its desktops for the whole screen: its windows
// stay on the monitor they are on, on that monitor's set's desktops.
TEST(Adoption, WhereAnotherManagersWindowGoes) {
    const std::vector<uint64_t> second{2, 3}, primary{0, 1, 2, 3}, single{4};
    const struct {
        const char* name;
        uint32_t desktop;
        bool shown;
        const std::vector<uint64_t>& own;
        uint64_t shown_there;
        uint32_t want;
    } rows[] = {
        {"shown: the desktop its monitor shows", 0, true, second, 2, 2},
        {"shown, its number another set's", 3, true, primary, 1, 1},
        {"not shown: at its number's place", 1, false, second, 2, 3},
        {"not shown, its place the one shown: the next", 0, false, second, 2, 3},
        {"not shown, the next wraps", 1, false, second, 3, 2},
        {"not shown, past the set: the last", 7, false, second, 2, 3},
        {"not shown, one set for the screen: its own number", 2, false, primary, 0, 2},
        {"not shown, a set of one desktop: shown", 1, false, single, 4, 4},
        {"on every desktop", STICKY, false, second, 2, STICKY},
    };
    for (const auto& r : rows)
        EXPECT_EQ(desktop_left_by_another(r.desktop, r.shown, r.own, r.shown_there), r.want) << r.name;
}

namespace {
// A layout as the record carries it: the count and the monitor sets only.
halvane::config::DesktopLayout layout(uint64_t count, std::vector<halvane::config::MonitorSet> sets = {}) {
    halvane::config::DesktopLayout l;
    l.names.clear();
    l.count = count;
    l.monitor_sets = std::move(sets);
    return l;
}
}  // namespace

TEST(Adoption, TheHandoverReadsBackAsWritten) {
    using namespace std::string_literals;
    const struct {
        Handover h;
        std::string text;
    } rows[] = {
        {{0x400001, {1, 3, 5}, 1}, "by=4194305\0set-desktops=1 3 5\0active-set=1\0"s},
        {{7, {}, std::nullopt}, "by=7\0set-desktops=\0"s},
        {{7, {0, 4}, 1, layout(7, {{"DUMMY1", 4, 3}})},
         "by=7\0set-desktops=0 4\0active-set=1\0desktop-count=7\0monitor-set=4 3 DUMMY1\0"s},
        // Each set a field of its own: an output name may hold spaces and '='.
        {{7, {2, 6, 8}, 2, layout(10, {{"Dell U2415 = left", 4, 3}, {"HDMI-1", 7, 3}})},
         "by=7\0set-desktops=2 6 8\0active-set=2\0desktop-count=10\0monitor-set=4 3 Dell U2415 = left\0"
         "monitor-set=7 3 HDMI-1\0"s},
        {{7, {1}, 0, layout(6)}, "by=7\0set-desktops=1\0active-set=0\0desktop-count=6\0"s},
        // The record of a start: no desktops, the digest of what it published.
        {{7, {}, std::nullopt, std::nullopt, 42}, "by=7\0set-desktops=\0supported=42\0"s},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(format_handover(r.h), r.text);
        EXPECT_EQ(parse_handover(r.text), r.h) << r.text;
    }
}

// The record is of the manager the screen is taken from while the root names
// its check window and holds what it published; a manager since may have
// been given the same window id, but published its own list.
TEST(Adoption, TheRecordIsOfTheLastManagerOnly) {
    const std::vector<uint32_t> ours{301, 302, 303}, theirs{301, 302, 304}, none;
    const Handover ended{5, {}, std::nullopt, std::nullopt, list_digest(ours)};
    const Handover older{5, {0}, 0, std::nullopt, std::nullopt};
    EXPECT_TRUE(left_by_this(ended, 5, ours));
    EXPECT_FALSE(left_by_this(ended, 5, theirs));
    EXPECT_FALSE(left_by_this(ended, 5, none));
    EXPECT_FALSE(left_by_this(ended, 6, ours));
    EXPECT_FALSE(left_by_this(ended, std::nullopt, ours));
    EXPECT_TRUE(left_by_this(older, 5, theirs)) << "an older image wrote no digest";
    EXPECT_FALSE(left_by_this(Handover{}, 0, none));
    EXPECT_NE(list_digest(ours), list_digest(std::vector<uint32_t>{301, 302}));
}

TEST(Adoption, AHandoverFieldNotKnownOrNotReadIsPassedOver) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        Handover want;
    } rows[] = {
        {"by=9\0later-field=a b c\0set-desktops=0 2\0"s, {9, {0, 2}, std::nullopt}},
        {"set-desktops=0 x\0by=9\0"s, {9, {}, std::nullopt}},
        {"set-desktops=0  2\0"s, {0, {}, std::nullopt}},
        {"by=-1\0active-set=\0"s, {0, {}, std::nullopt}},
        {"by=99999999999\0"s, {0, {}, std::nullopt}},
        {"no equals sign\0active-set=2"s, {0, {}, 2}},  // the last field unended
        {""s, {}},
        // Sets without a count are no layout; a set not read is passed over.
        {"monitor-set=4 3 DUMMY1\0"s, {}},
        {"monitor-set=4 3\0monitor-set=x 3 A\0monitor-set=4 3 \0desktop-count=7\0monitor-set=4  3 C\0"
         "monitor-set=4 3 B\0"s,
         {0, {}, std::nullopt, layout(7, {{"B", 4, 3}})}},
        {"desktop-count=seven\0monitor-set=4 3 DUMMY1\0"s, {}},
    };
    for (const auto& r : rows) EXPECT_EQ(parse_handover(r.text), r.want) << r.text;
}

TEST(Adoption, EachSetShowsAgainWhatItShowed) {
    // Desktops 0-1 the primary set's, 2-3 set 1's, 4-5 set 2's (its output
    // gone, folded into the primary set).
    const auto now = layout(6, {{"DUMMY1", 2, 2}, {"DUMMY2", 4, 2}});
    const std::vector<bool> present{true, true, false};
    const struct {
        const char* name;
        Handover h;
        std::vector<uint64_t> want;
        size_t want_active;
    } rows[] = {
        {"every set", {1, {1, 3, 5}, 1}, {1, 3, 5}, 1},
        {"the primary active", {1, {1, 3}, 0}, {1, 3, 4}, 0},
        {"desktops now of another set", {1, {2, 1}, 1}, {0, 2, 4}, 1},
        {"past the last desktop", {1, {9, 3}, 1}, {0, 3, 4}, 1},
        {"the active set absent", {1, {1, 3, 5}, 2}, {1, 3, 5}, 0},
        {"the primary on a folded desktop", {1, {4, 3, 5}, 0}, {4, 3, 5}, 0},
        {"an absent set on another's desktop", {1, {1, 3, 1}, 0}, {1, 3, 4}, 0},
        {"no active set", {1, {1}, std::nullopt}, {1, 2, 4}, 0},
        {"a set no longer configured", {1, {1, 3, 4, 0}, 3}, {1, 3, 4}, 0},
    };
    for (const auto& r : rows) {
        std::vector<uint64_t> set_desktops{0, 2, 4};
        size_t active = 0;
        restore_shown_desktops(r.h, now, present, set_desktops, active);
        EXPECT_EQ(set_desktops, r.want) << r.name;
        EXPECT_EQ(active, r.want_active) << r.name;
    }
}

// The counts edited before a restart: each set shows the place within it
// that it showed, as at a reload. Both outputs present.
TEST(Adoption, EachSetShowsAgainItsPlaceInANewLayout) {
    auto four_three = [] { return layout(7, {{"DUMMY1", 4, 3}}); };
    const struct {
        const char* name;
        Handover h;
        halvane::config::DesktopLayout now;
        std::vector<uint64_t> want;
        size_t want_active;
    } rows[] = {
        {"the primary grows 4 -> 5", {1, {3, 5}, 1, four_three()}, layout(8, {{"DUMMY1", 5, 3}}), {3, 6}, 1},
        {"both shrink 4+3 -> 2+1", {1, {3, 5}, 1, four_three()}, layout(3, {{"DUMMY1", 2, 1}}), {1, 2}, 1},
        {"the same layout", {1, {3, 5}, 1, four_three()}, four_three(), {3, 5}, 1},
        {"the block dropped", {1, {3, 5}, 1, four_three()}, layout(4), {3}, 0},
        {"no layout written", {1, {3, 5}, 1}, layout(8, {{"DUMMY1", 5, 3}}), {3, 5}, 1},
    };
    for (const auto& r : rows) {
        const std::vector<bool> present(r.now.monitor_sets.size() + 1, true);
        std::vector<uint64_t> set_desktops{0};
        for (const auto& b : r.now.monitor_sets) set_desktops.push_back(b.first);
        size_t active = 0;
        restore_shown_desktops(r.h, r.now, present, set_desktops, active);
        EXPECT_EQ(set_desktops, r.want) << r.name;
        EXPECT_EQ(active, r.want_active) << r.name;
    }
}

TEST(Adoption, SavedTabs) {
    const uint32_t one[] = {7};
    const uint32_t two[] = {7, 3};
    const uint32_t shown[] = {7, 3, 1}, hidden[] = {7, 3, 0};
    EXPECT_EQ(parse_saved_tab(one, 100), (SavedTab{7, 0, 100}));
    EXPECT_EQ(parse_saved_tab(two, 100), (SavedTab{7, 3, 100}));
    EXPECT_EQ(parse_saved_tab(shown, 100), (SavedTab{7, 3, 100, true}));
    EXPECT_EQ(parse_saved_tab(hidden, 100), (SavedTab{7, 3, 100, false}));
    EXPECT_FALSE(parse_saved_tab({}, 100));
}

TEST(Adoption, GroupsRebuiltInSavedOrder) {
    // Tree order: windows 1..5; group 9 saved with tabs 2, 0, 1; group 4 alone.
    const SavedTab tabs[] = {{9, 2, 1}, {4, 0, 2}, {9, 0, 3}, {9, 1, 4}, {9, 1, 5}};
    auto groups = saved_groups(tabs);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<SavedTab>{{9, 0, 3}, {9, 1, 4}, {9, 1, 5}, {9, 2, 1}}));
    EXPECT_EQ(groups[1], (std::vector<SavedTab>{{4, 0, 2}}));

    // After merging into window 3's group the members are in merge order;
    // they go back to the saved order, a stranger keeps its place at the end.
    const uint32_t members[] = {3, 42, 4, 5, 1};
    EXPECT_EQ(reorder_members(members, groups[0]), (std::vector<uint32_t>{3, 4, 5, 1, 42}));
}
