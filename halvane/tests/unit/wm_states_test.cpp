// The window-state rules: the maximize toggle and the fullscreen transitions.
#include "wm/model/states.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace halvane;
using namespace halvane::wm;
using config::FullscreenMode;

// Only an exact match with the fit rectangle counts as still maximized. A one-pixel move or a
// changed area height gives Refit rather than Restore, and a group that is not maximized always
// gets Maximize, even at the area's size.
TEST(Maximize, ToggleRule) {
    // The area a maximized group should fill, 1040 rows tall, so a geometry 1000 rows tall no
    // longer matches it.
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
    // Every row is judged against the same fit rectangle. Streaming the name identifies the
    // failing row.
    for (const auto& c : cases) EXPECT_EQ(maximize_toggle_step(c.maximized, c.geometry, fit), c.want) << c.name;
}

// unshaded_geometry takes x, y, width, height, a shaded flag and the height to use when shaded.
TEST(Maximize, ShadedGroupIsJudgedByItsUnshadedHeight) {
    // Shaded, the 22-row height is replaced by the given 1040. Unshaded, the rectangle comes back
    // as passed.
    EXPECT_EQ(unshaded_geometry(0, 0, 1920, 22, true, 1040), (Rect{0, 0, 1920, 1040}));
    EXPECT_EQ(unshaded_geometry(5, 6, 300, 200, false, 22), (Rect{5, 6, 300, 200}));
    // At its unshaded height the shaded group matches its area and restores. At its 22-row shaded
    // height it would not match, and the toggle rule would give Refit.
    EXPECT_EQ(maximize_toggle_step(true, unshaded_geometry(0, 0, 1920, 22, true, 1040), {0, 0, 1920, 1040}),
              MaximizeStep::Restore);
}

// Each axis is taken, kept or left on its own: the one it takes saves the
// current extent, the one it leaves comes back to what was saved.
TEST(Maximize, AxesAreSavedAndRestoredOneByOne) {
    // VERT sets only the second member of MaxAxes and HORZ only the first, as in the state-request
    // test.
    const MaxAxes VERT{false, true}, HORZ{true, false};
    // home is the restored frame. tall keeps home's x and width but spans the full height, and
    // wide keeps home's y and height across the full width.
    const Rect home{100, 200, 400, 300}, tall{100, 0, 400, 1080}, wide{0, 200, 1920, 300};
    struct Case {
        const char* name;
        Rect saved;
        MaxAxes now;
        Rect current;
        MaxAxes want;
        // A plan is compared as a pair: the rectangle kept as saved, and the current rectangle
        // with each axis that is left taken back from what was saved.
        MaximizePlan plan;
    } cases[] = {
        {"vertically, from nothing", home, NO_AXES, home, VERT, {home, home}},
        {"then horizontally too", home, VERT, tall, BOTH_AXES, {home, tall}},
        {"then vertically restored", home, BOTH_AXES, {0, 0, 1920, 1080}, HORZ, {home, wide}},
        {"vertical alone restored", home, VERT, tall, NO_AXES, {home, home}},
        {"refit keeps what it saved", home, VERT, {100, 0, 400, 1040}, VERT, {home, {100, 0, 400, 1040}}},
    };
    // Each row is an independent call, though the first three follow one window through vertical,
    // both, then horizontal only. In the third, vertical is left, so y 200 and height 300 come
    // from home, while horizontal keeps x 0 and width 1920, giving wide.
    for (const auto& c : cases) EXPECT_EQ(maximize_plan(c.saved, c.now, c.current, c.want), c.plan) << c.name;
}

