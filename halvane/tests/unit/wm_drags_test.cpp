// Drag geometry: snapping, grips and borders, resize steps with size hints,
// the tab band, the double click and the _NET_WM_MOVERESIZE directions.
#include "wm/model/drags.h"

#include <gtest/gtest.h>

#include "icccm.h"

using namespace halvane;
using namespace halvane::wm;
using namespace halvane::wm::input;

namespace {

const Rect MONITOR{0, 0, 1280, 1024};

// Each case gives snap_position a proposed frame, the other frames, the snap settings, a screen
// gap and a window gap. It checks the returned position. For example, a right edge at
// 1170+100=1270 lies 10 px from the monitor's 1280, so x becomes 1180. A bottom edge at
// 918+100=1018 lies 6 px from 1024, so y becomes 924.
TEST(Snapping, DistanceGapsAndTies) {
    struct Case {
        const char* name;
        Rect proposed;
        std::vector<Rect> others;
        config::Snap snap;
        int32_t sg, wg;
        std::pair<int16_t, int16_t> want;
    };
    const config::Snap on{};  // distance 12, edges and windows on
    config::Snap no_windows = on;
    no_windows.windows = false;
    config::Snap no_edges = on;
    no_edges.edges = false;
    const Rect other{100, 300, 200, 100};  // right edge at 300
    // A gap shifts the snap target: with a screen gap of 8 the left edge lands at 8, not 0. With a
    // window gap of 6 a frame 12 px right of the other's edge at 300 lands at 306. Aligned edges
    // also snap: a left edge at 108 goes to 100, and a right edge at 245+50=295 goes to 300, so x
    // becomes 250.
    const Case cases[] = {
        {"12 px from the monitor's left snaps", {12, 500, 100, 100}, {}, on, 0, 0, {0, 500}},
        {"13 px from the monitor's left stays", {13, 500, 100, 100}, {}, on, 0, 0, {13, 500}},
        {"right edge to the monitor's right", {1170, 500, 100, 100}, {}, on, 0, 0, {1180, 500}},
        {"the screen gap is kept", {12, 500, 100, 100}, {}, on, 8, 0, {8, 500}},
        {"bottom edge to the monitor's bottom", {600, 918, 100, 100}, {}, on, 0, 0, {600, 924}},
        {"12 px right of another frame snaps against it", {312, 600, 100, 100}, {other}, on, 0, 0, {300, 600}},
        {"13 px right of another frame stays", {313, 600, 100, 100}, {other}, on, 0, 0, {313, 600}},
        {"the window gap is kept", {312, 600, 100, 100}, {other}, on, 0, 6, {306, 600}},
        {"right edge against another's left", {-5, 600, 100, 100}, {Rect{100, 700, 50, 50}}, no_edges, 0, 0,
         {0, 600}},
        {"lefts aligned", {108, 600, 50, 50}, {other}, on, 0, 0, {100, 600}},
        {"rights aligned", {245, 600, 50, 50}, {other}, on, 0, 0, {250, 600}},
        {"windows off: no window candidate", {312, 600, 100, 100}, {other}, no_windows, 0, 0, {312, 600}},
        {"edges off: no monitor candidate", {12, 500, 100, 100}, {}, no_edges, 0, 0, {12, 500}},
        // The monitor's left at 0 and the other frame's right at 10 are
        // both 5 px away: the monitor comes first and wins.
        {"a tie goes to the monitor edge", {5, 500, 100, 100}, {Rect{-190, 200, 200, 50}}, on, 0, 0, {0, 500}},
        {"the nearest candidate wins", {7, 500, 100, 100}, {Rect{-190, 200, 200, 50}}, on, 0, 0, {10, 500}},
    };
    // The monitor list is rebuilt for every case, and each failure is labelled with the case's
    // name.
    for (const auto& c : cases) {
        const Rect monitors[] = {MONITOR};
        EXPECT_EQ(snap_position(c.proposed, monitors, c.others, c.snap, c.sg, c.wg), c.want) << c.name;
    }
}

// Without explicit gaps, both the screen and the window gap come from snap.gap. Once cfg.gaps is
// set, its first value is the screen gap and its second the window gap.
TEST(Snapping, GapsComeFromGapsElseSnap) {
    config::Config cfg;
    cfg.snap.gap = 5;
    EXPECT_EQ(window_gap(cfg), 5);
    EXPECT_EQ(screen_gap(cfg), 5);
    cfg.gaps = config::Gaps{3, 9};
    EXPECT_EQ(window_gap(cfg), 9);
    EXPECT_EQ(screen_gap(cfg), 3);
}

// Built-in style: border 2, title bar 20, grips 8 px at the bottom, corner 28.
constexpr FrameStyle STYLE{2, 20, 8, false, true};
// The frame is 404 by 330: a 400 by 300 client plus a 2 px border each side, a 22 px top and an 8
// px bottom. The decor pair is read as title bar first, border second.
constexpr FrameFacts FRAME{404, 330, {true, true}, false};

// An absent result prints as "none" and a result with no edge set prints as "empty", so a failure
// message tells the two apart.
std::string show(std::optional<ResizeEdges> e) {
    if (!e) return "none";
    std::string s;
    if (e->left) s += "L";
    if (e->right) s += "R";
    if (e->top) s += "T";
    if (e->bottom) s += "B";
    return s.empty() ? "empty" : s;
}

// The 28 passed to grip_edges_at is the corner zone. The 8 px bottom strip covers rows 322 to 329
// of the 330-row frame. The left corner zone covers x below 28, and the right one covers x from
// 404-28=376.
TEST(Grips, EdgesUnderAPress) {
    FrameStyle top_too = STYLE;
    top_too.grip_top = true;
    FrameStyle no_grips = STYLE;
    no_grips.grip_bottom = false;
    FrameFacts shaded = FRAME;
    shaded.shaded = true;
    FrameFacts bare = FRAME;
    bare.decor = {false, false};
    FrameFacts border_only = FRAME;
    border_only.decor = {false, true};
    struct Case {
        const char* name;
        FrameFacts f;
        FrameStyle style;
        int32_t x, y;
        const char* want;
    };
    const Case cases[] = {
        {"bottom strip, middle", FRAME, STYLE, 200, 325, "B"},
        {"first row of the strip", FRAME, STYLE, 200, 322, "B"},
        {"just above the strip", FRAME, STYLE, 200, 321, "none"},
        {"bottom-left corner zone", FRAME, STYLE, 27, 329, "LB"},
        {"just past the left corner zone", FRAME, STYLE, 28, 329, "B"},
        {"bottom-right corner zone", FRAME, STYLE, 376, 329, "RB"},
        {"just before the right corner zone", FRAME, STYLE, 375, 329, "B"},
        {"title bar without top grips", FRAME, STYLE, 200, 10, "none"},
        // Top grips: the lowest 8 rows of the 24-row title-bar band.
        {"top grip", FRAME, top_too, 200, 20, "T"},
        {"above the top grip", FRAME, top_too, 200, 15, "none"},
        {"top-left grip", FRAME, top_too, 3, 23, "LT"},
        {"no grips configured", FRAME, no_grips, 200, 325, "none"},
        {"shaded", shaded, STYLE, 200, 325, "none"},
        {"no title bar, no border", bare, STYLE, 200, 325, "none"},
        {"border only keeps its bottom grip", border_only, STYLE, 200, 325, "B"},
    };
    // Every case uses the same 28 px corner zone, so only the frame, the style and the point vary.
    for (const auto& c : cases) EXPECT_EQ(show(grip_edges_at(c.f, c.style, 28, c.x, c.y)), c.want) << c.name;

    // A narrow frame's corner zone is half its width.
    FrameFacts narrow = FRAME;
    // A width of 40 halves to 20, so x 19 falls in the left corner zone and x 20 in the right one.
    narrow.width = 40;
    EXPECT_EQ(show(grip_edges_at(narrow, STYLE, 28, 19, 329)), "LB");
    EXPECT_EQ(show(grip_edges_at(narrow, STYLE, 28, 20, 329)), "RB");
}

// The 2 px border spans x 0 to 1 on the left and 402 to 403 on the right. Near a corner the same
// 28 px zone turns a border press diagonal: the left border gives LT above y 28, and the top
// border gives RT from x 376.
TEST(Borders, EdgesUnderAPress) {
    FrameFacts shaded = FRAME;
    shaded.shaded = true;
    FrameFacts bare = FRAME;
    bare.decor = {true, false};
    struct Case {
        const char* name;
        FrameFacts f;
        int32_t x, y;
        const char* want;
    };
    const Case cases[] = {
        {"left border, middle", FRAME, 1, 150, "L"},
        {"right border, middle", FRAME, 403, 150, "R"},
        {"top border, middle", FRAME, 200, 0, "T"},
        {"bottom border, middle", FRAME, 200, 329, "B"},
        {"left border near the top: diagonal", FRAME, 0, 27, "LT"},
        {"left border below the corner zone", FRAME, 0, 28, "L"},
        {"top border near the right: diagonal", FRAME, 380, 1, "RT"},
        {"top border left of the right zone", FRAME, 375, 1, "T"},
        {"inside the frame", FRAME, 200, 150, "none"},
        {"shaded", shaded, 1, 150, "none"},
        {"no border", bare, 0, 150, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(border_edges_at(c.f, STYLE, 28, c.x, c.y)), c.want) << c.name;
    // A border of width 0 still has a one-pixel edge.
    FrameStyle thin = STYLE;
    // Even with the border width set to zero, column 0 still reports the left edge.
    thin.border_width = 0;
    EXPECT_EQ(show(border_edges_at(FRAME, thin, 28, 0, 150)), "L");
}

// Inside a 2 px border the bar covers x 2 to 401 and y 2 to 21. Without a border it starts at 0,
// and row 20 is already below it.
TEST(Titlebar, ThePressLiesInTheBar) {
    EXPECT_TRUE(in_titlebar(FRAME, STYLE, 2, 2));
    EXPECT_TRUE(in_titlebar(FRAME, STYLE, 401, 21));
    EXPECT_FALSE(in_titlebar(FRAME, STYLE, 1, 10)) << "left border";
    EXPECT_FALSE(in_titlebar(FRAME, STYLE, 402, 10)) << "right border";
    EXPECT_FALSE(in_titlebar(FRAME, STYLE, 200, 22)) << "below the bar";
    FrameFacts bare = FRAME;
    bare.decor = {false, true};
    EXPECT_FALSE(in_titlebar(bare, STYLE, 200, 10));
    FrameFacts borderless = FRAME;
    borderless.decor = {true, false};
    EXPECT_TRUE(in_titlebar(borderless, STYLE, 0, 0));
    EXPECT_FALSE(in_titlebar(borderless, STYLE, 0, 20));
}

// resize_step moves only the edges it is given, measuring from the start frame. It returns the new
// frame and the client size, which is the frame minus the insets. Dragging the left edge by -30
// gives x 70 and width 434, and the dy of 99 is ignored. In these cases the client never shrinks
// below 10 by 10. The right and bottom edges stay put, so x = 504-14 = 490 and y = 430-40 = 390.
TEST(Resize, StepsFromTheStartGeometry) {
    const Insets in{2, 2, 22, 8};  // bordered frame with a title bar and bottom grip
    const Rect start{100, 100, 404, 330};
    const ResizeEdges right_bottom{false, true, false, true}, left{true, false, false, false},
        top_left{true, false, true, false};
    struct Case {
        const char* name;
        ResizeEdges edges;
        int32_t dx, dy;
        ResizeStep want;
    };
    const Case cases[] = {
        {"bottom-right grows", right_bottom, 50, 20, {{100, 100, 454, 350}, {450, 320}}},
        {"left edge moves x, keeps the right edge", left, -30, 99, {{70, 100, 434, 330}, {430, 300}}},
        {"left edge past the minimum keeps the right edge", left, 1000, 0, {{490, 100, 14, 330}, {10, 300}}},
        {"top-left shrinks past the minimum", top_left, 1000, 1000, {{490, 390, 14, 40}, {10, 10}}},
        {"no edge changes nothing", {}, 50, 50, {{100, 100, 404, 330}, {400, 300}}},
    };
    // Here resize_step is called without a size constraint, so only its own minimum applies.
    for (const auto& c : cases) EXPECT_EQ(resize_step(start, c.edges, c.dx, c.dy, in), c.want) << c.name;
}

// A client's size hints as the drag applies them.
SizeConstraint hinted(const icccm::SizeHints& h) {
    // The lead tells constrain_size which dimension the drag drives.
    return [h](Size s, SizeLead lead) {
        auto [w, hh] = icccm::constrain_size(h, s.w, s.h, lead);
        return Size{w, hh};
    };
}

// The start client of 644 by 388 is a 4 px base plus 80 cells of 8 and 24 cells of 16.
TEST(Resize, SizeHintsGiveWholeCells) {
    // A terminal: 8x16 cells over a 4x4 base, at least 1 cell.
    icccm::SizeHints h;
    h.increment = icccm::SizeHints::Pair{8, 16};
    h.base = icccm::SizeHints::Pair{4, 4};
    h.min = icccm::SizeHints::Pair{12, 20};
    const SizeConstraint constrain = hinted(h);
    const Insets in{2, 2, 22, 8};
    const Rect start{0, 0, 648, 418};  // client 644x388: 80x24 cells
    // A drag of +13 and +21 gives 657 by 409 in pixels. That is 81 whole cells (652) by 25 whole
    // cells (404), and the frame adds the 4 and 30 px of insets.
    ResizeStep r = resize_step(start, {false, true, false, true}, 13, 21, in, constrain);
    EXPECT_EQ(r.client, (Size{652, 404})) << "one more cell each way, not the pixels dragged";
    EXPECT_EQ(r.frame, (Rect{0, 0, 656, 434}));
    // From the left, the right edge stays put on a whole cell.
    r = resize_step(start, {true, false, false, false}, 5, 0, in, constrain);
    EXPECT_EQ(r.client.w, 636);
    EXPECT_EQ(r.frame.x + r.frame.w, 648);
}

// With an exact 4:3 aspect, the side that moves leads. A right edge at 480 gives a height of 360,
// and a bottom edge at 360 gives a width of 480. For a corner, the larger of dx and dy leads.
TEST(Resize, AnAspectRatioFollowsTheSideThePointerMoves) {
    icccm::SizeHints h;
    h.aspect = icccm::SizeHints::Aspect{4, 3, 4, 3};
    const SizeConstraint constrain = hinted(h);
    const Insets in{2, 2, 22, 8};
    const Rect start{0, 0, 404, 330};  // client 400x300
    struct Case {
        const char* name;
        ResizeEdges edges;
        int32_t dx, dy;
        Size want;
    };
    const Case cases[] = {
        {"the right edge: the height follows", {false, true, false, false}, 80, 0, {480, 360}},
        {"the bottom edge: the width follows", {false, false, false, true}, 0, 60, {480, 360}},
        {"a corner, mostly sideways", {false, true, false, true}, 80, 10, {480, 360}},
        {"a corner, mostly down", {false, true, false, true}, 10, 60, {480, 360}},
        {"the left edge narrowing", {true, false, false, false}, 100, 0, {300, 225}},
    };
    for (const auto& c : cases) EXPECT_EQ(resize_step(start, c.edges, c.dx, c.dy, in, constrain).client, c.want) << c.name;
}

// tab_band_point takes the point relative to the frame, the border, and the bar's width and
// height. Within the margin it returns the point held inside the bar. Beyond the margin it returns
// nothing, and the tab tears off.
TEST(TabBand, TheMarginAroundTheBar) {
    // Border 2, bar 400 wide and 20 high: the band reaches 20 px beyond it.
    struct Case {
        const char* name;
        int32_t rx, ry;
        std::optional<std::pair<int16_t, int16_t>> want;
    };
    const Case cases[] = {
        {"on the bar", 100, 10, std::pair<int16_t, int16_t>{100, 10}},
        {"20 px above the bar stays, held in the bar", 100, -18, std::pair<int16_t, int16_t>{100, 2}},
        {"21 px above tears off", 100, -19, std::nullopt},
        {"20 px below the bar stays", 100, 41, std::pair<int16_t, int16_t>{100, 21}},
        {"21 px below tears off", 100, 42, std::nullopt},
        {"20 px left of the bar stays", -18, 10, std::pair<int16_t, int16_t>{2, 10}},
        {"21 px left tears off", -19, 10, std::nullopt},
        {"20 px right of the bar stays", 421, 10, std::pair<int16_t, int16_t>{401, 10}},
        {"21 px right tears off", 422, 10, std::nullopt},
    };
    // The bar spans x 2 to 401 and y 2 to 21, so a point at y -18 is held at y 2 and a point at x
    // 421 is held at x 401.
    for (const auto& c : cases) EXPECT_EQ(tab_band_point(c.rx, c.ry, 2, 400, 20), c.want) << c.name;
    // A low bar still has a margin of 12.
    EXPECT_TRUE(tab_band_point(100, -10, 2, 400, 8));
    EXPECT_FALSE(tab_band_point(100, -11, 2, 400, 8));
}

// The pointer at x 500, grabbed 150 px into the bar, puts the new frame at x 350. A grab offset of
// 999 is held at 301, the last bar column, which gives 199. An offset of -5 is held at 2, which
// gives 498. In all three cases y lands 12 above the pointer.
TEST(TabBand, ATornTabLandsUnderThePointer) {
    EXPECT_EQ(torn_tab_position(500, 400, 150, 2, 300, 20), (std::pair<int16_t, int16_t>{350, 388}));
    EXPECT_EQ(torn_tab_position(500, 400, 999, 2, 300, 20), (std::pair<int16_t, int16_t>{199, 388}))
        << "the grab offset is held inside the new, narrower bar";
    EXPECT_EQ(torn_tab_position(500, 400, -5, 2, 300, 20), (std::pair<int16_t, int16_t>{498, 388}));
}

// A maximized frame taken by a move comes off at its own size under the
// pointer, which keeps its place across it in proportion.
TEST(Move, AMaximizedFrameComesOffUnderThePointer) {
    // The pointer at 2240 is 960 px, half the way, into the 1920 px frame, so the 500 px frame
    // starts 250 px to its left, at 1990. At 3199 the frame ends at the pointer. The depth is kept
    // but held within the new height, so a depth of 900 gives y 900-299=601.
    const Rect big{1280, 0, 1920, 1080};
    const struct {
        const char* name;
        int32_t px, py;
        Size own;
        Rect want;
    } rows[] = {
        {"at the middle", 2240, 10, {500, 300}, {1990, 0, 500, 300}},
        {"at the left end", 1280, 10, {500, 300}, {1280, 0, 500, 300}},
        {"at the right end", 3199, 10, {500, 300}, {2700, 0, 500, 300}},
        {"deeper than the new height", 2240, 900, {500, 300}, {1990, 601, 500, 300}},
        {"off the frame", 100, -20, {500, 300}, {100, -20, 500, 300}},
    };
    for (const auto& r : rows) EXPECT_EQ(off_maximized_under_pointer(big, r.own, r.px, r.py), r.want) << r.name;
    // Not for a click that trembles.
    EXPECT_FALSE(leaves_maximized(6, -6));
    EXPECT_TRUE(leaves_maximized(7, 0));
    EXPECT_TRUE(leaves_maximized(0, -7));
}

// The window and time of the last press are compared with this press, and a gap of up to 250 ms
// counts. Across the wrap, 0xFFFFFF80 to 0x20 is 160 ms. An earlier time is treated as far off,
// not near.
TEST(DoubleClick, SameWindowWithin250Ms) {
    using Last = std::optional<std::pair<uint32_t, uint32_t>>;
    EXPECT_TRUE(is_double_click(Last{{7, 1000}}, 7, 1250));
    EXPECT_FALSE(is_double_click(Last{{7, 1000}}, 7, 1251));
    EXPECT_FALSE(is_double_click(Last{{8, 1000}}, 7, 1100)) << "another window";
    EXPECT_FALSE(is_double_click(std::nullopt, 7, 1100));
    EXPECT_TRUE(is_double_click(Last{{7, 0xFFFFFF80u}}, 7, 0x20)) << "the server clock wrapped";
    EXPECT_FALSE(is_double_click(Last{{7, 1000}}, 7, 999)) << "an older time is far away, not close";
}

// Directions 0 to 7 follow the _NET_WM_MOVERESIZE order, going clockwise from top-left. 8 is a
// move, 9 a keyboard resize that drives the bottom-right, 10 a keyboard move and 11 a cancel.
// Anything from 12 up gives None.
TEST(MoveResize, Directions) {
    using K = MoveResizeStart::Kind;
    const ResizeEdges T{false, false, true, false}, B{false, false, false, true}, L{true, false, false, false},
        R{false, true, false, false};
    // A corner is built by joining two single edges.
    auto both = [](ResizeEdges a, ResizeEdges b) {
        return ResizeEdges{a.left || b.left, a.right || b.right, a.top || b.top, a.bottom || b.bottom};
    };
    const MoveResizeStart want[] = {
        {K::Resize, both(T, L)}, {K::Resize, T}, {K::Resize, both(T, R)}, {K::Resize, R},
        {K::Resize, both(B, R)}, {K::Resize, B}, {K::Resize, both(B, L)}, {K::Resize, L},
        {K::Move, {}},           {K::Resize, both(B, R)}, {K::Move, {}},  {K::Cancel, {}},
    };
    for (uint32_t d = 0; d < 12; ++d) EXPECT_EQ(moveresize_start(d), want[d]) << "direction " << d;
    for (uint32_t d : {12u, 99u, 0xFFFFFFFFu}) EXPECT_EQ(moveresize_start(d), (MoveResizeStart{K::None, {}})) << d;
}

}  // namespace
