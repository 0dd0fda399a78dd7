// The menu's pure rules: size and place, the key table, and the exact rows of
// every menu builder.
#include <gtest/gtest.h>

#include "wm/model/menu.h"

namespace halvane::wm {
namespace {

using config::MenuItem;
using K = menu::KeyOutcome::Kind;
using Op = WindowOp;
using S = SubmenuSource::Kind;

// Reduces rows to their labels so whole menus can be compared with one EXPECT_EQ against a list of
// strings.
std::vector<std::string> labels(const std::vector<MenuRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.label);
    return out;
}

// Builds rows with no icon and the do-nothing action, for tests where only the row count or the
// labels matter.
std::vector<MenuRow> plain_rows(std::vector<std::string> names) {
    std::vector<MenuRow> rows;
    for (auto& n : names) rows.push_back({std::move(n), std::nullopt, MenuAction::nothing()});
    return rows;
}

// ---- Size and place.

TEST(MenuGeometry, RowHeightIsFontSizeTimesOnePointSixAtLeastEighteen) {
    // Each case pairs a font size with the expected row height. 12 × 1.6 = 19.2 gives 19, while 10
    // × 1.6 = 16 is raised to 18. Zero and negative sizes also give 18, and a huge size saturates
    // at 65535.
    struct Case {
        float size;
        uint16_t height;
    } cases[] = {{10, 18}, {11, 18}, {12, 19}, {20, 32}, {0, 18}, {-5, 18}, {1e9f, 65535}};
    for (auto c : cases) EXPECT_EQ(menu::row_height(c.size), c.height) << c.size;
}

// Each case gives the widest label, the font size, whether an icon column is present and the
// expected width. The row height passed in is computed from the same font size.
TEST(MenuGeometry, WidthHasAMinimumMarginIconColumnAndBounds) {
    struct Case {
        uint16_t widest;
        float size;
        bool icon;
        uint16_t width;
    } cases[] = {
        {48, 20, false, 70},    // 49 + 20 = 69, raised to 70
        {48, 20, true, 101},    // 49 + 32 + 20
        {100, 10, false, 120},  // the label is wider than 24
        {1000, 10, false, 600},
        {65535, 10, true, 600},  // sums saturate before the bound
        {0, 10, false, 70},
    };
    // The width is checked against row_height of the same size, so a change to row_height also
    // moves these expectations.
    for (auto c : cases) EXPECT_EQ(menu::width(c.widest, c.size, c.icon, menu::row_height(c.size)), c.width) << c.widest;
}

// The cap stays at 600 up to 11 px and then scales as 600 × size / 11. For example, 22 gives 1200
// and 48 gives 2618 after truncation, and a huge size saturates at 65535.
TEST(MenuGeometry, WidthCapGrowsWithTheFontSize) {
    struct Case {
        float size;
        uint16_t cap;
    } cases[] = {{0, 600}, {10, 600}, {11, 600}, {22, 1200}, {48, 2618}, {1e9f, 65535}};
    for (auto c : cases) EXPECT_EQ(menu::width_cap(c.size), c.cap) << c.size;
    // A label a 48 px font shapes 1000 px wide is not cut.
    EXPECT_EQ(menu::width(1000, 48, false, menu::row_height(48)), 1020);
}

// 4 rows of 18 px give 72. Zero rows still give 1, so the menu window never has a zero height.
// 10000 rows saturate at 65535.
TEST(MenuGeometry, HeightIsRowsTimesRowHeightSaturated) {
    EXPECT_EQ(menu::height(4, 18), 72);
    EXPECT_EQ(menu::height(0, 18), 1);
    EXPECT_EQ(menu::height(10000, 18), 65535);
}

// The count is the monitor height divided by the row height, capped by the number of rows. 1024 /
// 18 = 56.9 gives 56, a row taller than the monitor still gives 1, and an empty menu gives 0.
TEST(MenuGeometry, AMenuShowsTheRowsThatFitOnItsMonitorAtOnce) {
    struct Case {
        size_t rows;
        uint16_t rh, monitor;
        size_t shown;
    } cases[] = {
        {4, 18, 1024, 4},      // fits
        {56, 18, 1024, 56},    // exactly
        {57, 18, 1024, 56},
        {5000, 18, 1024, 56},  // far past what a window can be
        {3, 40, 20, 1},        // a row taller than the monitor: still one
        {0, 18, 1024, 0},
    };
    for (auto c : cases) EXPECT_EQ(menu::rows_that_fit(c.rows, c.rh, c.monitor), c.shown) << c.rows;
}

// Each case gives the first shown row, the count shown, the total rows, the highlighted row and
// the expected new first row. Row 56 past a 56-row view starting at 0 gives 56 − 56 + 1 = 1, and
// row 74 gives 74 − 56 + 1 = 19, the largest first row for 75 rows.
TEST(MenuScroll, TheHighlightedRowIsBroughtIntoViewAtTheNearestEdge) {
    struct Case {
        size_t first, shown, rows, row, expect;
    } cases[] = {
        {0, 56, 75, 30, 0},    // already shown
        {0, 56, 75, 56, 1},    // one past the bottom: one row down
        {0, 56, 75, 74, 19},   // the last row at the bottom edge
        {19, 56, 75, 0, 0},    // the first row at the top edge
        {19, 56, 75, 10, 10},
        {19, 56, 75, 19, 19},  // the top row shown stays
        {0, 4, 4, 3, 0},       // a menu that fits never scrolls
        {5, 10, 30, 99, 5},    // no such row
    };
    for (auto c : cases) EXPECT_EQ(menu::scroll_to(c.first, c.shown, c.rows, c.row), c.expect) << c.row;
}

// Button 4 steps up and button 5 steps down; every other button gives no step.
TEST(MenuScroll, WheelButtonsStepByThreeRowsWithinTheEnds) {
    // Each step moves three rows, clamped to 0 and to rows − shown. 18 + 3 = 21 is clamped to 75 −
    // 56 = 19, and 100 steps give 300, which stays under 5000 − 56.
    EXPECT_EQ(menu::wheel_steps(4), -1);
    EXPECT_EQ(menu::wheel_steps(5), 1);
    for (uint8_t other : {1, 2, 3, 6, 7}) EXPECT_EQ(menu::wheel_steps(other), std::nullopt) << int(other);
    struct Case {
        size_t first, shown, rows;
        int steps;
        size_t expect;
    } cases[] = {
        {0, 56, 75, 1, 3},    {3, 56, 75, 1, 6},    {18, 56, 75, 1, 19},  // stops with the last row at the bottom
        {19, 56, 75, 1, 19},  {19, 56, 75, -1, 16}, {2, 56, 75, -1, 0},   // stops at the first row
        {0, 4, 4, 1, 0},      {0, 4, 4, -1, 0},     // a menu that fits never scrolls
        {0, 56, 5000, 100, 300},
    };
    // The message prints both the start row and the step count, because several cases share a
    // start row.
    for (auto c : cases)
        EXPECT_EQ(menu::scroll_wheel(c.first, c.shown, c.rows, c.steps), c.expect) << c.first << " " << c.steps;
}

// Rows are hidden above when the first shown row is past 0, and hidden below when first + shown is
// less than the five rows.
TEST(MenuScroll, MarksShowWhereRowsAreHidden) {
    Menu m;
    m.rows = plain_rows({"a", "b", "c", "d", "e"});
    struct Case {
        size_t first, shown;
        bool above, below;
    } cases[] = {{0, 5, false, false}, {0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}};
    for (auto c : cases) {
        m.first = c.first, m.shown = c.shown;
        EXPECT_EQ(menu::hidden_above(m), c.above) << c.first;
        EXPECT_EQ(menu::hidden_below(m), c.below) << c.first;
    }
}

// With first = 2, the top pixel y = 200 is row 2. y = 253 is (253 − 200) / 18 = 2 rows further
// down, so row 4. y = 254 falls past the three shown rows.
TEST(MenuScroll, ThePointerAndTheSubmenuPointMapThroughTheScroll) {
    Menu m;
    m.rows = plain_rows({"a", "b", "c", "d", "e", "f"});
    m.x = 100, m.y = 200, m.width = 70, m.row_height = 18;
    m.first = 2, m.shown = 3;
    EXPECT_EQ(menu::row_at(m, 100, 200), 2u);
    EXPECT_EQ(menu::row_at(m, 100, 253), 4u);
    EXPECT_EQ(menu::row_at(m, 100, 254), std::nullopt) << "the hidden row below is not under the pointer";
    // The key point for row 4 uses its shown position 4 − 2 = 2, so y = 200 + 2 × 18 = 236 and x =
    // 100 + 8 = 108.
    EXPECT_EQ(menu::key_activation_point(m, 4), (std::pair<int16_t, int16_t>(108, 236)));
}

// The monitor spans x 1920–3199 and y 0–1023. A 200 × 100 menu asked at (3150, 1000) is moved to
// 3200 − 200 = 3000 and 1024 − 100 = 924.
TEST(MenuGeometry, PlacementKeepsTheMenuOnItsMonitor) {
    const Rect mon{1920, 0, 1280, 1024};
    struct Case {
        int16_t x, y;
        uint16_t w, h;
        int16_t px, py;
    } cases[] = {
        {2000, 100, 200, 100, 2000, 100},    // fits
        {3150, 1000, 200, 100, 3000, 924},   // moved left and up to end at the edges
        {2000, 100, 2000, 2000, 1920, 0},    // larger than the monitor: its top-left corner
        {100, -50, 200, 100, 1920, 0},       // a point left of and above it
    };
    // Each corner of the expected placement is checked separately, so a failure shows which axis
    // went wrong.
    for (auto c : cases) {
        auto [x, y] = menu::place(mon, c.x, c.y, c.w, c.h);
        EXPECT_EQ(x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(y, c.py) << c.x << "," << c.y;
    }
}

// The second field of each area marks the primary monitor. The lookup takes the area containing
// the point, else the primary, else the first area, and with no areas it returns a 1 × 1 rect at
// the origin.
TEST(MenuGeometry, MonitorIsTheOneAtThePointElseTheFallback) {
    std::vector<MonitorArea> two{{{0, 0, 1000, 800}, false, false}, {{1000, 0, 1000, 800}, true, false}};
    EXPECT_EQ(menu::monitor_for(two, 10, 10).x, 0);
    EXPECT_EQ(menu::monitor_for(two, 1500, 10).x, 1000);
    EXPECT_EQ(menu::monitor_for(two, -5, 900).x, 1000) << "a point on no monitor takes the primary";
    std::vector<MonitorArea> claimed{{{0, 0, 1000, 800}, false, true}, {{1000, 0, 1000, 800}, false, true}};
    EXPECT_EQ(menu::monitor_for(claimed, -5, -5).x, 0) << "all claimed, no primary: the first";
    EXPECT_EQ(menu::monitor_for({}, 5, 5), (Rect{0, 0, 1, 1}));
}

// The menu covers x 100–169 and y 200–253: 70 px wide and 3 × 18 = 54 px high. The pixels at 170,
// 99, 199 and 254 each fall just outside.
TEST(MenuGeometry, RowAtCountsTheLastPixelOfTheLastRowInside) {
    Menu m;
    m.rows = plain_rows({"a", "b", "c"});
    m.x = 100, m.y = 200, m.width = 70, m.row_height = 18, m.shown = 3;
    EXPECT_EQ(menu::row_at(m, 100, 200), 0u);
    EXPECT_EQ(menu::row_at(m, 169, 218), 1u);
    EXPECT_EQ(menu::row_at(m, 150, 253), 2u);
    EXPECT_EQ(menu::row_at(m, 150, 254), std::nullopt);
    EXPECT_EQ(menu::row_at(m, 170, 210), std::nullopt);
    EXPECT_EQ(menu::row_at(m, 99, 210), std::nullopt);
    EXPECT_EQ(menu::row_at(m, 150, 199), std::nullopt);
}

// Row 2 lies 2 × 18 below y = 200, and the point sits 8 px right of the left edge. Near the int16
// limit, both coordinates clamp to 32767 instead of wrapping.
TEST(MenuGeometry, KeyActivationPointIsEightRightAtTheRowTopSaturated) {
    Menu m;
    m.x = 100, m.y = 200, m.row_height = 18;
    EXPECT_EQ(menu::key_activation_point(m, 2), (std::pair<int16_t, int16_t>(108, 236)));
    m.x = 32765, m.y = 32000;
    EXPECT_EQ(menu::key_activation_point(m, 100), (std::pair<int16_t, int16_t>(32767, 32767)));
}

// ---- Keys.

constexpr uint32_t RETURN = 0xff0d, KP_ENTER = 0xff8d, ESCAPE = 0xff1b, HOME = 0xff50, LEFT = 0xff51, UP = 0xff52,
                   RIGHT = 0xff53, DOWN = 0xff54, PRIOR = 0xff55, NEXT = 0xff56, END = 0xff57, BACK = 0x1008ff26,
                   CLOSE = 0x1008ff56;

// Each case gives the rows, the highlighted row or none, the key symbol and the expected outcome.
// Up and Down wrap around the ends. Home, End, Next and Prior stop at the ends: in ten rows, Prior
// from 7 reaches 2 and from 5 reaches 0. With nothing highlighted, Next and Prior both land on row
// 0.
TEST(MenuKeys, NavigationTable) {
    auto four = plain_rows({"a", "b", "c", "d"});
    auto ten = plain_rows({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    struct Case {
        const std::vector<MenuRow>* rows;
        std::optional<size_t> h;
        uint32_t key;
        menu::KeyOutcome out;
    } cases[] = {
        {&four, 0, UP, {K::Highlight, 3}},
        {&four, 3, DOWN, {K::Highlight, 0}},
        {&four, std::nullopt, UP, {K::Highlight, 3}},
        {&four, std::nullopt, DOWN, {K::Highlight, 0}},
        {&four, 1, UP, {K::Highlight, 0}},
        {&four, 2, HOME, {K::Highlight, 0}},
        {&four, 0, END, {K::Highlight, 3}},
        {&four, 2, NEXT, {K::Highlight, 3}},
        {&four, 3, PRIOR, {K::Highlight, 0}},
        {&four, std::nullopt, NEXT, {K::Highlight, 0}},
        {&four, std::nullopt, PRIOR, {K::Highlight, 0}},
        {&ten, 8, NEXT, {K::Highlight, 9}},
        {&ten, 7, PRIOR, {K::Highlight, 2}},
        {&ten, 5, PRIOR, {K::Highlight, 0}},
        {&four, 2, RETURN, {K::Activate, 2}},
        {&four, 1, KP_ENTER, {K::Activate, 1}},
        {&four, 1, ' ', {K::Activate, 1}},
        {&four, std::nullopt, RETURN, {K::Nothing, 0}},
        {&four, 1, RIGHT, {K::Nothing, 0}},
        {&four, 1, ESCAPE, {K::Close, 0}},
        {&four, 1, LEFT, {K::Close, 0}},
        {&four, std::nullopt, BACK, {K::Close, 0}},
        {&four, 1, CLOSE, {K::Close, 0}},
        {&four, 1, 0xffbe /* F1 */, {K::Nothing, 0}},
    };
    // The modifier state is 0 for every case. A missing highlight prints as 99 in the failure
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(menu::key(*c.rows, c.h, c.key, 0), c.out) << "key 0x" << std::hex << c.key << " from " << c.h.value_or(99);
}

// Right activates only a row whose action opens a submenu. On a command row, or with nothing
// highlighted, it does nothing.
TEST(MenuKeys, RightEntersOnlyASubmenu) {
    std::vector<MenuRow> rows{{"Games ▸", std::nullopt, MenuAction::open({S::Path, {0}, 0})},
                              {"Editor", std::nullopt, MenuAction::exec("ed")}};
    EXPECT_EQ(menu::key(rows, 0, RIGHT, 0), (menu::KeyOutcome{K::Activate, 0}));
    EXPECT_EQ(menu::key(rows, 1, RIGHT, 0), (menu::KeyOutcome{K::Nothing, 0}));
    EXPECT_EQ(menu::key(rows, std::nullopt, RIGHT, 0), (menu::KeyOutcome{K::Nothing, 0}));
}

// With no rows, even a missing key symbol closes the menu. With rows, a missing symbol is ignored.
TEST(MenuKeys, AnyKeyClosesAMenuWithoutRowsAndAKeyWithoutSymbolDoesNothing) {
    EXPECT_EQ(menu::key({}, std::nullopt, std::nullopt, 0), (menu::KeyOutcome{K::Close, 0}));
    auto rows = plain_rows({"a"});
    EXPECT_EQ(menu::key(rows, 0, std::nullopt, 0), (menu::KeyOutcome{K::Nothing, 0}));
}

// Each press of 'f' searches onward from the highlighted row and wraps, so the highlights run 1,
// 2, then back to 1.
TEST(MenuKeys, LetterJumpCyclesThroughRowsStartingWithTheLetter) {
    auto rows = plain_rows({"Editor", "Files", "Fonts"});
    std::optional<size_t> h;
    std::vector<size_t> seen;
    for (int i = 0; i < 3; ++i) {
        auto out = menu::key(rows, h, 'f', 0);
        ASSERT_EQ(out.kind, K::Highlight);
        h = out.row;
        seen.push_back(out.row);
    }
    EXPECT_EQ(seen, (std::vector<size_t>{1, 2, 1}));
    // Shift, Lock and Mod2 do not block the jump, but Control does, and a letter that no row
    // starts with gives Nothing.
    EXPECT_EQ(menu::key(rows, std::nullopt, 'f', 0x01 /* Shift */), (menu::KeyOutcome{K::Highlight, 1}));
    EXPECT_EQ(menu::key(rows, std::nullopt, 'f', 0x01 | 0x02 | 0x10 /* Shift, Lock, Mod2 */),
              (menu::KeyOutcome{K::Highlight, 1}));
    EXPECT_EQ(menu::key(rows, std::nullopt, 'f', 0x04 /* Control */), (menu::KeyOutcome{K::Nothing, 0}));
    EXPECT_EQ(menu::key(rows, std::nullopt, 'x', 0), (menu::KeyOutcome{K::Nothing, 0}));
}

// Leading spaces, the submenu arrow and the bullet mark are skipped, so "• 2" does not match '2'
// and the jump goes to "2048" at row 4. Matching ignores case within Latin-1, so both é and É
// reach "Émacs", and the empty row matches nothing.
TEST(MenuKeys, LetterJumpMatchesCaseFreeAndLatin1AndSkipsMarkedRows) {
    auto rows = plain_rows({"   ▸ xterm", "Émacs", "• 2", "", "2048", "Über"});
    EXPECT_EQ(menu::key(rows, std::nullopt, 0xe9 /* eacute */, 0), (menu::KeyOutcome{K::Highlight, 1}));
    EXPECT_EQ(menu::key(rows, std::nullopt, 0xc9 /* Eacute */, 0), (menu::KeyOutcome{K::Highlight, 1}));
    EXPECT_EQ(menu::key(rows, std::nullopt, '2', 0), (menu::KeyOutcome{K::Highlight, 4}));
    EXPECT_EQ(menu::key(rows, std::nullopt, 0xfc /* udiaeresis */, 0), (menu::KeyOutcome{K::Highlight, 5}));
    EXPECT_EQ(menu::key(rows, std::nullopt, 'x', 0), (menu::KeyOutcome{K::Nothing, 0}));
}

// Jump characters are ASCII letters and digits plus Latin-1 letters and some number-like signs.
// Space, punctuation, symbol signs, anything past 0xff and function-key symbols are not jump
// characters.
TEST(MenuKeys, JumpCharacters) {
    for (uint32_t k : {uint32_t('a'), uint32_t('Z'), uint32_t('7'), 0xaau, 0xb5u, 0xc0u, 0xffu, 0xb2u, 0xbdu})
        EXPECT_TRUE(menu::is_jump_char(k)) << std::hex << k;
    for (uint32_t k : {uint32_t(' '), uint32_t('-'), 0xd7u, 0xf7u, 0xb1u, 0xa9u, 0x100u, 0xff0du, 0x6c1u})
        EXPECT_FALSE(menu::is_jump_char(k)) << std::hex << k;
}

// ---- Root, log-out and theme menus.

std::vector<MenuItem> sample_menu() {
    // "Editors" has no command and two children, and "Deep" nests one more level, which gives the
    // path tests a two-level tree.
    MenuItem editors{"Editors", "", {{"Vim", "xterm -e vim", {}, std::nullopt}, {"Deep", "", {{"Leaf", "leaf", {}, std::nullopt}}, std::nullopt}}, std::nullopt};
    return {{"Terminal", "xterm", {}, "/icons/term.png"}, editors, {"Empty", "true", {}, std::nullopt}};
}

// The configured items come first, then Themes only when the flag is true, then the three fixed
// rows. No fixed row carries an icon.
TEST(RootMenu, BuiltInRowsAndTheThemesRowWhenTheLibraryHasOne) {
    std::vector<MenuItem> builtin{{"Terminal", "xterm", {}, std::nullopt}};
    auto rows = menu::root_rows(builtin, false);
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"Terminal", "Reconfigure", "Restart", "Exit"}));
    EXPECT_EQ(rows[0].action, MenuAction::exec("xterm"));
    EXPECT_EQ(rows[1].action, MenuAction::run(Action::of(Action::Kind::Reconfigure)));
    EXPECT_EQ(rows[2].action, MenuAction::run(Action::of(Action::Kind::Restart)));
    EXPECT_EQ(rows[3].action, MenuAction::run(Action::of(Action::Kind::Quit)));
    auto themed = menu::root_rows(builtin, true);
    EXPECT_EQ(labels(themed), (std::vector<std::string>{"Terminal", "Themes", "Reconfigure", "Restart", "Exit"}));
    EXPECT_EQ(themed[1].action, MenuAction::open({S::Themes, {}, 0}));
    for (size_t i = 1; i < themed.size(); ++i) EXPECT_FALSE(themed[i].icon);
}

// An item with children gets " ▸" added to its label and opens the path made of its own index.
// This happens even when it also has a command, and an item with neither opens exec of the empty
// command.
TEST(RootMenu, ItemRowsSubmenusAndIcons) {
    auto items = sample_menu();
    auto rows = menu::root_rows(items, false);
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"Terminal", "Editors ▸", "Empty", "Reconfigure", "Restart", "Exit"}));
    EXPECT_EQ(rows[0].icon, "/icons/term.png");
    EXPECT_EQ(rows[1].action, MenuAction::open({S::Path, {1}, 0}));
    MenuItem both{"Both", "run-me", {{"x", "x", {}, std::nullopt}}, std::nullopt};
    EXPECT_EQ(menu::item_row(both, {7}).action, MenuAction::open({S::Path, {7}, 0})) << "the submenu wins";
    MenuItem neither{"Neither", "", {}, std::nullopt};
    EXPECT_EQ(menu::item_row(neither, {0}).action, MenuAction::exec(""));
}