namespace {
using Now = std::optional<FullscreenNow>;
using Kind = FullscreenChange::Kind;
// An empty optional is a group that is not fullscreen.
const Now NOT_FULLSCREEN;
const Now FILL = FullscreenNow{FullscreenMode::Fill, false};
const Now COVER = FullscreenNow{FullscreenMode::Cover, false};
// A promoted cover is one reached from fill. A cover toggle from it goes back to fill, where one
// from plain cover leaves.
const Now COVER_PROMOTED = FullscreenNow{FullscreenMode::Cover, true};
// A default change is the "nothing to do" answer the table compares against.
const FullscreenChange NO_CHANGE{};
// Leaving carries no mode and no promotion.
const FullscreenChange LEAVE{Kind::Leave, {}, false};
// Entering fullscreen never starts promoted, so only a switch can carry the flag.
FullscreenChange enter(FullscreenMode m) { return {Kind::Enter, m, false}; }
FullscreenChange to(FullscreenMode m, bool promoted) { return {Kind::Switch, m, promoted}; }
}  // namespace

// Each row is a current state, and its five columns are the changes expected for set-on under the
// cover rule, set-on under the fill rule, set-off, the fill toggle and the cover toggle.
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
        // Binds the row's state, so every request in the row is judged from the same starting
        // point.
        auto change = [&](FullscreenRequest req) { return fullscreen_change(r.now, req); };
        EXPECT_EQ(change(fullscreen_set_request(true, FullscreenMode::Cover)), r.set_on_cover_rule) << r.state;
        EXPECT_EQ(change(fullscreen_set_request(true, FullscreenMode::Fill)), r.set_on_fill_rule) << r.state;
        // Set-off changes nothing when not fullscreen and leaves from any fullscreen state.
        EXPECT_EQ(change(fullscreen_set_request(false, FullscreenMode::Cover)), r.set_off) << r.state;
        // Toggle requests are built from the current state, while set requests depend only on the
        // flag and the mode rule.
        EXPECT_EQ(change(fullscreen_fill_toggle_request(r.now)), r.fill_toggle) << r.state;
        EXPECT_EQ(change(fullscreen_cover_toggle_request(r.now)), r.cover_toggle) << r.state;
    }
}

TEST(Fullscreen, CoverToggleFromFillReturnsToFill) {
    // Fill, cover toggle, cover toggle: back in fill, never having left.
    Now now = FILL;
    FullscreenChange c = fullscreen_change(now, fullscreen_cover_toggle_request(now));
    ASSERT_EQ(c, to(FullscreenMode::Cover, true));
    // Feeds each change back as the new state, as a caller applying it would.
    now = FullscreenNow{c.mode, c.promoted};
    c = fullscreen_change(now, fullscreen_cover_toggle_request(now));
    EXPECT_EQ(c, to(FullscreenMode::Fill, false));
    now = FullscreenNow{c.mode, c.promoted};
    // The cover toggle returned an unpromoted fill, so this is plain fill again, and the fill
    // toggle leaves as in the FILL row.
    EXPECT_EQ(fullscreen_change(now, fullscreen_fill_toggle_request(now)), LEAVE);
}

// The size asked for while fullscreen: each side it gives, kept until it
// leaves; a side that restates the fullscreen size asks for nothing.
TEST(Fullscreen, SizeAskedWhileFullscreen) {
    using R = ConfigureRequest;
    // had is the size before fullscreen and shown the fullscreen size. A requested side equal to
    // shown counts as restated.
    const Size had{400, 300}, shown{1920, 1080};
    // Only the sides whose bit is in the mask count, so a request that moves without sizing
    // changes nothing.
    auto req = [](uint16_t mask, uint16_t w, uint16_t h) { return R{.mask = mask, .width = w, .height = h}; };
    struct Case {
        const char* name;
        std::optional<Size> asked;
        R request;
        std::optional<Size> want;
    } cases[] = {
        {"both sides", std::nullopt, req(R::WIDTH | R::HEIGHT, 800, 600), Size{800, 600}},
        {"one side, the other as it had", std::nullopt, req(R::WIDTH, 800, 0), Size{800, 300}},
        {"one side, the other as asked before", Size{800, 600}, req(R::HEIGHT, 0, 500), Size{800, 500}},
        {"the fullscreen size restated", std::nullopt, req(R::WIDTH | R::HEIGHT, 1920, 1080), std::nullopt},
        {"restated after an ask", Size{800, 600}, req(R::WIDTH | R::HEIGHT, 1920, 1080), Size{800, 600}},
        {"one side restated, one new", std::nullopt, req(R::WIDTH | R::HEIGHT, 1920, 700), Size{400, 700}},
        {"a place alone", Size{800, 600}, req(R::X | R::Y, 0, 0), Size{800, 600}},
        {"a zero side", std::nullopt, req(R::WIDTH | R::HEIGHT, 0, 600), Size{1, 600}},
    };
    // For "one side restated, one new", width 1920 equals shown and asks nothing, so it falls back
    // to had's 400, and height 700 is new, giving 400x700. A zero side becomes 1.
    for (const auto& c : cases) EXPECT_EQ(fullscreen_asked_size(c.asked, had, shown, c.request), c.want) << c.name;
}

