/*
 * Checks, case by case with worked numbers, the geometry behind managing a window. It covers the
 * insets a frame style and decoration add, converting between frame and client sizes and places,
 * and where a new window goes. It also covers how client and pager requests are clamped and placed
 * by gravity and size hints, and how monitors, work areas, corner masks, decoration hints and tab
 * membership are chosen. Insets read as left, right, top, bottom. A FrameGeometry holds position,
 * size, the height the frame has when not shaded, and the shaded flag; a ConfigureOutcome pairs
 * that frame with the client size it leaves.
 */
#include "wm/model/geometry.h"
#include "wm/model/monitors.h"
#include "wm/model/tabs.h"

#include <gtest/gtest.h>

#include "icccm.h"

using namespace halvane;
using namespace halvane::wm;
using config::Decor;
using config::Placement;

// The cases show the rules: the top is the title bar plus the border, 0 with no title bar; the
// sides are the border, 0 with no border; the bottom takes the larger of grip and border, so a
// grip of 4 under a border of 10 gives 10; setting the other grip too raises the top from 22 to
// 24; and 40000 + 40000 stops at 65535.
TEST(FrameInsets, DependOnDecorationAndGrips) {
    struct Case {
        const char* name;
        FrameStyle style;
        Decor decor;
        Insets want;
    };
    const FrameStyle defaults{};  // border 2, title bar 20, bottom grip 8
    const FrameStyle both{2, 20, 8, true, true};
    const FrameStyle no_grips{1, 20, 8, false, false};
    const Case cases[] = {
        {"defaults", defaults, {true, true}, {2, 2, 22, 8}},
        {"grips on both edges", both, {true, true}, {2, 2, 24, 8}},
        {"border without title bar", defaults, {false, true}, {2, 2, 0, 8}},
        {"title bar without border", defaults, {true, false}, {0, 0, 20, 0}},
        {"undecorated", defaults, {false, false}, {0, 0, 0, 0}},
        {"grip thinner than border", {10, 20, 4, false, true}, {true, true}, {10, 10, 30, 10}},
        {"no grips", no_grips, {true, true}, {1, 1, 21, 1}},
        {"saturating top", {40000, 40000, 2, true, false}, {true, true}, {40000, 40000, 65535, 40000}},
    };
    for (const auto& c : cases) EXPECT_EQ(frame_insets(c.style, c.decor), c.want) << c.name;
}

// client_area subtracts left+right and top+bottom, 1920-4 and 1080-30; frame_for_client adds them
// back, so the two invert each other while both stay in range.
TEST(FrameGeometry, ClientAreaAndFrameRoundTrip) {
    Insets in{2, 2, 22, 8};
    EXPECT_EQ(client_area(1920, 1080, in), (Size{1916, 1050}));
    EXPECT_EQ(frame_for_client(1916, 1050, in), (Size{1920, 1080}));
    // A frame narrower or lower than its insets still has a 1x1 client.
    EXPECT_EQ(client_area(3, 10, in), (Size{1, 1}));
    // No frame reaches past X's coordinate range.
    EXPECT_EQ(frame_for_client(65535, 65535, in), (Size{32767, 32767}));
    // Client position saturates instead of wrapping.
    EXPECT_EQ(client_origin(32767, 100, in), (std::pair<int16_t, int16_t>{32767, 122}));
    // client_origin adds the left and top insets: -5+2 and -30+22.
    EXPECT_EQ(client_origin(-5, -30, in), (std::pair<int16_t, int16_t>{-3, -8}));
}

// The client keeps its size and its place on screen; the frame grows or
// shrinks around it.
TEST(FrameGeometry, ReinsetKeepsTheClient) {
    struct Case {
        const char* name;
        Rect frame;
        Insets from, to;
        Rect want;
    };
    // A thin frame around a 400x300 client at (101, 121) is 402x329 at (100, 100); the thick
    // insets are 2 columns wider on each side and 8 rows taller on top, giving 406x337 at (98,
    // 92).
    const Insets thin{1, 1, 21, 8}, thick{3, 3, 29, 8}, none{};
    // In the last case the client is first held at 1x1 at (6, 26); the thick insets then put the
    // frame at (3, -3), 1+3+3 wide and 1+29+8 tall. At -32768 the frame cannot move further out,
    // so it stays there and only grows.
    const Case cases[] = {
        {"thicker", {100, 100, 402, 329}, thin, thick, {98, 92, 406, 337}},
        {"thinner", {98, 92, 406, 337}, thick, thin, {100, 100, 402, 329}},
        {"same insets", {10, 20, 300, 200}, thin, thin, {10, 20, 300, 200}},
        {"decoration dropped", {0, 0, 402, 329}, thin, none, {1, 21, 400, 300}},
        {"at the top-left edge of the range", {-32768, -32768, 402, 329}, thin, thick, {-32768, -32768, 406, 337}},
        {"a frame smaller than its insets keeps a 1x1 client", {5, 5, 1, 1}, thin, thick, {3, -3, 7, 38}},
    };
    for (const auto& c : cases) EXPECT_EQ(reinset_frame(c.frame, c.from, c.to), c.want) << c.name;
}

// titlebar_placement gives two offsets and a width inside the border, 300-2-2 = 296, held at 1 for
// a 3-wide frame; it returns nothing without a title bar in the decoration, for a frame width of 0
// or for a bar height of 0.
TEST(FrameGeometry, TitlebarPlacement) {
    FrameStyle s{};
    EXPECT_EQ(titlebar_placement(300, s, {true, true}), (TitlebarPlacement{2, 2, 296}));
    EXPECT_EQ(titlebar_placement(300, s, {true, false}), (TitlebarPlacement{0, 0, 300}));
    EXPECT_EQ(titlebar_placement(3, s, {true, true}), (TitlebarPlacement{2, 2, 1}));
    EXPECT_FALSE(titlebar_placement(300, s, {false, true}));
    EXPECT_FALSE(titlebar_placement(0, s, {true, true}));
    s.titlebar_height = 0;
    EXPECT_FALSE(titlebar_placement(300, s, {true, true}));
}

// fit_new_client shrinks a requested size to what the work area leaves inside the insets, 1920-2
// by 1080-22, keeps a smaller size as asked, and never goes below 1x1.
TEST(NewWindow, ClientSizeFitsTheWorkArea) {
    Insets in = frame_insets({1, 20, 8, false, false}, {true, true});  // 1,1,21,1
    Rect wa{0, 0, 1920, 1080};
    Size c = fit_new_client(3000, 2000, wa, in);
    EXPECT_EQ(c, (Size{1918, 1058}));
    // The fitted client's frame fills the work area exactly.
    EXPECT_EQ(frame_for_client(c.w, c.h, in), (Size{1920, 1080}));
    EXPECT_EQ(fit_new_client(400, 300, wa, in), (Size{400, 300}));
    EXPECT_EQ(fit_new_client(0, 0, wa, in), (Size{1, 1}));
    EXPECT_EQ(fit_new_client(500, 500, Rect{0, 0, 1, 10}, in), (Size{1, 1}));
}

