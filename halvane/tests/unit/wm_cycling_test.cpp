// Window cycling: the frozen order walks every candidate, a focus change by
// other means or a new candidate takes a fresh order, vanished entries are
// stepped over, and the lone- and no-candidate cases.
#include <gtest/gtest.h>

#include "wm/model/cycling.h"

using namespace halvane::wm;

namespace {

constexpr uint32_t A = 1, B = 2, C = 3;

// Presses in a row, the focus following each step as the manager's would.
std::vector<std::optional<uint32_t>> presses(CycleState& s, std::vector<uint32_t> candidates,
                                             std::optional<uint32_t> focused, std::vector<bool> forward) {
    std::vector<std::optional<uint32_t>> out;
    for (bool f : forward) {
        auto to = cycle_step(s, {candidates, focused, false, f, false});
        if (to) focused = to;
        out.push_back(to);
    }
    return out;
}

TEST(Cycling, FrozenOrderVisitsEveryCandidate) {
    struct Case {
        const char* name;
        std::vector<bool> forward;
        std::vector<std::optional<uint32_t>> want;
    };
    for (const Case& c : {Case{"next", {true, true, true}, {B, C, A}}, Case{"prev", {false, false, false}, {C, B, A}},
                          Case{"next then prev", {true, false}, {B, A}}}) {
        CycleState s;
        EXPECT_EQ(presses(s, {A, B, C}, A, c.forward), c.want) << c.name;
    }
}

TEST(Cycling, ClickElsewhereTakesFreshOrderFromStacking) {
    CycleState s;
    EXPECT_EQ(presses(s, {A, B, C}, A, {true}), std::vector<std::optional<uint32_t>>{B});
    // The user clicks C, which raises it: the stacking order is now C, B, A...
    // and the focus is not where the last step put it.
    EXPECT_EQ(cycle_step(s, {{C, A, B}, C, false, true, false}), A);
    EXPECT_EQ(s.list, (std::vector<uint32_t>{C, A, B}));
}

TEST(Cycling, NoFocusStartsAtTheTop) {
    for (bool forward : {true, false}) {
        CycleState s;
        EXPECT_EQ(cycle_step(s, {{A, B}, std::nullopt, false, forward, false}), B) << forward;
    }
}

TEST(Cycling, NewCandidateForcesFreshOrderButLostOnesAreSteppedOver) {
    CycleState s;
    ASSERT_EQ(cycle_step(s, {{A, B, C}, A, false, true, false}), B);
    // B's neighbour C closed: the frozen order holds and wraps to A.
    EXPECT_EQ(cycle_step(s, {{B, A}, B, false, true, false}), A);
    EXPECT_EQ(s.list, (std::vector<uint32_t>{A, B, C}));
    // A new window D appears: fresh order from the stacking order.
    constexpr uint32_t D = 4;
    EXPECT_EQ(cycle_step(s, {{A, D, B}, A, false, true, false}), D);
    EXPECT_EQ(s.list, (std::vector<uint32_t>{A, D, B}));
}

TEST(Cycling, SwitchingVariantTakesFreshOrder) {
    CycleState s;
    ASSERT_EQ(cycle_step(s, {{A, B, C}, A, false, true, false}), B);
    EXPECT_EQ(cycle_step(s, {{C, B}, B, false, true, true}), C);
    EXPECT_TRUE(s.on_monitor);
    EXPECT_EQ(s.list, (std::vector<uint32_t>{C, B}));
}

TEST(Cycling, LoneAndNoCandidate) {
    CycleState s{{A, B}, 1, false};
    const CycleState before = s;
    EXPECT_EQ(cycle_step(s, {{}, A, false, true, false}), std::nullopt);
    EXPECT_EQ(cycle_step(s, {{A}, A, false, true, false}), std::nullopt);  // already focused
    EXPECT_EQ(cycle_step(s, {{A}, A, true, true, false}), A);             // iconified: restored
    EXPECT_EQ(cycle_step(s, {{A}, std::nullopt, false, false, false}), A);
    EXPECT_EQ(s.list, before.list);
    EXPECT_EQ(s.pos, before.pos);
}

TEST(Cycling, AllIdsIn) {
    const std::vector<uint32_t> list{A, B};
    EXPECT_TRUE(workspace::all_ids_in({}, list));
    EXPECT_TRUE(workspace::all_ids_in(std::vector<uint32_t>{B, A}, list));
    EXPECT_FALSE(workspace::all_ids_in(std::vector<uint32_t>{A, C}, list));
}

}  // namespace
