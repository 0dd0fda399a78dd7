/*
 * Checks the stacking model: the keep-above and keep-below flags, and the restack plan that sends
 * kept-below and desktop frames down and lifts kept-above frames, pager strips and fullscreen
 * frames with their dialogs. It also covers the order frames are hidden and shown in, and
 * StackingOrder, a bottom-to-top copy of the frame order that restacks are applied to. The last
 * test replays a plan on one such order and the moves settle_moves derives from it on another, and
 * requires both to end alike. Frame ids are plain numbers, and the transient lookups are lambdas
 * returning each frame's dialogs.
 */
#include "wm/model/stacking.h"

#include <map>

#include <gtest/gtest.h>

using namespace halvane::wm;
using halvane::Rect;

TEST(Stacking, SettingALayerClearsTheOtherAndReportsAChange) {
    struct Case {
        const char* name;
        LayerFlags before;
        Layer layer;
        bool on;
        LayerFlags after;
        bool changed;
    };
    // LayerFlags reads as above, then below. Turning a layer on clears the other, turning it off
    // touches only itself, and the result reports whether either flag changed.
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
    // Each Below sends a frame to the bottom and each Above sends one to the top. Keep-below
    // frames go first in list order, so 0x50 ends lowest; keep-above ones follow, with 0x40 ending
    // highest. Plain frames get no entry.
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
    // Hides come first, walked from the stack's bottom up as 2, 4, 6; shows follow from the top
    // down as 5, 3, 1. Frames the stack lacks, 8 and 9, follow the others of their kind.
    EXPECT_EQ(visibility_order(frames, stack), (std::vector<FrameShown>{
                                                   {2, false}, {4, false}, {6, false}, {8, false},
                                                   {5, true}, {3, true}, {1, true}, {9, true}}));
    // Without a stacking order the given order stands, hides first.
    EXPECT_EQ(visibility_order(frames, {}), (std::vector<FrameShown>{
                                                {6, false}, {4, false}, {2, false}, {8, false},
                                                {9, true}, {1, true}, {3, true}, {5, true}}));
}

TEST(Stacking, DesktopFramesGoUnderKeepBelowAndKeepAboveLiftsItsDialogs) {
    // 0x10 keeps above and has a dialog 0x11, which has one of its own 0x12.
    auto transients = [](uint32_t f) -> std::vector<uint32_t> {
        if (f == 0x10) return {0x11};
        if (f == 0x11) return {0x12};
        return {};
    };
    // The third field marks a desktop frame. It is sent Below after the keep-below frames, so it
    // ends beneath them whatever its above flag.
    const LayeredFrame frames[] = {
        {0x10, {true, false}},
        {0x20, {false, true}},
        {0x30, {false, false}, true},
        {0x40, {true, false}, true},  // a desktop window kept above is a desktop window
    };
    // The dialogs of 0x10 follow it depth first, each sent Above after it, so 0x12 ends on top.
    EXPECT_EQ(restack_plan(frames, transients), (std::vector<Restack>{
                                                    {0x20, StackMode::Below},
                                                    {0x30, StackMode::Below},
                                                    {0x40, StackMode::Below},
                                                    {0x10, StackMode::Above},
                                                    {0x11, StackMode::Above},
                                                    {0x12, StackMode::Above},
                                                }));
}

TEST(Stacking, AFrameComesWithItsTransientsEachOnceDepthFirst) {
    struct Case {
        const char* name;
        std::map<uint32_t, std::vector<uint32_t>> dialogs;
        std::vector<uint32_t> want;
    };
    const Case cases[] = {
        {"no dialogs", {}, {1}},
        {"a chain", {{1, {2}}, {2, {3}}}, {1, 2, 3}},
        {"a dialog's own dialog before its sibling", {{1, {2, 4}}, {2, {3}}}, {1, 2, 3, 4}},
        {"a loop ends where it began", {{1, {2}}, {2, {1}}}, {1, 2}},
        {"two windows of one group name the same dialog", {{1, {2, 2}}}, {1, 2}},
    };
    for (const auto& c : cases) {
        auto transients = [&](uint32_t f) {
            auto it = c.dialogs.find(f);
            return it == c.dialogs.end() ? std::vector<uint32_t>{} : it->second;
        };
        // The frame comes first, then each dialog followed by its own dialogs. A frame already
        // listed is skipped, which ends loops and repeats.
        EXPECT_EQ(with_transients(1, transients), c.want) << c.name;
    }
}