// Where a group leaves fullscreen on a 1920x1080 work area, its frame with a
// 1-pixel border and a 28-pixel title bar.
TEST(Fullscreen, LeavesAtTheSizeItsClientAsksFor) {
    // The frame is the client plus 2 wide and 30 tall, so 600x500 asked gives a 602x530 frame.
    const Rect area{0, 0, 1920, 1080};
    const Insets in{1, 1, 29, 1};
    // A default constraint leaves the size as given, as the first rows show.
    const SizeConstraint none;
    // An SDL2 game's hints once windowed: that size and no other.
    const SizeConstraint fixed = [](Size, SizeLead) { return Size{800, 600}; };
    // Raises each side to its minimum and leaves larger sides alone.
    auto at_least = [](uint16_t w, uint16_t h) -> SizeConstraint {
        return [=](Size s, SizeLead) { return Size{std::max(s.w, w), std::max(s.h, h)}; };
    };
    // With a minimum equal to the work area, the frame needs 1922x1110 and is kept at that size:
    // the minimum wins over the hold to the area.
    const SizeConstraint screen_sized = at_least(1920, 1080);
    struct Case {
        const char* name;
        Rect saved;
        std::optional<Size> asked;
        // With SOUTH_EAST, the bottom-right corner stays. Saved 1000+402 and 500+330 give a corner
        // at 1402, 830, so a 202x130 frame lands at 1200, 700.
        int32_t gravity;
        SizeConstraint constrain;
        Rect want;
    } cases[] = {
        {"the frame it had", {100, 100, 402, 330}, std::nullopt, gravity::NORTH_WEST, none, {100, 100, 402, 330}},
        {"partly off the screen, as it was", {1700, 900, 402, 330}, std::nullopt, gravity::NORTH_WEST, none,
         {1700, 900, 402, 330}},
        {"larger than its hints allow now", {560, 240, 1922, 1110}, std::nullopt, gravity::NORTH_WEST, fixed,
         {560, 240, 802, 630}},
        {"larger than the work area, held to it", {0, 0, 1922, 1200}, std::nullopt, gravity::NORTH_WEST, none,
         {0, 0, 1920, 1080}},
        {"its minimum larger than the work area", {0, 0, 1922, 1110}, std::nullopt, gravity::NORTH_WEST, screen_sized,
         {0, 0, 1922, 1110}},
        {"asked while fullscreen", {100, 100, 402, 330}, Size{600, 500}, gravity::NORTH_WEST, none,
         {100, 100, 602, 530}},
        {"asked for more than the work area", {100, 100, 402, 330}, Size{3000, 2000}, gravity::NORTH_WEST, none,
         {0, 0, 1920, 1080}},
        {"asked for less than its minimum", {100, 100, 402, 330}, Size{800, 600}, gravity::NORTH_WEST,
         at_least(1024, 768), {100, 100, 1026, 798}},
        {"its gravity keeps its corner", {1000, 500, 402, 330}, Size{200, 100}, gravity::SOUTH_EAST, none,
         {1200, 700, 202, 130}},
    };
    // A frame or asked size larger than the work area becomes the whole area at its origin. A
    // frame that fits stays where it was, even partly off screen.
    for (const auto& c : cases)
        EXPECT_EQ(fullscreen_leave_rect(c.saved, in, c.asked, area, c.gravity, c.constrain), c.want) << c.name;
}