// Each level starts with a Back row that opens the parent path, so {1, 1} backs up to {1} and {1}
// backs up to the root. An index out of range, or a path deeper than the tree, gives no rows.
TEST(RootMenu, PathRowsStartWithBackOneLevelUp) {
    auto items = sample_menu();
    std::vector<size_t> first{1};
    auto level1 = menu::path_rows(items, first);
    ASSERT_TRUE(level1);
    EXPECT_EQ(labels(*level1), (std::vector<std::string>{"◂ Back", "Vim", "Deep ▸"}));
    EXPECT_EQ((*level1)[0].action, MenuAction::open({S::Path, {}, 0}));
    EXPECT_EQ((*level1)[2].action, MenuAction::open({S::Path, {1, 1}, 0}));
    std::vector<size_t> second{1, 1};
    auto level2 = menu::path_rows(items, second);
    ASSERT_TRUE(level2);
    EXPECT_EQ(labels(*level2), (std::vector<std::string>{"◂ Back", "Leaf"}));
    EXPECT_EQ((*level2)[0].action, MenuAction::open({S::Path, {1}, 0}));
    EXPECT_EQ((*level2)[1].action, MenuAction::exec("leaf"));
    for (std::vector<size_t> bad : {std::vector<size_t>{3}, std::vector<size_t>{1, 2}, std::vector<size_t>{1, 1, 0, 0}})
        EXPECT_FALSE(menu::path_rows(items, bad)) << bad.size();
}

