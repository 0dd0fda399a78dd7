#include "wm/model/stacking.h"

#include <gtest/gtest.h>

using namespace halvane::wm;

TEST(Stacking, SettingALayerClearsTheOtherAndReportsAChange) {
    struct Case {
        const char* name;
        LayerFlags before;
        Layer layer;
        bool on;
        LayerFlags after;
        bool changed;
    };
    const Case cases[] = {
        {"above on a plain group", {}, Layer::Above, true, {true, false}, true},
        {"above on a keep-below group", {false, true}, Layer::Above, true, {true, false}, true},
        {"below on a keep-above group", {true, false}, Layer::Below, true, {false, true}, true},
        // Turning one off leaves the other alone.
        {"above off", {true, false}, Layer::Above, false, {false, false}, true},
        {"above off keeps below", {false, true}, Layer::Above, false, {false, true}, false},
        {"above again", {true, false}, Layer::Above, true, {true, false}, false},
        {"below off when off", {}, Layer::Below, false, {}, false},
    };
    for (const auto& c : cases) {
        LayerFlags f = c.before;
        EXPECT_EQ(set_layer(f, c.layer, c.on), c.changed) << c.name;
        EXPECT_EQ(f, c.after) << c.name;
    }
}

TEST(Stacking, RestackPushesKeepBelowDownThenLiftsKeepAbove) {
    const LayeredFrame frames[] = {
        {0x10, {true, false}}, {0x20, {false, false}}, {0x30, {false, true}}, {0x40, {true, false}}, {0x50, {false, true}},
    };
    EXPECT_EQ(restack_plan(frames), (std::vector<Restack>{
                                        {0x30, StackMode::Below},
                                        {0x50, StackMode::Below},
                                        {0x10, StackMode::Above},
                                        {0x40, StackMode::Above},
                                    }));
    const LayeredFrame plain[] = {{0x10, {}}, {0x20, {}}};
    EXPECT_TRUE(restack_plan(plain).empty());
}

TEST(Stacking, FramesAreHiddenFromTheBottomUpThenShownFromTheTopDown) {
    // Stack bottom to top: 1 2 3 4 5 6; 9 is no child the server listed.
    const uint32_t stack[] = {1, 2, 3, 4, 5, 6};
    const FrameShown frames[] = {{9, true}, {6, false}, {1, true}, {4, false}, {3, true},
                                 {2, false}, {5, true}, {8, false}};
    EXPECT_EQ(visibility_order(frames, stack), (std::vector<FrameShown>{
                                                   {2, false}, {4, false}, {6, false}, {8, false},
                                                   {5, true}, {3, true}, {1, true}, {9, true}}));
    // Without a stacking order the given order stands, hides first.
    EXPECT_EQ(visibility_order(frames, {}), (std::vector<FrameShown>{
                                                {6, false}, {4, false}, {2, false}, {8, false},
                                                {9, true}, {1, true}, {3, true}, {5, true}}));
}