TEST(Stacking, TheOrderFollowsEveryRestack) {
    StackingOrder order;
    for (uint32_t f : {1u, 2u, 3u}) order.add(f);
    EXPECT_EQ(order.bottom_to_top(), (std::vector<uint32_t>{1, 2, 3}));
    // Above moves a frame to the top and Below moves it to the bottom; an id the order does not
    // hold, such as 9, changes nothing.
    order.apply(1, StackMode::Above);
    EXPECT_EQ(order.bottom_to_top(), (std::vector<uint32_t>{2, 3, 1}));
    order.apply(3, StackMode::Below);
    EXPECT_EQ(order.bottom_to_top(), (std::vector<uint32_t>{3, 2, 1}));
    order.apply(9, StackMode::Above);  // not a frame of ours
    order.remove(2);
    order.add(4);
    EXPECT_EQ(order.bottom_to_top(), (std::vector<uint32_t>{3, 1, 4}));
    // A new frame under the frames kept above; on top when its sibling is gone.
    order.add(5);
    // put_below places 5 directly under 1; with no frame 9 held, 3 goes to the top instead.
    order.put_below(5, 1);
    EXPECT_EQ(order.bottom_to_top(), (std::vector<uint32_t>{3, 5, 1, 4}));
    order.put_below(3, 9);
    EXPECT_EQ(order.bottom_to_top(), (std::vector<uint32_t>{5, 1, 4, 3}));
}

TEST(Stacking, AFullscreenWindowOverThePanelsLeavesThatLayerOnlyForTheFocusOnItsMonitor) {
    const Rect left{0, 0, 1920, 1080}, right{1920, 0, 1920, 1080};
    struct Case {
        const char* name;
        bool holds_focus;
        std::optional<Rect> focus_monitor;
        bool over;
    };
    const Case cases[] = {
        {"it has the focus", true, right, true},
        {"nothing has the focus", false, std::nullopt, true},
        {"the focus is on the other monitor", false, left, true},
        {"another window of its monitor has the focus", false, right, false},
    };
    // The arguments are whether the fullscreen window holds the focus, its monitor, and the
    // focused window's monitor. Only focus on another window of the same monitor takes it out of
    // the layer.
    for (const auto& c : cases) EXPECT_EQ(in_fullscreen_layer(c.holds_focus, right, c.focus_monitor), c.over) << c.name;
}

TEST(Stacking, TheFullscreenLayerGoesOverTheWindowsKeptAboveWithItsDialogs) {
    // 0x30 and 0x40 are fullscreen, 0x40 stacked under 0x30, with a dialog
    // 0x31 of 0x30; 0x10 is a panel, 0x20 kept below.
    auto transients = [](uint32_t f) -> std::vector<uint32_t> {
        if (f == 0x30) return {0x31};
        return {};
    };
    // 0x60 is a pager strip.
    const LayeredFrame frames[] = {{0x10, {true, false}}, {0x20, {false, true}}};
    const uint32_t strips[] = {0x60};
    StackingOrder order;
    for (uint32_t f : {0x20, 0x40, 0x10, 0x30, 0x31}) order.add(f);
    // in_stacking_order returns the given frames bottom to top as the order holds them, and 0x40
    // was added first.
    const std::vector<uint32_t> over = order.in_stacking_order({0x30, 0x40});
    EXPECT_EQ(over, (std::vector<uint32_t>{0x40, 0x30})) << "the one on top stays on top";
    // Kept-below frames go down first. Then the kept-above frames, the pager strips and the
    // fullscreen frames are lifted in that order, 0x31 right after 0x30, so the fullscreen layer
    // ends highest.
    EXPECT_EQ(restack_plan(frames, transients, strips, over), (std::vector<Restack>{
                                                          {0x20, StackMode::Below},
                                                          {0x10, StackMode::Above},
                                                          {0x60, StackMode::Above},
                                                          {0x40, StackMode::Above},
                                                          {0x30, StackMode::Above},
                                                          {0x31, StackMode::Above},
                                                      }));
}