// The current theme's label gets two spaces and a check mark, while its action still carries the
// plain name. With no current theme, no row is marked.
TEST(RootMenu, ThemeRowsMarkTheCurrentTheme) {
    std::vector<std::string> names{"dark", "light", "sofa"};
    auto rows = menu::theme_rows(names, std::string("light"));
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"dark", "light  ✓", "sofa"}));
    EXPECT_EQ(rows[1].action, MenuAction::theme("light"));
    EXPECT_EQ(labels(menu::theme_rows(names, std::nullopt)), (std::vector<std::string>{"dark", "light", "sofa"}));
}

// The first row, Cancel, does nothing, so activating the menu by mistake does not quit.
TEST(RootMenu, LogoutRowsNameTheEdition) {
    auto rows = menu::logout_rows("Halvane Media Center");
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"Cancel", "Log out of Halvane Media Center"}));
    EXPECT_EQ(rows[0].action, MenuAction::nothing());
    EXPECT_EQ(rows[1].action, MenuAction::quit());
}

// ---- Window, tab and group menus.

menu::WindowFacts facts(size_t tabs, std::optional<size_t> tab, bool others = false) {
    // Only the tab count, the tab index and whether other groups exist are set; every other field
    // keeps its default.
    menu::WindowFacts f;
    f.tabs = tabs;
    f.tab = tab;
    f.other_groups = others;
    return f;
}

