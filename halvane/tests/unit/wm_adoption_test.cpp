#include "wm/model/adoption.h"

#include <gtest/gtest.h>

using namespace halvane::wm;

TEST(Adoption, WhichWindowsQualify) {
    const uint32_t iconic[] = {3, 0};
    const uint32_t withdrawn[] = {0, 0};
    const uint32_t normal[] = {1, 0};
    EXPECT_TRUE(adoptable(2, 0, {}));          // viewable
    EXPECT_TRUE(adoptable(1, 0, {}));          // unviewable
    EXPECT_TRUE(adoptable(0, 32, iconic));     // iconified by the previous image
    EXPECT_FALSE(adoptable(0, 32, withdrawn));
    EXPECT_FALSE(adoptable(0, 32, normal));    // withdrawn by its program while no manager ran
    EXPECT_TRUE(adoptable(2, 32, normal));
    EXPECT_FALSE(adoptable(0, 0, {}));         // no WM_STATE
    EXPECT_FALSE(adoptable(0, 8, iconic));     // wrong format
}

TEST(Adoption, TheDesktopShownBefore) {
    const uint32_t third[] = {2}, past_the_end[] = {4}, none[] = {0xFFFFFFFF};
    EXPECT_EQ(restored_current_desktop(third, 4), 2u);
    EXPECT_FALSE(restored_current_desktop(past_the_end, 4));  // a manager before with more desktops
    EXPECT_FALSE(restored_current_desktop(none, 4));
    EXPECT_FALSE(restored_current_desktop({}, 4));            // no manager before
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
