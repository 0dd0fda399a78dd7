// The menu, pager and banner painters.
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "render/renderer.h"

namespace fs = std::filesystem;
using namespace halvane;
using namespace halvane::render;

namespace {

struct Picture {
    const std::vector<uint8_t>& px;
    int w;
    uint32_t at(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    int h() const { return int(px.size() / 4 / w); }
    // First column at or after x0 within rows [y0, y1) whose pixel differs from bg.
    int first_ink(int y0, int y1, uint32_t bg, int x0 = 0) const {
        for (int x = x0; x < w; ++x)
            for (int y = y0; y < y1; ++y)
                if (at(x, y) != bg) return x;
        return -1;
    }
    bool has(int x0, int y0, int x1, int y1, uint32_t rgb) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y) == rgb) return true;
        return false;
    }
};

class PaintersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { renderer = new Renderer(Renderer::create()); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    static Renderer* renderer;
};
Renderer* PaintersTest::renderer = nullptr;

struct TempPng {
    fs::path path = fs::temp_directory_path() / ("halvane-painters-" + std::to_string(getpid()) + ".png");
    TempPng() {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 5);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
    }
    ~TempPng() { fs::remove(path); }
};

}  // namespace

TEST_F(PaintersTest, MenuWithoutRowsIsOneRowOfBackground) {
    Titlebar style;
    auto px = renderer->paint_menu({}, std::nullopt, 50, 24, style);
    ASSERT_EQ(px.size(), 50u * 24 * 4);
    Picture p{px, 50};
    EXPECT_EQ(p.first_ink(0, 24, 0x333333), -1);
    EXPECT_TRUE(renderer->paint_menu({}, std::nullopt, 40000, 24, style).empty());
}

TEST_F(PaintersTest, MenuLabelsIconsAndIndent) {
    TempPng png;
    const std::string icon = png.path.string();
    Titlebar style;
    struct Case {
        const char* name;
        std::vector<MenuRowImage> rows;
        size_t row;       // the row whose label is looked at
        int label_start;  // where its box's text begins: column + indent + 5
    } cases[] = {
        {"no icons", {{"Hello", {}, 0}, {"Menu", {}, 0}, {"Exit", {}, 0}}, 1, 5},
        {"an icon on another row moves every label", {{"Hello", icon, 0}, {"Menu", {}, 0}, {"Exit", {}, 0}}, 1, 29},
        {"an icon that cannot load still reserves the column",
         {{"Hello", "/nonexistent.png", 0}, {"Menu", {}, 0}}, 1, 29},
        {"indent and bold", {{"Hello", {}, 0}, {"Menu", {}, 16 | kBold}}, 1, 21},
        {"indent with an icon column", {{"Hello", icon, 0}, {"Menu", {}, 16 | kItalic}}, 1, 45},
    };
    for (const auto& c : cases) {
        auto px = renderer->paint_menu(c.rows, std::nullopt, 200, 24, style);
        ASSERT_EQ(px.size(), 200u * 24 * c.rows.size() * 4) << c.name;
        Picture p{px, 200};
        const int y = int(c.row) * 24;
        int ink = p.first_ink(y, y + 24, 0x333333, 0);
        EXPECT_GE(ink, c.label_start) << c.name;
        EXPECT_LE(ink, c.label_start + 3) << c.name;
    }

    // The icon fills (2, y + 2) to (21, y + 21) of its row.
    std::vector<MenuRowImage> rows{{"a", {}, 0}, {"b", icon, 0}};
    auto px = renderer->paint_menu(rows, std::nullopt, 200, 24, style);
    Picture p{px, 200};
    EXPECT_EQ(p.at(2, 26), 0x00FF00u);
    EXPECT_EQ(p.at(21, 45), 0x00FF00u);
    EXPECT_EQ(p.at(22, 46), 0x333333u);
    EXPECT_EQ(p.at(1, 26), 0x333333u);
    EXPECT_EQ(p.at(2, 2), 0x333333u);

    // Bold is shaped wider than regular.
    EXPECT_GT(renderer->measure_text("Menu entry", style, kBold), renderer->measure_text("Menu entry", style, 0));
}

TEST_F(PaintersTest, MenuHighlightAndContrastChoice) {
    Titlebar style;
    style.font_size = 16;
    style.fg_unfocused = 0x000000;
    std::vector<MenuRowImage> rows{{"HHHH", {}, 0}, {"HHHH", {}, 0}, {"HHHH", {}, 0}};
    auto px = renderer->paint_menu(rows, 1, 120, 24, style);
    Picture p{px, 120};
    EXPECT_EQ(p.at(1, 24), 0x4488CCu);
    EXPECT_EQ(p.at(119, 47), 0x4488CCu);
    EXPECT_EQ(p.at(1, 23), 0x333333u);
    // Ordinary rows in fg (far more readable on 0x333333), the highlighted one in black.
    EXPECT_TRUE(p.has(0, 0, 120, 24, 0xEEEEEE));
    EXPECT_FALSE(p.has(0, 0, 120, 24, 0x000000));
    EXPECT_TRUE(p.has(0, 24, 120, 48, 0x000000));
    EXPECT_FALSE(p.has(0, 24, 120, 48, 0xEEEEEE));

    // Past the last row: nothing highlighted.
    auto none = renderer->paint_menu(rows, 3, 120, 24, style);
    Picture q{none, 120};
    EXPECT_FALSE(q.has(0, 0, 120, 72, 0x4488CC));
}