// A single-tab window with no other groups gets twelve rows. Its first four toggles read
// unchecked, and its Maximize and Shade rows keep their unchecked labels.
TEST(WindowMenu, LabelsAndConditions) {
    const uint32_t w = 0x400001;
    menu::WindowFacts alone = facts(1, 0);
    EXPECT_EQ(labels(menu::window_menu_rows(w, alone)),
              (std::vector<std::string>{"Minimize", "Maximize", "Fullscreen", "Movie mode", "Shade", "Center",
                                        "Center in free area", "Sticky (all desktops)", "Picture-in-picture",
                                        "Send to desktop… ▸", "Close", "Kill"}));
    // Three tabs and other groups add Group with, Merge group with and Detach this tab. The set
    // flags turn Maximize into Restore and Shade into Unshade, and mark Fullscreen, Movie mode,
    // Sticky and Picture-in-picture with a check.
    menu::WindowFacts busy = facts(3, 1, true);
    busy.maximized = busy.shaded = busy.sticky = busy.above = true;
    busy.fullscreen = config::FullscreenMode::Cover;
    auto rows = menu::window_menu_rows(w, busy);
    EXPECT_EQ(labels(rows),
              (std::vector<std::string>{"Minimize", "Restore", "✓ Fullscreen", "✓ Movie mode", "Unshade", "Center",
                                        "Center in free area", "✓ Sticky (all desktops)", "✓ Picture-in-picture",
                                        "Group with… ▸", "Merge group with… ▸", "Detach this tab",
                                        "Send to desktop… ▸", "Close", "Kill"}));
    // Picture-in-picture maps to ToggleAbove, and the two Center rows differ only in the boolean
    // argument.
    std::vector<MenuAction> actions;
    for (const auto& r : rows) actions.push_back(r.action);
    EXPECT_EQ(actions, (std::vector<MenuAction>{
                           MenuAction::on_window(Op::Minimize, w), MenuAction::on_window(Op::ToggleMaximize, w),
                           MenuAction::on_window(Op::ToggleFullscreen, w), MenuAction::on_window(Op::ToggleMovie, w),
                           MenuAction::on_window(Op::ToggleShade, w), MenuAction::on_window(Op::Center, w, false),
                           MenuAction::on_window(Op::Center, w, true), MenuAction::on_window(Op::ToggleSticky, w),
                           MenuAction::on_window(Op::ToggleAbove, w), MenuAction::open({S::GroupWith, {}, w}),
                           MenuAction::open({S::MergeGroupWith, {}, w}), MenuAction::on_window(Op::Detach, w),
                           MenuAction::open({S::SendToDesktop, {}, w}), MenuAction::on_window(Op::Close, w),
                           MenuAction::on_window(Op::Kill, w)}));
    // Fill fullscreen checks only Fullscreen, while Cover checks Movie mode as well. A single tab
    // with other groups offers Group with but neither Merge nor Detach.
    menu::WindowFacts fill = facts(1, 0, true);
    fill.fullscreen = config::FullscreenMode::Fill;
    auto filled = labels(menu::window_menu_rows(w, fill));
    EXPECT_EQ(filled[2], "✓ Fullscreen");
    EXPECT_EQ(filled[3], "Movie mode");
    EXPECT_EQ(filled[9], "Group with… ▸");
    EXPECT_EQ(filled[10], "Send to desktop… ▸") << "one tab: no merge, no detach";
    // A fixed-size window loses the Maximize row, which shifts every later row up by one.
    menu::WindowFacts fixed = facts(1, 0);
    fixed.fixed_size = true;
    EXPECT_EQ(labels(menu::window_menu_rows(w, fixed))[1], "Fullscreen") << "no Maximize row";
}