TEST(NewWindow, Placement) {
    struct Case {
        const char* name;
        Placement policy;
        Rect monitor;
        uint16_t w, h;
        std::pair<int16_t, int16_t> want;
    };
    // Center puts the frame's middle on the monitor's: 1920 + (1920-400)/2 = 2680 and (1080-300)/2
    // = 390; a frame larger than the monitor goes to the monitor's top-left corner; None gives the
    // origin whatever the monitor.
    const Case cases[] = {
        {"center on second monitor", Placement::Center, {1920, 0, 1920, 1080}, 400, 300, {2680, 390}},
        {"center of a frame larger than the monitor", Placement::Center, {0, 0, 800, 600}, 1000, 700, {0, 0}},
        {"none", Placement::None, {100, 100, 800, 600}, 10, 10, {0, 0}},
    };
    for (const auto& c : cases) {
        // count is the cascade counter place_new_window reads and advances; each case here starts
        // from a fresh one.
        uint16_t count = 0;
        EXPECT_EQ(place_new_window(c.policy, c.monitor, count, c.w, c.h), c.want) << c.name;
    }
    // Cascade steps by 28 from 24 and starts over after eight windows.
    uint16_t count = 0;
    Rect m{0, 0, 1920, 1080};
    // The offset is 24 + 28 × (count mod 8): the ninth call, with count 8, is back at 24.
    const int16_t offsets[] = {24, 52, 80, 108, 136, 164, 192, 220, 24};
    for (int16_t off : offsets)
        EXPECT_EQ(place_new_window(Placement::Cascade, m, count, 400, 300), (std::pair<int16_t, int16_t>{off, off}));
    EXPECT_EQ(count, 9);
    // A cascaded frame that would run off the monitor is held inside it.
    count = 7;
    // Count 7 gives offset 220, and 220+400 > 500 and 220+300 > 400, so the frame is pulled back
    // to 500-400 and 400-300.
    EXPECT_EQ(place_new_window(Placement::Cascade, Rect{0, 0, 500, 400}, count, 400, 300),
              (std::pair<int16_t, int16_t>{100, 100}));
    // The counter is a uint16_t and wraps to 0 after 65535.
    count = 65535;
    place_new_window(Placement::Cascade, m, count, 1, 1);
    EXPECT_EQ(count, 0);
    // keeps_own_position is true for any position but (0, 0), or when the third argument is set;
    // only (0, 0) without it is false.
    EXPECT_TRUE(keeps_own_position(0, 5, false));
    EXPECT_TRUE(keeps_own_position(0, 0, true));
    EXPECT_FALSE(keeps_own_position(0, 0, false));
}

// A frame at a place its program chose is held on the work area: its
// top-left corner inside, all of it where it fits.
TEST(NewWindow, ProgramPlacedFrameKeptOnTheWorkArea) {
    const Rect wa{0, 30, 1920, 1050};  // under a 30-pixel top panel
    struct Case {
        const char* name;
        std::pair<int16_t, int16_t> at;
        Size frame;
        std::pair<int16_t, int16_t> want;
    };
    // onto_work_area moves the frame only as far as it must: past the right edge 1800 becomes
    // 1920-402 = 1518 and 1000 becomes 1080-322 = 758; a frame wider or taller than the area is
    // held at the area's top-left, (0, 30).
    const Case cases[] = {
        {"above the top edge", {9, -11}, {402, 322}, {9, 30}},
        {"left of the left edge", {-40, 200}, {402, 322}, {0, 200}},
        {"inside stays", {500, 400}, {402, 322}, {500, 400}},
        {"past the right and bottom edges", {1800, 1000}, {402, 322}, {1518, 758}},
        {"larger than the work area", {-5, 100}, {2000, 1200}, {0, 30}},
    };
    for (const auto& c : cases) EXPECT_EQ(onto_work_area(c.at, c.frame, wa), c.want) << c.name;
    // On a second monitor, its own work area.
    EXPECT_EQ(onto_work_area({1925, -11}, {402, 322}, Rect{1920, 0, 1920, 1080}), (std::pair<int16_t, int16_t>{1925, 0}));
}