// A window of a longer menu marks the edges past which rows are hidden, at the
// right end of the edge row in its text colour; a label there stops short of it.
TEST_F(PaintersTest, MenuMarksAtTheEdgesWithHiddenRows) {
    Titlebar style;
    const uint16_t w = 200, rh = 24;
    std::vector<MenuRowImage> rows{{"a", {}, 0}, {"b", {}, 0}, {"c", {}, 0}};
    // The last 20 px of a row hold the mark and nothing else.
    auto mark_in = [&](const Picture& p, int row) { return p.has(w - 20, row * rh, w, (row + 1) * rh, 0xEEEEEE); };
    struct Case {
        MenuScroll scroll;
        std::optional<size_t> lit;
        bool top, bottom;
    } cases[] = {
        {{false, false}, std::nullopt, false, false},
        {{true, false}, std::nullopt, true, false},
        {{false, true}, std::nullopt, false, true},
        {{true, true}, 2, true, true},  // on the highlighted row too
    };
    for (const auto& c : cases) {
        auto px = renderer->paint_menu(rows, c.lit, w, rh, style, c.scroll);
        ASSERT_EQ(px.size(), size_t(w) * rh * 3 * 4);
        Picture p{px, w};
        EXPECT_EQ(mark_in(p, 0), c.top) << c.scroll.above << c.scroll.below;
        EXPECT_EQ(mark_in(p, 2), c.bottom) << c.scroll.above << c.scroll.below;
        EXPECT_FALSE(mark_in(p, 1)) << "no mark on a middle row";
    }

    // A label too wide for its row is cut before the mark, not under it.
    const std::string wide(60, 'W');
    std::vector<MenuRowImage> wide_rows{{wide, {}, 0}, {wide, {}, 0}};
    auto px = renderer->paint_menu(wide_rows, std::nullopt, w, rh, style, {true, false});
    Picture p{px, w};
    auto ink = [&](int row) {
        const int x = p.first_ink(row * rh, (row + 1) * rh, 0x333333, w - 28);
        return x >= 0 && x < w - 17;
    };
    EXPECT_FALSE(ink(0)) << "a gap between the label and the mark";
    EXPECT_TRUE(ink(1)) << "a row without a mark uses its width";

    // Rows shown without icons keep the column of an icon on a hidden row.
    std::vector<MenuRowImage> plain{{"Menu", {}, 0}};
    auto kept_px = renderer->paint_menu(plain, std::nullopt, w, rh, style, {false, true, true});
    Picture kept{kept_px, w};
    EXPECT_GE(kept.first_ink(0, rh, 0x333333), rh + 5);
}

TEST_F(PaintersTest, PagerCellsAndColours) {
    Titlebar style;
    std::vector<std::string> labels{"1", "2", "3", "4"};
    auto img = renderer->paint_pager(labels, 1, 34, 22, style);
    EXPECT_EQ(img.width, 136);
    ASSERT_EQ(img.pixels.size(), 136u * 22 * 4);
    EXPECT_EQ(img.cells, (std::vector<HitRect>{{0, 0, 34, 22}, {34, 0, 34, 22}, {68, 0, 34, 22}, {102, 0, 34, 22}}));
    Picture p{img.pixels, 136};
    EXPECT_EQ(p.at(1, 1), 0x242424u);
    EXPECT_EQ(p.at(35, 1), 0x4488CCu);
    EXPECT_EQ(p.at(135, 21), 0x242424u);
    EXPECT_EQ(rect_at(img.cells, 70, 10), 2u);

    style.bg_to = 0x102030;
    auto with_to = renderer->paint_pager(labels, 7, 34, 22, style);  // no cell is current
    Picture q{with_to.pixels, 136};
    EXPECT_EQ(q.at(35, 1), 0x102030u);
    EXPECT_FALSE(q.has(0, 0, 136, 22, 0x4488CC));
}

TEST_F(PaintersTest, PagerWithoutLabels) {
    Titlebar style;
    auto img = renderer->paint_pager({}, 0, 34, 22, style);
    EXPECT_EQ(img.width, 34);
    EXPECT_TRUE(img.cells.empty());
    ASSERT_EQ(img.pixels.size(), 34u * 22 * 4);
    Picture p{img.pixels, 34};
    EXPECT_EQ(p.first_ink(0, 22, 0x333333), -1);

    auto huge = renderer->paint_pager(std::vector<std::string>(3, "x"), 0, 30000, 22, style);
    EXPECT_EQ(huge.width, 65535);
    EXPECT_TRUE(huge.pixels.empty());
    EXPECT_TRUE(huge.cells.empty());
}

