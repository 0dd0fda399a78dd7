#include "wm/model/state_request.h"

#include <gtest/gtest.h>

using namespace halvane::wm;

TEST(StateRequest, ActionWordsAndAnythingElseToggles) {
    EXPECT_EQ(state_action(0), StateAction::Remove);
    EXPECT_EQ(state_action(1), StateAction::Add);
    EXPECT_EQ(state_action(2), StateAction::Toggle);
    EXPECT_EQ(state_action(7), StateAction::Toggle);
    EXPECT_EQ(state_action(0xFFFFFFFF), StateAction::Toggle);
}

TEST(StateRequest, FlagSettersAreAlwaysCalledTogglersOnlyOnAChange) {
    struct Case {
        StateKind kind;
        StateAction action;
        bool current;
        std::optional<bool> want;
    };
    using K = StateKind;
    using A = StateAction;
    const Case cases[] = {
        // Flag setters: the value follows the action, also when it is current.
        {K::Above, A::Add, true, true},
        {K::Above, A::Remove, false, false},
        {K::Below, A::Toggle, true, false},
        {K::SkipTaskbar, A::Toggle, false, true},
        {K::SkipPager, A::Add, false, true},
        {K::DemandsAttention, A::Remove, true, false},
        // Togglers: add on a set state and remove on a clear one do nothing;
        // toggle always changes.
        {K::Fullscreen, A::Add, true, std::nullopt},
        {K::Fullscreen, A::Toggle, true, false},
        {K::Maximized, A::Add, false, true},
        {K::Maximized, A::Remove, false, std::nullopt},
        {K::Sticky, A::Remove, true, false},
        {K::Shaded, A::Toggle, false, true},
        {K::Shaded, A::Add, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state_target(c.kind, c.action, c.current), c.want)
            << int(c.kind) << " action " << int(c.action) << " current " << c.current;
}

TEST(StateRequest, FixedOrderPutsAboveBeforeBelow) {
    // Above before below is what makes "add above and below" end kept below,
    // whichever order the message names them in.
    EXPECT_EQ(STATE_ORDER.front(), StateKind::Above);
    EXPECT_EQ(STATE_ORDER[1], StateKind::Below);
    EXPECT_EQ(STATE_ORDER.back(), StateKind::DemandsAttention);
}

// One maximized atom changes its own axis; a request naming both changes both.
TEST(StateRequest, EachMaximizedAxisChangesOnItsOwn) {
    const MaxAxes VERT{false, true}, HORZ{true, false};
    struct Case {
        const char* name;
        StateAction action;
        MaxAxes now, named, want;
    } cases[] = {
        {"add vertical", StateAction::Add, NO_AXES, VERT, VERT},
        {"add horizontal beside vertical", StateAction::Add, VERT, HORZ, BOTH_AXES},
        {"remove vertical of both", StateAction::Remove, BOTH_AXES, VERT, HORZ},
        {"toggle both from one", StateAction::Toggle, VERT, BOTH_AXES, HORZ},
        {"add both", StateAction::Add, NO_AXES, BOTH_AXES, BOTH_AXES},
        {"remove what is not there", StateAction::Remove, HORZ, VERT, HORZ},
    };
    for (const auto& c : cases) EXPECT_EQ(requested_axes(c.action, c.now, c.named), c.want) << c.name;
}