// A restack sends only what is out of its place, and ends where the whole
// plan would: frames already in order are neither passed over one another
// nor exposed.
TEST(Stacking, ARestackMovesOnlyWhatIsOutOfItsPlace) {
    constexpr uint32_t D = 0xd, K = 0xb, P = 0xa, S = 0x5, F1 = 0xf1, F2 = 0xf2;
    using M = StackMode;
    struct Case {
        const char* name;
        std::vector<uint32_t> order;
        std::vector<Restack> plan;
        std::vector<Move> moves;
    };
    // A Move is a frame, a mode and an optional sibling: with a sibling the frame goes directly
    // below or above it, and without one to the very bottom or top. In the raise case a single
    // move, 1 under P, gives the plan's result 2, 1, P, F1, F2 without passing the lifted frames
    // over 1 again. When 2 arrives on top, the lifted layer is rebuilt from F2 down instead of
    // lowering 2.
    const Case cases[] = {
        {"the layers in place", {1, 2, P, F1, F2}, {{P, M::Above}, {F1, M::Above}, {F2, M::Above}}, {}},
        {"a raise under two fullscreen windows",
         {1, 2, P, F1, F2},
         {{1, M::Above}, {P, M::Above}, {F1, M::Above}, {F2, M::Above}},
         {{1, M::Below, P}}},
        {"a new top frame over the layers", {1, P, F1, F2, 2}, {{P, M::Above}, {F1, M::Above}, {F2, M::Above}},
         {{F2, M::Above, {}}, {F1, M::Below, F2}, {P, M::Below, F1}}},
        {"a slit laid out over them", {1, P, F1, S}, {{P, M::Above}, {F1, M::Above}},
         {{F1, M::Above, {}}, {P, M::Below, F1}}},
        {"the order of the lifted ones changes", {1, F1, F2}, {{F2, M::Above}, {F1, M::Above}}, {{F1, M::Above, {}}}},
        // Another client's widget may have gone under them.
        {"the bottom in place", {D, K, 1, 2}, {{K, M::Below}, {D, M::Below}}, {{D, M::Below, {}}, {K, M::Above, D}}},
        {"a lowered frame goes over the ones kept below", {D, K, 1, 2}, {{2, M::Below}, {K, M::Below}, {D, M::Below}},
         {{D, M::Below, {}}, {K, M::Above, D}, {2, M::Above, K}}},
        {"a keep-below frame raised goes down again", {D, 1, K}, {{K, M::Above}, {K, M::Below}, {D, M::Below}},
         {{D, M::Below, {}}, {K, M::Above, D}}},
        {"a frame not stacked", {1, 2}, {{9, M::Above}}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<Move> moves = settle_moves(c.order, c.plan);
        EXPECT_EQ(moves, c.moves) << c.name;
        StackingOrder planned, moved;
        for (uint32_t f : c.order) {
            planned.add(f);
            moved.add(f);
        }
        // Replaying the whole plan on one copy and the moves on the other must end in the same
        // order, which checks each case's moves against its plan.
        for (const Restack& r : c.plan) planned.apply(r.frame, r.mode);
        for (const Move& m : moves) moved.apply(m);
        EXPECT_EQ(moved.bottom_to_top(), planned.bottom_to_top()) << c.name;
    }
}