// A place the user gave, or a shown window's own move, keeps the window where
// the user can reach it: some of its title bar on a monitor, and 48 pixels of
// it along each axis on the monitors taken together; short of that it moves
// just enough onto the work area of the monitor it mostly covers, its title
// bar whole; on no monitor it goes wholly onto the primary's work area.
TEST(Reach, APlaceIsKeptWhereTheUserCanReachTheWindow) {
    // Each MonitorArea is a rectangle, a primary flag and a third flag; this single monitor is
    // primary and its work area loses 30 rows to a panel.
    const MonitorArea one[] = {{{0, 0, 1920, 1080}, true, false}};
    const Rect panelled[] = {{0, 30, 1920, 1050}};  // under a 30-pixel top panel
    // A small monitor right of a big one, the big one primary.
    const MonitorArea two[] = {{{0, 0, 1920, 1080}, true, false}, {{1920, 0, 1280, 720}, false, false}};
    const Rect own[] = {two[0].rect, two[1].rect};
    // A laptop under an external monitor; and an L: a third monitor right of
    // the upper one, nothing right of the lower one.
    const MonitorArea stacked[] = {{{0, 0, 1920, 1080}, true, false}, {{0, 1080, 1920, 1080}, false, false}};
    const Rect stacked_own[] = {stacked[0].rect, stacked[1].rect};
    const MonitorArea ell[] = {stacked[0], stacked[1], {{1920, 0, 1920, 1080}, false, false}};
    const Rect ell_own[] = {ell[0].rect, ell[1].rect, ell[2].rect};
    // Two monitors on the same rectangle, so covered pixels must be counted once, not per monitor.
    const MonitorArea mirrored[] = {stacked[0], {stacked[0].rect, false, false}};
    using Pos = std::pair<int16_t, int16_t>;
    struct Case {
        const char* name;
        std::span<const MonitorArea> monitors;
        std::span<const Rect> work_areas;
        Rect frame;
        uint16_t titlebar;
        Pos want;
    };
    // Reach is judged on the monitors, not the work area, so a title bar under the panel or partly
    // above the screen stays. When short, only the short axis moves, just so 48 pixels show within
    // the work area: 1873 becomes 1872, -394 becomes 48-404 = -356, and with no title bar -304
    // becomes 30+48-324 = -246. A title bar taller than 48 shows whole (1080-60 = 1020), a frame
    // narrower than 48 its whole width (1920-30 = 1890); a title bar wholly off comes to y 30; on
    // no monitor, 2500 becomes 1920-404 = 1516.
    const Case cases[] = {
        {"wholly on", one, panelled, {100, 100, 404, 324}, 22, {100, 100}},
        {"title bar partly above the screen", one, panelled, {8, -12, 404, 324}, 22, {8, -12}},
        {"title bar under a panel", one, panelled, {100, 5, 404, 324}, 22, {100, 5}},
        {"48 pixels at the right edge", one, panelled, {1872, 100, 404, 324}, 22, {1872, 100}},
        {"47 pixels at the right edge", one, panelled, {1873, 100, 404, 324}, 22, {1872, 100}},
        {"10 pixels at the left edge", one, panelled, {-394, 100, 404, 324}, 22, {-356, 100}},
        {"20x10 at the bottom-right corner", one, panelled, {1900, 1070, 404, 324}, 22, {1872, 1032}},
        {"title bar wholly above the screen", one, panelled, {100, -30, 404, 324}, 22, {100, 30}},
        {"a title bar taller than 48 shows whole", one, panelled, {100, 1050, 404, 324}, 60, {100, 1020}},
        {"narrower than 48: all of its width", one, panelled, {1900, 100, 30, 324}, 22, {1890, 100}},
        {"no title bar: 48 pixels of its height", one, panelled, {100, -250, 404, 324}, 0, {100, -250}},
        {"no title bar, 20 pixels of its height", one, panelled, {100, -304, 404, 324}, 0, {100, -246}},
        {"right of the screen", one, panelled, {2500, 100, 404, 324}, 22, {1516, 100}},
        {"far above and left", one, panelled, {-3000, -3000, 404, 324}, 22, {0, 30}},
        {"across two monitors", two, own, {1800, 300, 404, 324}, 22, {1800, 300}},
        {"below the small monitor, 20 pixels on it", two, own, {2000, 700, 404, 324}, 22, {2000, 672}},
        {"on neither: onto the primary", two, own, {2000, 800, 404, 324}, 22, {1516, 756}},
        {"narrower than 48 across the border", two, own, {1890, 300, 40, 324}, 22, {1890, 300}},
        {"across a stacked seam, 40 rows above it", stacked, stacked_own, {300, 1040, 604, 424}, 22, {300, 1040}},
        {"across a stacked seam, title bar wholly above it", stacked, stacked_own, {300, 1045, 604, 424}, 22,
         {300, 1045}},
        {"title bar 1 row above a stacked seam", stacked, stacked_own, {300, 1079, 604, 424}, 22, {300, 1079}},
        {"10 rows on the lower monitor", stacked, stacked_own, {300, 2150, 604, 424}, 22, {300, 2112}},
        {"in the inner corner of an L", ell, ell_own, {1900, 1050, 604, 424}, 22, {1900, 1050}},
        {"in an L's empty corner, 5 rows on the right monitor", ell, ell_own, {1930, 1075, 604, 424}, 22,
         {1930, 1032}},
        {"in an L's empty corner, 20 columns on the lower monitor", ell, ell_own, {1900, 1100, 604, 424}, 22,
         {1872, 1100}},
        {"30 rows on mirrored monitors are 30 rows", mirrored, stacked_own, {100, 1050, 404, 324}, 22, {100, 1032}},
    };
    // With several monitors the 48 pixels may span a seam, as 40 columns from 1890 do. A frame
    // short on the monitor it mostly covers is moved by that monitor's edge: 20 rows on the small
    // one below y 720 give 720-48 = 672, and 5 rows on the L's right monitor give 1080-48 = 1032.
    // Mirrored monitors show the same 30 rows once, so that frame still moves.
    for (const auto& c : cases)
        EXPECT_EQ(within_reach(c.frame, c.titlebar, c.monitors, c.work_areas), c.want) << c.name;
}