// A window with one tab, or one that is not managed, gets only Close. Move left is offered unless
// the tab is first, and Move right unless it is last, with the boolean in MoveTab giving the
// direction.
TEST(TabMenu, MoveRowsByPlaceAndTheSharedRows) {
    const uint32_t w = 7;
    EXPECT_EQ(labels(menu::tab_menu_rows(w, facts(1, 0))), (std::vector<std::string>{"Close"}));
    EXPECT_EQ(labels(menu::tab_menu_rows(w, facts(0, std::nullopt))), (std::vector<std::string>{"Close"})) << "not managed";
    EXPECT_EQ(labels(menu::tab_menu_rows(w, facts(3, 0, true))),
              (std::vector<std::string>{"Move tab right", "Group with… ▸", "Merge group with… ▸", "Detach this tab",
                                        "Close"}));
    auto middle = menu::tab_menu_rows(w, facts(3, 1));
    EXPECT_EQ(labels(middle), (std::vector<std::string>{"Move tab left", "Move tab right", "Detach this tab", "Close"}));
    EXPECT_EQ(middle[0].action, MenuAction::on_window(Op::MoveTab, w, false));
    EXPECT_EQ(middle[1].action, MenuAction::on_window(Op::MoveTab, w, true));
    EXPECT_EQ(labels(menu::tab_menu_rows(w, facts(3, 2))),
              (std::vector<std::string>{"Move tab left", "Detach this tab", "Close"}));
}