TEST_F(PaintersTest, BannerBoxAndTextColour) {
    Titlebar style;
    // 20 wide: the box is (6, 0, 11, h): only a clipped ellipsis from x 11 to 16.
    auto narrow = renderer->paint_banner("Configuration error", 20, 24, 0x802020, style);
    ASSERT_EQ(narrow.size(), 20u * 24 * 4);
    Picture n{narrow, 20};
    int ink = n.first_ink(0, 24, 0x802020);
    EXPECT_GE(ink, 11);
    EXPECT_LT(ink, 17);
    EXPECT_EQ(n.first_ink(0, 24, 0x802020, 17), -1);

    style.font_size = 16;
    style.fg_unfocused = 0xFFFFFF;  // more readable on 0x802020 than 0xEEEEEE
    auto white = renderer->paint_banner("HHHH", 200, 30, 0x802020, style);
    Picture w{white, 200};
    EXPECT_TRUE(w.has(0, 0, 200, 30, 0xFFFFFF));
    EXPECT_FALSE(w.has(0, 0, 200, 30, 0xEEEEEE));
    style.fg_unfocused = 0x000000;
    auto fg = renderer->paint_banner("HHHH", 200, 30, 0x802020, style);
    Picture f{fg, 200};
    EXPECT_TRUE(f.has(0, 0, 200, 30, 0xEEEEEE));
    EXPECT_GE(f.first_ink(0, 30, 0x802020), 11);

    EXPECT_EQ(renderer->paint_banner("x", 0, 0, 0x802020, style).size(), 4u);
}

// Each line of a notice gets a row of its own, from the top, painted as a
// banner of that one line would be.
TEST_F(PaintersTest, BannerLinesEachInARow) {
    Titlebar style;
    const auto two = renderer->paint_banner("TOML parse error at line 3\n^ here", 300, 52, 0x802020, style);
    const auto first = renderer->paint_banner("TOML parse error at line 3", 300, 26, 0x802020, style);
    const auto second = renderer->paint_banner("^ here", 300, 26, 0x802020, style);
    ASSERT_EQ(two.size(), 300u * 52 * 4);
    ASSERT_EQ(first.size(), 300u * 26 * 4);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), two.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), two.begin() + first.size()));
}

// The first ink after the widest run of empty columns in rows [y0, y1): in a
// quoted source line the character after its gap of blanks, in a caret line
// the first caret.
int ink_after_gap(const Picture& p, int y0, int y1, uint32_t bg) {
    int best = -1, best_gap = 0, last = -1;
    for (int x = p.first_ink(y0, y1, bg); x >= 0; x = p.first_ink(y0, y1, bg, x + 1)) {
        if (last >= 0 && x - last > best_gap) best_gap = x - last, best = x;
        last = x;
    }
    return best;
}

// A configuration error quotes the line and puts carets under the column it
// names (counted in characters), whatever the line holds before it.
TEST_F(PaintersTest, BannerCaretsStandUnderTheColumnTheyName) {
    struct Case {
        const char* name;
        std::string before;  // the quoted line up to the named column, ending in blanks
        std::string at;      // from the named column on
    };
    const Case cases[] = {
        {"short", "focus =          ", "\"Click\""},
        {"long", "titlebar.font-size = 11 # WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW mmmmmmmmmmmmmm         ", "\"x\""},
        {"tabs", "\tfocus =\t\t", "\"Click\""},
        {"wide characters", "# 名前 ÿé ☃ =        ", "\"x\""},
    };
    Titlebar style;
    style.font_size = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t column = utf8::count(c.before) + 1;
        const std::string text = "TOML parse error at line 2, column " + std::to_string(column) + "\n  |\n2 | " +
                                 c.before + c.at + "\n  |" + std::string(column, ' ') + std::string(c.at.size(), '^') +
                                 "\nunknown variant";
        const auto px = renderer->paint_banner(text, 1200, 5 * 26, 0x802020, style);
        ASSERT_EQ(px.size(), 1200u * 5 * 26 * 4);
        Picture p{px, 1200};
        const int named = ink_after_gap(p, 2 * 26, 3 * 26, 0x802020);
        const int caret = ink_after_gap(p, 3 * 26, 4 * 26, 0x802020);
        ASSERT_GT(named, 0);
        EXPECT_NEAR(caret, named, 3);
    }
}

// A line of a file with CRLF line ends keeps its CR when quoted: the row
// looks as it would without it.
TEST_F(PaintersTest, BannerLineEndingInCarriageReturn) {
    Titlebar style;
    const auto crlf = renderer->paint_banner("  |\n2 | focus = \"Click\"\r\n  |         ^", 400, 78, 0x802020, style);
    const auto lf = renderer->paint_banner("  |\n2 | focus = \"Click\"\n  |         ^", 400, 78, 0x802020, style);
    EXPECT_EQ(crlf, lf);
}