// A frame a monitor change carries keeps its offset on the monitor it comes
// to, held on that monitor's work area: its title bar under no panel, a frame
// wider or taller than the work area at its edge.
TEST(Reach, ACarriedFrameLandsOnTheWorkArea) {
    // The frame keeps its offset from the top-left of from on to: 1380-1280 = 100 columns, and the
    // same rows.
    const Rect from{1280, 0, 1920, 1080}, to{0, 0, 1280, 720};
    const Rect wa{0, 36, 1280, 684};  // under a 36-pixel top panel
    struct Case {
        const char* name;
        Rect frame;
        std::pair<int16_t, int16_t> want;
    };
    // An offset of (100, 500) would end the frame at 824 on a 720-row monitor, so y becomes
    // 720-324 = 396; a y of 10 lies under the 36-row panel and becomes 36; an x of -80 becomes 0;
    // a frame taller than the work area's 684 rows, though not the monitor's 720, goes to the work
    // area's top.
    const Case cases[] = {
        {"larger than the work area", {1400, 100, 1604, 924}, {0, 36}},
        {"its offset would put its title bar under the panel", {1380, 10, 404, 324}, {100, 36}},
        {"pulled back onto the monitor", {1380, 500, 404, 324}, {100, 396}},
        {"taller than the work area, not the monitor", {1380, 100, 404, 700}, {100, 36}},
        {"left of the old monitor", {1200, 100, 404, 324}, {0, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(carry_onto_work_area(c.frame, from, to, wa), c.want) << c.name;
    // The monitor it comes to stands where the one that went stood.
    EXPECT_EQ(carry_onto_work_area({300, 10, 404, 324}, to, to, wa), (std::pair<int16_t, int16_t>{300, 36}));
}

// Requests use the X value-mask bits 0x1 x, 0x2 y, 0x4 width and 0x8 height; fields with no bit
// set are ignored, as the 7, 7 and 9 of the width-only case are. Sizes are client sizes, and the
// frame adds 4 columns and 24 rows.
TEST(ConfigureRequest, ClampedToTheWorkArea) {
    Insets in = frame_insets({2, 20, 8, false, false}, {true, true});  // 2,2,22,2
    FrameGeometry f{100, 50, 404, 324, 324, false};
    Rect wa{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        ConfigureRequest req;
        FrameGeometry frame;
        ConfigureOutcome want;
    };
    // The huge request fills the work area, frame 1920x1080 and client 1916x1056; a position is
    // the frame's and x -10 is not pulled back; a zero size gives a 1x1 client in a 5x25 frame; a
    // shaded frame stays 24 rows tall while its unshaded height becomes 500+24 = 524.
    const Case cases[] = {
        {"huge request", {0xF, 0, 0, 5000, 5000}, f, {{0, 0, 1920, 1080, 1080, false}, {1916, 1056}}},
        {"width only keeps the position", {0x4, 7, 7, 600, 9}, f, {{100, 50, 604, 324, 324, false}, {600, 300}}},
        {"position only", {0x3, -10, 20, 0, 0}, f, {{-10, 20, 404, 324, 324, false}, {400, 300}}},
        {"zero size", {0xC, 0, 0, 0, 0}, f, {{100, 50, 5, 25, 25, false}, {1, 1}}},
        {"shaded keeps its height", {0x8, 0, 0, 0, 500}, {100, 50, 404, 24, 324, true},
         {{100, 50, 404, 24, 524, true}, {400, 500}}},
    };
    for (const auto& c : cases) EXPECT_EQ(clamp_configure_request(c.req, c.frame, wa, in), c.want) << c.name;
}

// configure_request_of turns a move-resize message into a ConfigureRequest. Its 32-bit values are
// read as signed and held to the 16-bit range: 100000 gives 32767, -100000 gives -32768, -40
// stays; a width read as 0 or below becomes 1. 0x30FF sets only gravity and source bits, so
// nothing changes.
TEST(MoveResizeWindow, PositionsClampAndSizesAreClientSizes) {
    Insets in = frame_insets({2, 20, 8, false, false}, {true, true});  // 2,2,22,2
    FrameGeometry f{100, 50, 404, 324, 324, false};
    Rect wa{0, 0, 1920, 1080};
    using R = MoveResizeRequest;
    struct Case {
        const char* name;
        MoveResizeRequest req;
        FrameGeometry frame;
        ConfigureOutcome want;
    };
    // The huge width gives a 1920 frame, so x moves from 100 to 0 to keep it on the work area. In
    // the shaded south-east case the right edge stays at 100+404 = 504, so the 304 frame moves to
    // x 200, while y stays at 50.
    const Case cases[] = {
        {"everything", {R::X | R::Y | R::WIDTH | R::HEIGHT, 10, 20, 400, 300}, f,
         {{10, 20, 404, 324, 324, false}, {400, 300}}},
        {"no flags: gravity and source bits alone change nothing", {0x30FF, 1, 2, 3, 4}, f, {f, {400, 300}}},
        {"x far right clamps", {R::X, 100000, 0, 0, 0}, f, {{32767, 50, 404, 324, 324, false}, {400, 300}}},
        {"y negative", {R::Y, 0, uint32_t(-40), 0, 0}, f, {{100, -40, 404, 324, 324, false}, {400, 300}}},
        {"x far left clamps", {R::X, uint32_t(-100000), 0, 0, 0}, f, {{-32768, 50, 404, 324, 324, false}, {400, 300}}},
        {"width 0 is 1", {R::WIDTH, 0, 0, 0, 0}, f, {{100, 50, 5, 324, 324, false}, {1, 300}}},
        {"negative width is 1", {R::WIDTH, 0, 0, uint32_t(-5), 0}, f, {{100, 50, 5, 324, 324, false}, {1, 300}}},
        {"a huge width is held to the work area", {R::WIDTH, 0, 0, 0x7FFFFFFF, 0}, f,
         {{0, 50, 1920, 324, 324, false}, {1916, 300}}},
        // Shaded: the frame stays rolled up; the client takes the new height.
        {"shaded", {R::HEIGHT, 0, 0, 0, 200}, {100, 50, 404, 24, 324, true},
         {{100, 50, 404, 24, 224, true}, {400, 200}}},
        // Rolled up, its bar stays where it is whatever the height it unshades to.
        {"shaded, south-east", {R::WIDTH | R::HEIGHT | 9, 0, 0, 300, 200}, {100, 50, 404, 24, 324, true},
         {{200, 50, 304, 24, 224, true}, {300, 200}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clamp_configure_request(configure_request_of(c.req), c.frame, wa, in), c.want) << c.name;
}

// A client's size hints as the managing code applies them.
SizeConstraint hinted(icccm::SizeHints h) {
    // The hints are captured by value, so the returned constraint does not depend on the
    // argument's lifetime; lead is passed straight to icccm::constrain_size.
    return [h](Size s, SizeLead lead) {
        auto [w, hh] = icccm::constrain_size(h, s.w, s.h, lead);
        return Size{w, hh};
    };
}

TEST(Gravity, TheNamedPointOfTheClientIsTheFramesAndGoesBackThere) {
    namespace g = gravity;
    // A 100x50 client with a border of 1 (outer 102x52) at the bottom-right
    // corner of a 1280x1024 screen, as "-0-0" puts it; its frame is 104x80.
    const Insets in{2, 2, 22, 8};
    // Fields are the client's x, y, width, height and border; its outer box is 102x52 from (1178,
    // 972), ending at (1280, 1024).
    const ClientPlace client{1178, 972, 100, 50, 1};
    const Size frame{104, 80};
    struct Case {
        const char* name;
        int32_t gravity;
        std::pair<int16_t, int16_t> want;
    };
    // frame_position puts the frame so the point the gravity names sits where that point is on the
    // client's outer box: for north the middle 1178+51 = 1229 gives 1229-52 = 1177; for south the
    // bottom 1024 gives 1024-80 = 944; static keeps the client's inside at (1179, 973), giving
    // (1179-2, 973-22).
    const Case cases[] = {
        {"none given is north-west", 0, {1178, 972}},
        {"north-west: outer top-left corner", g::NORTH_WEST, {1178, 972}},
        {"north: middle of the top edge", g::NORTH, {1177, 972}},
        {"north-east: top-right corner", g::NORTH_EAST, {1176, 972}},
        {"west: middle of the left edge", g::WEST, {1178, 958}},
        {"center", g::CENTER, {1177, 958}},
        {"east", g::EAST, {1176, 958}},
        {"south-west", g::SOUTH_WEST, {1178, 944}},
        {"south", g::SOUTH, {1177, 944}},
        {"south-east: frame ends at the screen's edges", g::SOUTH_EAST, {1176, 944}},
        {"static: the client's inside stays put", g::STATIC, {1177, 951}},
        {"out of range is north-west", 11, {1178, 972}},
    };
    // client_position must invert frame_position for every gravity, including 0 and 11, which both
    // act as north-west.
    for (const auto& c : cases) {
        EXPECT_EQ(frame_position(c.gravity, client, frame, in), c.want) << c.name;
        // Handed back from that frame, the client is where it asked to be.
        EXPECT_EQ(client_position(c.gravity, c.want.first, c.want.second, frame, Size{100, 50}, 1, in),
                  (std::pair<int16_t, int16_t>{1178, 972}))
            << c.name;
    }
    // Halves of an odd difference: the way back lands on the same pixel.
    auto f = frame_position(g::CENTER, {10, 10, 101, 51, 0}, frame, in);
    EXPECT_EQ(client_position(g::CENTER, f.first, f.second, frame, Size{101, 51}, 0, in),
              (std::pair<int16_t, int16_t>{10, 10}));
    // The frame's corner would be at 32767+10-1 = 32776 with no insets; it is held at 32767.
    EXPECT_EQ(frame_position(g::SOUTH_EAST, {32767, 32767, 10, 10, 0}, Size{1, 1}, {}),
              (std::pair<int16_t, int16_t>{32767, 32767}));
}

// fill_area gives the client the area less the insets, 1916x1010 here, lets the constraint change
// it, then centres the frame in the area, or starts it at the area's corner when it is larger.
TEST(FillArea, HintsHoldTheFrameCentredInTheArea) {
    const Insets in{2, 2, 22, 8};
    const Rect area{0, 0, 1920, 1040};
    icccm::SizeHints max;
    max.max = {400, 300};
    icccm::SizeHints cells;  // a terminal: 6x13 cells, base 2x2
    cells.increment = {6, 13};
    cells.base = {2, 2};
    icccm::SizeHints huge;
    huge.min = {3000, 2000};
    struct Case {
        const char* name;
        SizeConstraint constrain;
        Rect want;
    };
    // A 400x300 maximum gives a 404x330 frame at ((1920-404)/2, (1040-330)/2) = (758, 355). With
    // 6x13 cells on a base of 2, 1010 rows hold 77 cells, 77×13+2 = 1003, so the frame is 1033
    // tall at y 3, while 1916 = 319×6+2 columns fit exactly.
    const Case cases[] = {
        {"no hints fill the area", {}, area},
        {"a maximum is centred", hinted(max), {758, 355, 404, 330}},
        {"whole cells, centred", hinted(cells), {0, 3, 1920, 1033}},
        {"a minimum beyond the area starts at its edge", hinted(huge), {0, 0, 3004, 2030}},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_area(area, in, c.constrain), c.want) << c.name;
    // Undecorated (fullscreen fill), from an area off the origin.
    EXPECT_EQ(fill_area({100, 40, 1000, 700}, {}, hinted(max)), (Rect{400, 240, 400, 300}));
}

// The sixth and seventh request fields are the gravity and the border width; the gravity's point
// on the client's outer box, border included, is what the requested position sets.
TEST(ConfigureRequest, GravityPlacesTheFrameAndHintsHoldTheSize) {
    Insets in = frame_insets({2, 20, 8, false, false}, {true, true});  // 2,2,22,2
    FrameGeometry f{100, 50, 404, 324, 324, false};
    Rect wa{0, 0, 1920, 1080};
    icccm::SizeHints bounds;
    bounds.min = {200, 150};
    bounds.max = {400, 300};
    icccm::SizeHints four_three;
    four_three.aspect = icccm::SizeHints::Aspect{4, 3, 4, 3};
    struct Case {
        const char* name;
        ConfigureRequest req;
        SizeConstraint constrain;
        ConfigureOutcome want;
    };
    // Border 1 makes the outer box 302x202 ending at (1920, 1080), so the 304x224 frame starts at
    // (1616, 856); keeping the 400x300 size, 404x324 ends there from (1516, 756).
    const Case cases[] = {
        // The outer bottom-right corner of 300x200 with a border of 1 at
        // (1920, 1080): the frame's corner is there too.
        {"south-east move and size", {0xF, 1618, 878, 300, 200, gravity::SOUTH_EAST, 1}, {},
         {{1616, 856, 304, 224, 224, false}, {300, 200}}},
        {"south-east move keeps the size", {0x3, 1518, 778, 0, 0, gravity::SOUTH_EAST, 1}, {},
         {{1516, 756, 404, 324, 324, false}, {400, 300}}},
        {"north-west move is the frame's", {0x3, 10, 20, 0, 0, gravity::NORTH_WEST, 1}, {},
         {{10, 20, 404, 324, 324, false}, {400, 300}}},
        {"above the maximum", {0xC, 0, 0, 900, 900}, hinted(bounds), {{100, 50, 404, 324, 324, false}, {400, 300}}},
        {"below the minimum", {0xC, 0, 0, 50, 50}, hinted(bounds), {{100, 50, 204, 174, 174, false}, {200, 150}}},
        {"width alone", {0x4, 0, 0, 50, 0}, hinted(bounds), {{100, 50, 204, 324, 324, false}, {200, 300}}},
        // A size without a position keeps the point the gravity names.
        {"south-east size alone keeps the bottom-right corner", {0xC, 0, 0, 300, 200, gravity::SOUTH_EAST, 1}, {},
         {{200, 150, 304, 224, 224, false}, {300, 200}}},
        {"south size alone keeps the bottom centre", {0xC, 0, 0, 300, 200, gravity::SOUTH}, {},
         {{150, 150, 304, 224, 224, false}, {300, 200}}},
        {"center width alone keeps the middle", {0x4, 0, 0, 500, 0, gravity::CENTER}, {},
         {{50, 50, 504, 324, 324, false}, {500, 300}}},
        {"static size alone keeps the client", {0xC, 0, 0, 300, 200, gravity::STATIC}, {},
         {{100, 50, 304, 224, 224, false}, {300, 200}}},
        {"x given, the height keeps the bottom", {0x9, 10, 0, 0, 200, gravity::SOUTH_WEST}, {},
         {{10, 150, 404, 224, 224, false}, {400, 200}}},
        {"grown past the work area's edge, back inside it", {0xC, 0, 0, 1900, 1000}, {},
         {{16, 50, 1904, 1024, 1024, false}, {1900, 1000}}},
        // The side asked for leads an aspect ratio; the other may grow only
        // as far as the work area.
        {"a ratio: the width leads", {0xC, 0, 0, 800, 400}, hinted(four_three),
         {{100, 50, 804, 624, 624, false}, {800, 600}}},
        {"a ratio: the height alone leads", {0x8, 0, 0, 0, 150}, hinted(four_three),
         {{100, 50, 204, 174, 174, false}, {200, 150}}},
        {"a ratio: the height stays within the work area", {0xC, 0, 0, 1900, 400}, hinted(four_three),
         {{100, 50, 537, 424, 424, false}, {533, 400}}},
    };
    // A size alone keeps the gravity's point of the frame spanning 100..504 by 50..374: south-east
    // gives (504-304, 374-224) = (200, 150), south keeps centre 302 for x 150, centre keeps 302
    // for x 50. A 1904 frame from x 100 would end at 2004, so x becomes 1920-1904 = 16. For 4:3,
    // width 1900 needs 1425 rows, more than the 1056 the work area leaves, so height 400 leads and
    // the width becomes 533.
    for (const auto& c : cases)
        EXPECT_EQ(clamp_configure_request(c.req, f, wa, in, c.constrain), c.want) << c.name;
    // Placed partly below the bottom by its own geometry, it grows down: its
    // bottom comes back to the work area's; grown up from there, its top stops
    // at the work area's top.
    const FrameGeometry low{100, 900, 404, 224, 224, false};
    // The low frame, 324 rows from 900, would end at 1224, so its bottom comes to 1080 and y to
    // 756; the high one, grown up by 100 from 20 under south gravity, stops at 0.
    EXPECT_EQ(clamp_configure_request({0x8, 0, 0, 0, 300}, low, wa, in).frame, (FrameGeometry{100, 756, 404, 324, 324, false}));
    const FrameGeometry high{100, 20, 404, 224, 224, false};
    EXPECT_EQ(clamp_configure_request({0x8, 0, 0, 0, 300, gravity::SOUTH}, high, wa, in).frame,
              (FrameGeometry{100, 0, 404, 324, 324, false}));
    // Grown far past the work area and shrunk again towards its far corner,
    // which lies beyond the area, it comes back into the area.
    const FrameGeometry vast{0, 0, 32767, 32767, 32767, false};
    // Shrunk towards its corner near 32767, the 104x124 frame would lie far past the area, so it
    // comes to (1920-104, 1080-124).
    EXPECT_EQ(clamp_configure_request({0xC, 0, 0, 100, 100, gravity::SOUTH_EAST}, vast, wa, in).frame,
              (FrameGeometry{1816, 956, 104, 124, 124, false}));
    // One already off the area, put there by the user, stays where it is.
    const FrameGeometry aside{-600, 50, 404, 324, 324, false};
    EXPECT_EQ(clamp_configure_request({0x4, 0, 0, 300, 0}, aside, wa, in).frame,
              (FrameGeometry{-600, 50, 304, 324, 324, false}));
}

// A shown window's own request is held by the monitors the frame it asks for
// covers, not by the one under its corner: a size alone grows where the frame
// stands while it stays on the monitors, a size is cut to the monitor that
// frame mostly covers, and a place it asks for stays within reach.
TEST(ConfigureRequest, HeldByTheMonitorsTheFrameCovers) {
    const Insets in = frame_insets({2, 20, 8, false, false}, {true, true});  // 2,2,22,2
    const MonitorArea side_by_side[] = {{{0, 0, 1920, 1080}, true, false}, {{1920, 0, 1920, 1080}, false, false}};
    const MonitorArea small_beside_big[] = {{{0, 0, 1280, 720}, true, false}, {{1280, 0, 1920, 1080}, false, false}};
    const MonitorArea one[] = {{{0, 0, 1920, 1080}, true, false}};
    constexpr uint16_t SIZE = 0xC, ALL = 0xF, PLACE = 0x3;
    struct Case {
        const char* name;
        std::span<const MonitorArea> monitors;
        FrameGeometry frame;
        ConfigureRequest req;
        ConfigureOutcome want;
    };
    // Grown from x 3600 on two 1920-wide monitors it would end at 4504, past 3840, so x becomes
    // 2936. East gravity keeps the right edge 2354 and puts x at 1450; the frame then lies mostly
    // on the left monitor and fits. 2404x1424 is cut to the big monitor's 1920x1080, client
    // 1916x1056. Moves stay in reach as within_reach holds them: 2300 becomes 1920-404 = 1516, and
    // a 20x10 showing moves to (1872, 1032).
    const Case cases[] = {
        {"mostly on the right, grown", side_by_side, {1800, 300, 404, 324, 324, false}, {SIZE, 0, 0, 900, 650},
         {{1800, 300, 904, 674, 674, false}, {900, 650}}},
        {"on the left, grown across", side_by_side, {1500, 300, 404, 324, 324, false}, {SIZE, 0, 0, 900, 650},
         {{1500, 300, 904, 674, 674, false}, {900, 650}}},
        {"grown a little across, still mostly left", side_by_side, {1500, 300, 404, 324, 324, false},
         {SIZE, 0, 0, 500, 300}, {{1500, 300, 504, 324, 324, false}, {500, 300}}},
        {"grown past the outer edge, back inside", side_by_side, {3600, 300, 204, 124, 124, false},
         {SIZE, 0, 0, 900, 650}, {{2936, 300, 904, 674, 674, false}, {900, 650}}},
        {"east gravity grown leftwards, now mostly left", side_by_side, {1950, 300, 404, 324, 324, false},
         {SIZE, 0, 0, 900, 300, gravity::EAST}, {{1450, 300, 904, 324, 324, false}, {900, 300}}},
        {"a size mostly on the big monitor", small_beside_big, {1200, 100, 404, 324, 324, false},
         {SIZE, 0, 0, 1800, 900}, {{1200, 100, 1804, 924, 924, false}, {1800, 900}}},
        {"a place and size mostly on the big monitor", small_beside_big, {100, 100, 404, 324, 324, false},
         {ALL, 1200, 100, 1800, 900}, {{1200, 100, 1804, 924, 924, false}, {1800, 900}}},
        {"too large: cut to the big monitor only", small_beside_big, {1200, 100, 404, 324, 324, false},
         {SIZE, 0, 0, 2400, 1400}, {{1200, 0, 1920, 1080, 1080, false}, {1916, 1056}}},
        {"a move off every monitor", one, {100, 300, 404, 324, 324, false}, {PLACE, 2300, 300, 0, 0},
         {{1516, 300, 404, 324, 324, false}, {400, 300}}},
        {"a move showing 20x10", one, {100, 300, 404, 324, 324, false}, {PLACE, 1900, 1070, 0, 0},
         {{1872, 1032, 404, 324, 324, false}, {400, 300}}},
        {"a move partly off, in reach", one, {100, 300, 404, 324, 324, false}, {PLACE, -200, 900, 0, 0},
         {{-200, 900, 404, 324, 324, false}, {400, 300}}},
        {"a size alone leaves a window off the screen where it is", one, {-600, 50, 404, 324, 324, false},
         {SIZE, 0, 0, 300, 300}, {{-600, 50, 304, 324, 324, false}, {300, 300}}},
    };
    // Each monitor's work area is its whole rectangle, so no panel plays a part in these results.
    for (const auto& c : cases) {
        std::vector<Rect> work_areas;
        for (const auto& m : c.monitors) work_areas.push_back(m.rect);
        EXPECT_EQ(hold_configure_request(c.req, c.frame, in, {}, c.monitors, work_areas), c.want) << c.name;
    }
}

// The gravity comes from the request's low bits, and when they are 0 from the sixth field; with no
// border, south-east puts the 304x224 frame's corner at the client's (1300, 1000), so it starts at
// (996, 776), and static keeps the client's inside at (1000, 800), frame at (998, 778).
TEST(MoveResizeWindow, TheRequestsGravityOrTheClientsPlacesTheFrameAndHintsHoldTheSize) {
    Insets in = frame_insets({2, 20, 8, false, false}, {true, true});  // 2,2,22,2
    FrameGeometry f{100, 50, 404, 324, 324, false};
    Rect wa{0, 0, 1920, 1080};
    using R = MoveResizeRequest;
    const uint32_t all = R::X | R::Y | R::WIDTH | R::HEIGHT;
    icccm::SizeHints bounds;
    bounds.min = {200, 150};
    bounds.max = {400, 300};
    struct Case {
        const char* name;
        MoveResizeRequest req;
        SizeConstraint constrain;
        ConfigureOutcome want;
    };
    const Case cases[] = {
        {"gravity 0 takes the client's", {all, 1000, 800, 300, 200, gravity::SOUTH_EAST}, {},
         {{996, 776, 304, 224, 224, false}, {300, 200}}},
        {"the request's gravity wins", {all | gravity::NORTH_WEST, 1000, 800, 300, 200, gravity::SOUTH_EAST}, {},
         {{1000, 800, 304, 224, 224, false}, {300, 200}}},
        {"static", {all | gravity::STATIC, 1000, 800, 300, 200}, {}, {{998, 778, 304, 224, 224, false}, {300, 200}}},
        {"a pager's 900x900 meets the maximum", {all, 10, 10, 900, 900}, hinted(bounds),
         {{10, 10, 404, 324, 324, false}, {400, 300}}},
        {"a pager's 50x50 meets the minimum", {all, 10, 10, 50, 50}, hinted(bounds),
         {{10, 10, 204, 174, 174, false}, {200, 150}}},
        {"a move alone keeps the size", {R::X, 10, 0, 0, 0}, hinted(bounds), {{10, 50, 404, 324, 324, false}, {400, 300}}},
        {"a size alone keeps the request's corner", {R::WIDTH | R::HEIGHT | gravity::SOUTH_EAST, 0, 0, 300, 200}, {},
         {{200, 150, 304, 224, 224, false}, {300, 200}}},
        {"a size alone keeps the client's corner", {R::WIDTH | R::HEIGHT, 0, 0, 300, 200, gravity::SOUTH_EAST}, {},
         {{200, 150, 304, 224, 224, false}, {300, 200}}},
        {"a size alone grown past the work area's edge, back inside it", {R::WIDTH | R::HEIGHT, 0, 0, 1900, 1000}, {},
         {{16, 50, 1904, 1024, 1024, false}, {1900, 1000}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clamp_configure_request(configure_request_of(c.req), f, wa, in, c.constrain), c.want) << c.name;
}

// corner_radius caps the wanted radius at half the smaller side: a 10-wide frame gives 5, a 1-high
// one 0, and 300x200 keeps 8.
TEST(CornerShape, RadiusAndRows) {
    EXPECT_EQ(corner_radius(8, 10, 300), 5);
    EXPECT_EQ(corner_radius(8, 300, 1), 0);
    EXPECT_EQ(corner_radius(8, 300, 200), 8);

    // Top corners rounded, bottom square: the inset rows of a circle of
    // radius 8, then one rectangle down to the bottom edge.
    EXPECT_EQ(corner_rows(300, 200, 8, true, false),
              (std::vector<MaskRect>{{5, 0, 290, 1}, {3, 1, 294, 1}, {2, 2, 296, 1}, {1, 3, 298, 2}, {0, 5, 300, 195}}));
    // Bottom only: the same rows upside down.
    EXPECT_EQ(corner_rows(300, 200, 8, false, true),
              (std::vector<MaskRect>{{0, 0, 300, 195}, {1, 195, 298, 2}, {2, 197, 296, 1}, {3, 198, 294, 1},
                                     {5, 199, 290, 1}}));
    // A frame too tall for rows in 16 bits keeps its bottom corners square.
    EXPECT_EQ(corner_rows(100, 33000, 8, true, true).back(), (MaskRect{0, 5, 100, 32995}));
    // A radius too small to cut a pixel leaves the frame whole.
    EXPECT_EQ(corner_rows(40, 30, 1, true, true), (std::vector<MaskRect>{{0, 0, 40, 30}}));
}

// For every shape with a nonzero radius the rows must start at y 0, follow without gaps, sum to
// the height, be cut equally on both sides, never inset past the radius, and with both edges
// rounded mirror top to bottom; the 1x1 frame gets radius 0 and is skipped.
TEST(CornerShape, RowsTileTheFrameSymmetricallyAndBanded) {
    struct Case {
        uint16_t w, h, radius;
        bool top, bottom;
    };
    const Case cases[] = {{302, 229, 8, true, true}, {10, 300, 8, true, true}, {64, 64, 40, true, true},
                          {3000, 18, 200, true, false}, {1, 1, 8, true, true}};
    for (const Case& c : cases) {
        uint16_t r = corner_radius(c.radius, c.w, c.h);
        if (r == 0) continue;
        auto rows = corner_rows(c.w, c.h, r, c.top, c.bottom);
        int32_t y = 0;
        for (const MaskRect& m : rows) {
            EXPECT_EQ(m.y, y) << c.w << "x" << c.h << ": rows follow each other without gaps";
            EXPECT_EQ(m.x + m.w + m.x, c.w) << "left and right corners match";
            EXPECT_LE(m.x, r);
            y += m.h;
        }
        EXPECT_EQ(y, c.h) << c.w << "x" << c.h;
        if (c.top && c.bottom)
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i].x, rows[rows.size() - 1 - i].x) << "top and bottom corners mirror each other";
    }
}

// The Motif words read as flags, functions, decorations: flag 2 marks the decorations word valid,
// in which 1 means all, 2 a border and 8 a title bar. Decor lists the title bar first. With a
// valid word the type is ignored; without one an undecorated type removes both, and fewer than
// three words give no decoration at all.
TEST(Decoration, MotifHintsThenWindowType) {
    struct Case {
        const char* name;
        std::vector<uint32_t> motif;  // empty: no property
        bool undecorated_type;
        Decor want;
    };
    const Case cases[] = {
        {"no hints", {}, false, {true, true}},
        {"dock type", {}, true, {false, false}},
        {"decorations 0", {2, 0, 0}, false, {false, false}},
        {"title bar only", {2, 0, 8}, false, {true, false}},
        {"border only", {2, 0, 2}, false, {false, true}},
        {"all wins", {2, 0, 1}, false, {true, true}},
        {"all with title", {2, 0, 1 | 8}, false, {true, true}},
        {"too short", {2, 0}, false, {false, false}},
        {"decorations not valid: type decides", {1, 0, 0}, true, {false, false}},
        {"decorations not valid", {1, 0, 0}, false, {true, true}},
        {"motif beats type", {2, 0, 1}, true, {true, true}},
    };
    for (const auto& c : cases) {
        std::optional<std::span<const uint32_t>> m;
        if (!c.motif.empty()) m = std::span<const uint32_t>(c.motif);
        EXPECT_EQ(decide_decor(m, c.undecorated_type), c.want) << c.name;
    }
}

// has_fixed_size needs both a minimum and a maximum, equal to each other and not 0x0.
TEST(AllowedActions, FixedSize) {
    EXPECT_TRUE(has_fixed_size(SizePair{300, 200}, SizePair{300, 200}));
    EXPECT_FALSE(has_fixed_size(SizePair{0, 0}, SizePair{0, 0}));
    EXPECT_FALSE(has_fixed_size(SizePair{300, 200}, std::nullopt));
    EXPECT_FALSE(has_fixed_size(std::nullopt, SizePair{300, 200}));
    EXPECT_FALSE(has_fixed_size(SizePair{300, 200}, SizePair{301, 200}));
}

// remove_member erases the first match and keeps the active index on a valid tab: removing the
// active middle tab leaves index 1 on the next one, removing the active last tab moves it to the
// new last, removing a tab before the active one shifts it down by one, and an emptied list leaves
// 0.
TEST(Members, RemovalKeepsTheActiveTab) {
    struct Case {
        const char* name;
        std::vector<uint32_t> windows;
        size_t active;
        uint32_t remove;
        std::vector<uint32_t> want;
        size_t want_active;
    };
    const Case cases[] = {
        {"active middle tab", {10, 11, 12}, 1, 11, {10, 12}, 1},
        {"active last tab", {10, 11, 12}, 2, 12, {10, 11}, 1},
        {"inactive first tab", {10, 11, 12}, 2, 10, {11, 12}, 1},
        {"only member", {10}, 0, 10, {}, 0},
        {"first occurrence only", {10, 11, 10}, 0, 10, {11, 10}, 0},
    };
    // Each case is copied, since remove_member changes the list and index in place.
    for (auto c : cases) {
        EXPECT_TRUE(group::remove_member(c.windows, c.active, c.remove)) << c.name;
        EXPECT_EQ(c.windows, c.want) << c.name;
        EXPECT_EQ(c.active, c.want_active) << c.name;
    }
    std::vector<uint32_t> w{1};
    size_t a = 0;
    // A window not in the list gives false.
    EXPECT_FALSE(group::remove_member(w, a, 9));
}

// monitor_at returns the monitor holding the point; off every monitor it falls back to the
// primary, without one to the first whose third flag is false, and when all have it set to the
// first; with no monitors it returns 1x1 at the origin.
TEST(Monitors, PointChoice) {
    const MonitorArea two[] = {{{0, 0, 1920, 1080}, false, false}, {{1920, 0, 1920, 1080}, true, false}};
    EXPECT_EQ(monitor_at(two, 100, 100), two[0].rect);
    EXPECT_EQ(monitor_at(two, 2000, 10), two[1].rect);
    EXPECT_EQ(monitor_at(two, -5, -5), two[1].rect);
    const MonitorArea claimed[] = {{{0, 0, 1920, 1080}, false, true}, {{1920, 0, 1920, 1080}, false, false}};
    EXPECT_EQ(monitor_at(claimed, -5, -5), claimed[1].rect);
    const MonitorArea all_claimed[] = {{{0, 0, 10, 10}, false, true}, {{10, 0, 10, 10}, false, true}};
    EXPECT_EQ(monitor_at(all_claimed, -5, -5), all_claimed[0].rect);
    EXPECT_EQ(monitor_at({}, 5, 5), (Rect{0, 0, 1, 1}));
}

// monitor_of_rect picks the monitor with the largest overlap, the earlier one on a tie, as
// 1720..2120 lies 200 columns on each; with no overlap the rectangle's centre and then the same
// fallbacks as monitor_at decide.
TEST(Monitors, RectangleChoice) {
    const MonitorArea two[] = {{{0, 0, 1920, 1080}, false, false}, {{1920, 0, 1920, 1080}, true, false}};
    struct Case {
        const char* name;
        Rect r;
        Rect want;
    } cases[] = {
        {"inside the first", {100, 100, 400, 300}, two[0].rect},
        {"straddles, more on the second", {1800, 0, 400, 300}, two[1].rect},
        {"exact tie goes to the earlier", {1720, 0, 400, 300}, two[0].rect},
        {"off every monitor: the primary", {-900, -900, 100, 100}, two[1].rect},
        // Zero-sized overlaps do not count; the centre decides.
        {"empty rectangle on the first", {50, 50, 0, 0}, two[0].rect},
    };
    for (const auto& c : cases) EXPECT_EQ(monitor_of_rect(two, c.r), c.want) << c.name;
    const MonitorArea unflagged[] = {{{0, 0, 10, 10}, false, true}, {{10, 0, 10, 10}, false, false}};
    EXPECT_EQ(monitor_of_rect(unflagged, {500, 500, 5, 5}), unflagged[1].rect) << "unclaimed fallback";
    EXPECT_EQ(monitor_of_rect({}, {5, 5, 10, 10}), (Rect{0, 0, 1, 1}));
}

// work_area cuts each slit lying on this monitor from the edge it names, then the struts, then
// insets every side by the gap: a 64-row bottom slit leaves 1016 rows, and a gap of 8 then gives
// (8, 8) and 1920-16 by 1016-16. A gap larger than the area still leaves 1x1.
TEST(WorkArea, SlitsStrutsAndGap) {
    const Rect mon{0, 0, 1920, 1080};
    using config::SlitEdge;
    struct Case {
        const char* name;
        std::vector<SlitCut> slits;
        std::vector<Strut> struts;
        int32_t gap;
        Rect want;
    } cases[] = {
        {"bare monitor", {}, {}, 0, {0, 0, 1920, 1080}},
        {"bottom slit 64", {{{928, 1016, 64, 64}, SlitEdge::Bottom}}, {}, 0, {0, 0, 1920, 1016}},
        {"bottom slit 64 and gap 8", {{{928, 1016, 64, 64}, SlitEdge::Bottom}}, {}, 8, {8, 8, 1904, 1000}},
        {"top slit", {{{900, 0, 120, 48}, SlitEdge::Top}}, {}, 0, {0, 48, 1920, 1032}},
        {"left and right slits", {{{0, 500, 64, 80}, SlitEdge::Left}, {{1856, 500, 64, 80}, SlitEdge::Right}}, {}, 0,
         {64, 0, 1792, 1080}},
        {"slit on another monitor", {{{2848, 1016, 64, 64}, SlitEdge::Bottom}}, {}, 0, {0, 0, 1920, 1080}},
        {"strut after the slit", {{{0, 500, 64, 80}, SlitEdge::Left}}, {{30, 0, 1080, strut_side::TOP}}, 0,
         {64, 30, 1856, 1050}},
        {"gap larger than the area", {}, {}, 1000, {1000, 1000, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(work_area(mon, c.slits, c.struts, {1920, 1080}, c.gap), c.want) << c.name;
    // With no monitors the area is the stand-in rectangle moved by the gap.
    EXPECT_EQ(work_area({0, 0, 1, 1}, {}, {}, {1, 1}, 4), (Rect{4, 4, 1, 1}));
}

// centred_position centres the frame on each chosen axis and keeps the other coordinate:
// (1920-400)/2 = 760; a frame wider than the area overhangs, (1920-2000)/2 = -40, and -3/2
// truncates to -1.
TEST(Centring, FramesInAnArea) {
    const Rect area{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        Rect frame;
        bool h, v;
        std::pair<int16_t, int16_t> want;
    } cases[] = {
        {"both axes", {10, 20, 400, 300}, true, true, {760, 390}},
        {"horizontal only", {10, 20, 400, 300}, true, false, {760, 20}},
        {"vertical only", {10, 20, 400, 300}, false, true, {10, 390}},
        {"wider than the area overhangs both sides", {0, 0, 2000, 100}, true, false, {-40, 0}},
        {"odd overhang truncates toward zero", {0, 0, 1923, 100}, true, false, {-1, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(centred_position(c.frame, area, c.h, c.v), c.want) << c.name;
    // 32000 + (60000-100)/2 = 61950 is held at 32767; rect_centre likewise holds 32000+1000 at
    // 32767, while y gives -100+25 = -75.
    EXPECT_EQ(centred_position({0, 0, 100, 300}, {32000, 0, 60000, 1}, true, false).first, 32767) << "clamped";
    EXPECT_EQ(rect_centre({32000, -100, 2000, 50}), (std::pair<int16_t, int16_t>{32767, -75}));
}