// Member ids are id × 0x100 + index, so member 1 of group 1 is 0x101 and the expected actions
// below can be read off directly.
menu::GroupFacts group(uint32_t id, uint32_t desktop, std::vector<std::optional<std::string>> titles, size_t active = 0) {
    menu::GroupFacts g;
    g.id = id;
    g.desktop = desktop;
    g.active = active;
    for (size_t i = 0; i < titles.size(); ++i) g.members.push_back({id * 0x100 + uint32_t(i), titles[i]});
    return g;
}

// A layout with the built-in names and optional monitor blocks and hidden desktops.
struct Desks {
    // The defaults give one present monitor block and desktop 0 as current. occupied starts empty.
    config::DesktopLayout layout;
    std::vector<bool> present{true};
    std::vector<uint64_t> current{0};
    std::vector<bool> occupied;
    menu::DesktopView view() const { return {layout, present, current, occupied}; }
};

// Groups sort by desktop with STICKY after all others, then by title with a missing title first
// and a prefix before the longer title, then by id. Groups 4 and 5 tie on desktop and title, so 4
// comes first.
TEST(GroupOffer, SortedByDesktopThenTitleThenIdWithStickyLast) {
    std::vector<menu::GroupFacts> groups{group(1, STICKY, {"a"}), group(2, 1, {"b"}), group(3, 0, {"zeta"}),
                                         group(4, 0, {"alpha"}), group(5, 0, {"alpha"}), group(6, 0, {std::nullopt}),
                                         group(7, 0, {"alph"})};
    menu::sort_offer(groups);
    std::vector<uint32_t> ids;
    for (const auto& g : groups) ids.push_back(g.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{6, 7, 4, 5, 3, 2, 1}));
}

