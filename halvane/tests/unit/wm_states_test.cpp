// The window-state rules: the maximize toggle and the fullscreen transitions.
#include "wm/model/states.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::wm;
using config::FullscreenMode;

TEST(Maximize, ToggleRule) {
    const Rect fit{0, 0, 1920, 1040};
    struct Case {
        const char* name;
        bool maximized;
        Rect geometry;
        MaximizeStep want;
    } cases[] = {
        {"not maximized", false, {10, 10, 400, 300}, MaximizeStep::Maximize},
        {"not maximized but already the size of the area", false, fit, MaximizeStep::Maximize},
        {"still fills its area", true, fit, MaximizeStep::Restore},
        {"area grew since", true, {0, 0, 1920, 1000}, MaximizeStep::Refit},
        {"moved off by one", true, {1, 0, 1920, 1040}, MaximizeStep::Refit},
    };
    for (const auto& c : cases) EXPECT_EQ(maximize_toggle_step(c.maximized, c.geometry, fit), c.want) << c.name;
}

TEST(Maximize, ShadedGroupIsJudgedByItsUnshadedHeight) {
    EXPECT_EQ(unshaded_geometry(0, 0, 1920, 22, true, 1040), (Rect{0, 0, 1920, 1040}));
    EXPECT_EQ(unshaded_geometry(5, 6, 300, 200, false, 22), (Rect{5, 6, 300, 200}));
    EXPECT_EQ(maximize_toggle_step(true, unshaded_geometry(0, 0, 1920, 22, true, 1040), {0, 0, 1920, 1040}),
              MaximizeStep::Restore);
}

// Each axis is taken, kept or left on its own: the one it takes saves the
// current extent, the one it leaves comes back to what was saved.
TEST(Maximize, AxesAreSavedAndRestoredOneByOne) {
    const MaxAxes VERT{false, true}, HORZ{true, false};
    const Rect home{100, 200, 400, 300}, tall{100, 0, 400, 1080}, wide{0, 200, 1920, 300};
    struct Case {
        const char* name;
        Rect saved;
        MaxAxes now;
        Rect current;
        MaxAxes want;
        MaximizePlan plan;
    } cases[] = {
        {"vertically, from nothing", home, NO_AXES, home, VERT, {home, home}},
        {"then horizontally too", home, VERT, tall, BOTH_AXES, {home, tall}},
        {"then vertically restored", home, BOTH_AXES, {0, 0, 1920, 1080}, HORZ, {home, wide}},
        {"vertical alone restored", home, VERT, tall, NO_AXES, {home, home}},
        {"refit keeps what it saved", home, VERT, {100, 0, 400, 1040}, VERT, {home, {100, 0, 400, 1040}}},
    };
    for (const auto& c : cases) EXPECT_EQ(maximize_plan(c.saved, c.now, c.current, c.want), c.plan) << c.name;
}

namespace {
using Now = std::optional<FullscreenNow>;
using Kind = FullscreenChange::Kind;
const Now NOT_FULLSCREEN;
const Now FILL = FullscreenNow{FullscreenMode::Fill, false};
const Now COVER = FullscreenNow{FullscreenMode::Cover, false};
const Now COVER_PROMOTED = FullscreenNow{FullscreenMode::Cover, true};
const FullscreenChange NO_CHANGE{};
const FullscreenChange LEAVE{Kind::Leave, {}, false};
FullscreenChange enter(FullscreenMode m) { return {Kind::Enter, m, false}; }
FullscreenChange to(FullscreenMode m, bool promoted) { return {Kind::Switch, m, promoted}; }
}  // namespace

TEST(Fullscreen, TransitionTable) {
    struct Row {
        const char* state;
        Now now;
        FullscreenChange set_on_cover_rule, set_on_fill_rule, set_off, fill_toggle, cover_toggle;
    } rows[] = {
        {"not fullscreen", NOT_FULLSCREEN, enter(FullscreenMode::Cover), enter(FullscreenMode::Fill), NO_CHANGE,
         enter(FullscreenMode::Fill), enter(FullscreenMode::Cover)},
        {"fill", FILL, to(FullscreenMode::Cover, true), NO_CHANGE, LEAVE, LEAVE, to(FullscreenMode::Cover, true)},
        {"cover", COVER, NO_CHANGE, to(FullscreenMode::Fill, false), LEAVE, to(FullscreenMode::Fill, false), LEAVE},
        {"cover, promoted", COVER_PROMOTED, NO_CHANGE, to(FullscreenMode::Fill, false), LEAVE,
         to(FullscreenMode::Fill, false), to(FullscreenMode::Fill, false)},
    };
    for (const auto& r : rows) {
        auto change = [&](FullscreenRequest req) { return fullscreen_change(r.now, req); };
        EXPECT_EQ(change(fullscreen_set_request(true, FullscreenMode::Cover)), r.set_on_cover_rule) << r.state;
        EXPECT_EQ(change(fullscreen_set_request(true, FullscreenMode::Fill)), r.set_on_fill_rule) << r.state;
        EXPECT_EQ(change(fullscreen_set_request(false, FullscreenMode::Cover)), r.set_off) << r.state;
        EXPECT_EQ(change(fullscreen_fill_toggle_request(r.now)), r.fill_toggle) << r.state;
        EXPECT_EQ(change(fullscreen_cover_toggle_request(r.now)), r.cover_toggle) << r.state;
    }
}

TEST(Fullscreen, CoverToggleFromFillReturnsToFill) {
    // Fill, cover toggle, cover toggle: back in fill, never having left.
    Now now = FILL;
    FullscreenChange c = fullscreen_change(now, fullscreen_cover_toggle_request(now));
    ASSERT_EQ(c, to(FullscreenMode::Cover, true));
    now = FullscreenNow{c.mode, c.promoted};
    c = fullscreen_change(now, fullscreen_cover_toggle_request(now));
    EXPECT_EQ(c, to(FullscreenMode::Fill, false));
    now = FullscreenNow{c.mode, c.promoted};
    EXPECT_EQ(fullscreen_change(now, fullscreen_fill_toggle_request(now)), LEAVE);
}
