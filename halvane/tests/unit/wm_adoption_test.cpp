#include "wm/model/adoption.h"

#include <gtest/gtest.h>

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

TEST(Adoption, TheDesktopShownBefore) {
    const uint32_t third[] = {2}, past_the_end[] = {4}, none[] = {0xFFFFFFFF};
    EXPECT_EQ(restored_current_desktop(third, 4), 2u);
    EXPECT_FALSE(restored_current_desktop(past_the_end, 4));  // a manager before with more desktops
    EXPECT_FALSE(restored_current_desktop(none, 4));
    EXPECT_FALSE(restored_current_desktop({}, 4));            // no manager before
}

TEST(Adoption, TheHandoverReadsBackAsWritten) {
    const Handover h{0x400001, {1, 3, 5}, 1};
    EXPECT_EQ(parse_handover(format_handover(h)), h);
    EXPECT_EQ(format_handover(h), std::string("by=4194305\0set-desktops=1 3 5\0active-set=1\0", 43));
    EXPECT_EQ(parse_handover(format_handover(Handover{7, {}, std::nullopt})), (Handover{7, {}, std::nullopt}));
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
    };
    for (const auto& r : rows) EXPECT_EQ(parse_handover(r.text), r.want) << r.text;
}

TEST(Adoption, EachSetShowsAgainWhatItShowed) {
    // Desktops 0-1 the primary set's, 2-3 set 1's, 4-5 set 2's (its output gone).
    auto set_of = [](uint64_t d) -> size_t { return d == 2 || d == 3 ? 1 : 0; };
    const struct {
        const char* name;
        Handover h;
        std::vector<uint64_t> want;
        size_t want_active;
    } rows[] = {
        {"every set", {1, {1, 3, 5}, 1}, {1, 3, 4}, 1},
        {"the primary active", {1, {1, 3}, 0}, {1, 3, 4}, 0},
        {"desktops now of another set", {1, {2, 1}, 1}, {0, 2, 4}, 1},
        {"past the last desktop", {1, {9, 3}, 1}, {0, 3, 4}, 1},
        {"the active set absent", {1, {1, 3, 5}, 2}, {1, 3, 4}, 0},
        {"no active set", {1, {1}, std::nullopt}, {1, 2, 4}, 0},
        {"a set no longer configured", {1, {1, 3, 4, 0}, 3}, {1, 3, 4}, 0},
    };
    for (const auto& r : rows) {
        std::vector<uint64_t> set_desktops{0, 2, 4};
        size_t active = 0;
        restore_shown_desktops(r.h, 6, set_of, set_desktops, active);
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