// A hidden desktop is offered only while it is a current desktop. Desktop 0 and STICKY are always
// offered here.
TEST(GroupOffer, FilterShowsHiddenDesktopsOnlyWhileCurrent) {
    Desks d;
    d.layout.hidden = {2};
    EXPECT_TRUE(menu::offer_filter(0, d.view()));
    EXPECT_TRUE(menu::offer_filter(STICKY, d.view()));
    EXPECT_FALSE(menu::offer_filter(2, d.view()));
    d.current = {2};
    EXPECT_TRUE(menu::offer_filter(2, d.view()));
}

// A label is "[desktop] active title", with a count of the other tabs added when there is more
// than one. The desktop falls back to its 1-based number past the names, STICKY shows "*", and an
// empty or missing title reads "window".
TEST(GroupOffer, RowLabelsAndTheGroupSubmenu) {
    config::DesktopLayout layout;
    layout.names = {"web", "mail"};
    EXPECT_EQ(menu::group_row_label(group(1, 0, {"Firefox"}), layout), "[web] Firefox");
    EXPECT_EQ(menu::group_row_label(group(1, 3, {"a", "b", "c"}, 1), layout), "[4] b (+2)");
    EXPECT_EQ(menu::group_row_label(group(1, STICKY, {""}), layout), "[*] window");
    EXPECT_EQ(menu::group_row_label(group(1, 1, {std::nullopt}), layout), "[mail] window");

    // The broken group's active index 5 is past its one member, so it is left out. Each row's
    // merge target is the group's active member, 0x101 and 0x200, and the iconified group's style
    // sets the third flag.
    auto iconified = group(2, 1, {"xterm"});
    iconified.iconified = true;
    auto broken = group(3, 0, {"gone"}, 5);  // no valid active tab: not offered
    std::vector<menu::GroupFacts> offer{group(1, 0, {"Firefox", "Docs"}, 1), broken, iconified};
    auto out = menu::group_rows(offer, Op::MergeWindow, 0x42, layout);
    EXPECT_EQ(labels(out.rows), (std::vector<std::string>{"[web] Docs (+1)", "[mail] xterm"}));
    EXPECT_EQ(out.rows[0].action, MenuAction::merge(Op::MergeWindow, 0x42, 0x101));
    EXPECT_EQ(out.rows[1].action, MenuAction::merge(Op::MergeWindow, 0x42, 0x200));
    EXPECT_EQ(out.styles, (std::vector<RowStyle>{{0, false, false}, {0, false, true}}));
}

// The monitor set names desktops 4 and 5 for HDMI-1, so their labels take the "HDMI-1: " prefix. A
// missing or empty name falls back to the 1-based number.
TEST(DesktopLabels, NamesNumbersAndMonitorBlocks) {
    config::DesktopLayout layout;
    layout.count = 6;
    layout.names = {"1", "2", "3", "4", "", "side"};
    layout.monitor_sets = {{"HDMI-1", 4, 2}};
    EXPECT_EQ(menu::desktop_label(0, layout), "1");
    EXPECT_EQ(menu::desktop_label(5, layout), "HDMI-1: side");
    layout.names = {"a"};
    EXPECT_EQ(menu::desktop_label(2, layout), "3");
    EXPECT_EQ(menu::desktop_label(4, layout), "HDMI-1: 5");
}

// Desktop 1 is hidden, and the HDMI-1 block is absent, so of its desktops only the occupied one,
// index 5, is listed. The group's desktop 2 gets a bullet, and every other row gets two spaces so
// the labels line up.
TEST(SendToDesktop, MarksTheGroupsDesktopAndSkipsHiddenAndEmptyAbsentOnes) {
    Desks d;
    d.layout.count = 6;
    d.layout.names = {"1", "2", "3", "4", "5", "6"};
    d.layout.hidden = {1};
    d.layout.monitor_sets = {{"HDMI-1", 4, 2}};
    d.present = {true, false};
    d.occupied = {false, false, false, false, false, true};
    auto rows = menu::desktop_rows(9, 2, d.view());
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"  1", "• 3", "  4", "  HDMI-1: 6"}));
    EXPECT_EQ(rows[1].action, MenuAction::to_desktop(9, 2));
    EXPECT_EQ(rows[3].action, MenuAction::to_desktop(9, 5));
    // Once the block is present, both of its desktops are listed, and without a group desktop no
    // row is marked.
    d.present = {true, true};
    EXPECT_EQ(labels(menu::desktop_rows(9, std::nullopt, d.view())),
              (std::vector<std::string>{"  1", "  3", "  4", "  HDMI-1: 5", "  HDMI-1: 6"}));
}

// ---- The window list.

TEST(WindowList, FourEmptyDesktopsGiveFourHeadings) {
    // The default layout has four desktops. Each heading switches to its own desktop and has the
    // default style.
    Desks d;
    auto out = menu::window_list({}, d.view(), 11);
    EXPECT_EQ(labels(out.rows), (std::vector<std::string>{"Desktop: 1", "Desktop: 2", "Desktop: 3", "Desktop: 4"}));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(out.rows[i].action, MenuAction::switch_desktop(i));
    EXPECT_EQ(out.styles, std::vector<RowStyle>(4));
}

// The active tab "two" comes first in bold, and the other tabs follow with an indent of 15. The
// untitled single window shows its id in hex, 0x200. A skip-taskbar group is dropped unless it is
// iconified, in which case it shows in italic. Sticky groups go under a final "All desktops"
// heading that does nothing.
TEST(WindowList, TabsBoldAndIndentedMinimizedItalicStickyLast) {
    Desks d;
    auto tabs = group(1, 0, {"one", "two", "three"}, 1);
    auto single = group(2, 1, {""});
    auto skipped = group(3, 1, {"panel"});
    skipped.skip_taskbar = true;
    auto minimized = group(4, 1, {"hidden"});
    minimized.skip_taskbar = true;
    minimized.iconified = true;
    auto sticky = group(5, STICKY, {"clock"});
    std::vector<menu::GroupFacts> offer{tabs, single, skipped, minimized, sticky};
    auto out = menu::window_list(offer, d.view(), 20);
    EXPECT_EQ(labels(out.rows), (std::vector<std::string>{"Desktop: 1", "   ▸ two", "   ▸ one", "   ▸ three",
                                                          "Desktop: 2", "   ▸ 0x200", "   ▸ hidden", "Desktop: 3",
                                                          "Desktop: 4", "All desktops", "   ▸ clock"}));
    EXPECT_EQ(out.styles, (std::vector<RowStyle>{{}, {0, true, false}, {15, false, false}, {15, false, false}, {},
                                                 {}, {0, false, true}, {}, {}, {}, {}}));
    EXPECT_EQ(out.rows[1].action, MenuAction::activate(0x101));
    EXPECT_EQ(out.rows[9].action, MenuAction::nothing());
}

// Hidden desktop 1 gets a section only while it is current. In the absent HDMI-1 block, only the
// occupied desktop, index 4, gets one.
TEST(WindowList, HiddenAndUnpluggedDesktopsHaveSectionsOnlyWhenTheyMatter) {
    Desks d;
    d.layout.count = 6;
    d.layout.names = {"1", "2", "3", "4", "5", "6"};
    d.layout.hidden = {1};
    d.layout.monitor_sets = {{"HDMI-1", 4, 2}};
    d.present = {true, false};
    d.occupied = {false, false, false, false, true, false};
    EXPECT_EQ(labels(menu::window_list({}, d.view(), 11).rows),
              (std::vector<std::string>{"Desktop: 1", "Desktop: 3", "Desktop: 4", "Desktop: HDMI-1: 5"}));
    d.current = {1};
    EXPECT_EQ(labels(menu::window_list({}, d.view(), 11).rows),
              (std::vector<std::string>{"Desktop: 1", "Desktop: 2", "Desktop: 3", "Desktop: 4", "Desktop: HDMI-1: 5"}));
}

// The indent sits in the low bits, bold sets bit 16 and italic sets bit 24, so 3 with both set
// gives 3 | 1 << 16 | 1 << 24.
TEST(RowStyles, TextFlagsLayout) {
    EXPECT_EQ((RowStyle{15, false, false}.text_flags()), 15u);
    EXPECT_EQ((RowStyle{0, true, false}.text_flags()), 1u << 16);
    EXPECT_EQ((RowStyle{3, true, true}.text_flags()), 3u | 1u << 16 | 1u << 24);
}

}  // namespace
}  // namespace halvane::wm
