// The title-bar painter: button and tab geometry, tab widths with the floor,
// colours at known pixels, icons, glyphs and button images.
#include <cairo.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "log.h"
#include "render/renderer.h"

namespace fs = std::filesystem;
using namespace halvane;
using namespace halvane::render;

namespace {

using BK = ButtonKind;

class TitlebarTest : public ::testing::Test {
protected:
    // One renderer serves the whole suite, so caches and any remembered state carry over between
    // tests; tests that need a clean renderer create their own.
    static void SetUpTestSuite() { renderer = new Renderer(Renderer::create()); }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
    }
    static Renderer* renderer;

    TitlebarImage paint(uint16_t w, uint16_t h, std::vector<std::string> titles, size_t active, bool focused,
                        const Titlebar& style, std::vector<const Icon*> icons = {}, bool attention = false,
                        std::optional<ButtonKind> pressed = std::nullopt) {
        // The width is remembered so that at() can index the pixels, so at() and has_colour()
        // apply only to the bar painted last.
        width = w;
        return renderer->paint_titlebar(w, h, titles, icons, active, focused, attention, pressed, style);
    }
    // Colour of a pixel of the last painted bar.
    uint32_t at(const TitlebarImage& img, int x, int y) const {
        const uint8_t* p = &img.pixels[(size_t(y) * width + x) * 4];
        // The pixels are BGRX, so byte 2 is red and byte 0 is blue.
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // The rectangle must lie within the last painted bar, since at() does no bounds check.
    bool has_colour(const TitlebarImage& img, HitRect r, uint32_t rgb) const {
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (at(img, x, y) == rgb) return true;
        return false;
    }
    uint16_t width = 0;
};
Renderer* TitlebarTest::renderer = nullptr;

// Only the right-hand list is cleared; the tab-width cases below expect the band to start at 0 and
// span the whole width with this style.
Titlebar no_buttons() {
    Titlebar s;
    s.right.clear();
    return s;
}

std::vector<uint16_t> widths(const TitlebarImage& img) {
    std::vector<uint16_t> out;
    for (const auto& t : img.tabs) out.push_back(t.w);
    return out;
}

Icon solid_icon(uint32_t w, uint32_t h, uint32_t rgb) {
    // The pixels are stored as R, G, B, A bytes, all opaque.
    Icon icon{{}, w, h};
    for (uint32_t i = 0; i < w * h; ++i)
        icon.rgba.insert(icon.rgba.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
    return icon;
}

struct TempDir {
    fs::path path = fs::temp_directory_path() / ("halvane-titlebar-" + std::to_string(getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    // Writes a 4 by 4 solid PNG into the directory and returns its path.
    std::string png(const char* name, double r, double g, double b) const {
        fs::path p = path / name;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, p.c_str());
        cairo_surface_destroy(s);
        return p.string();
    }
};

}  // namespace

TEST_F(TitlebarTest, ButtonSquaresAndTabBand) {
    struct Case {
        uint16_t w, h;
        std::vector<BK> left, right;
        std::vector<ButtonHit> buttons;
        HitRect band;
    } cases[] = {
        {400, 20, {}, {BK::Minimize, BK::Maximize, BK::Close},
         {{BK::Minimize, {349, 3, 14, 14}}, {BK::Maximize, {366, 3, 14, 14}}, {BK::Close, {383, 3, 14, 14}}},
         {0, 0, 347, 20}},
        {400, 20, {BK::Menu}, {BK::Minimize, BK::Maximize, BK::Close},
         {{BK::Menu, {3, 3, 14, 14}},
          {BK::Minimize, {349, 3, 14, 14}},
          {BK::Maximize, {366, 3, 14, 14}},
          {BK::Close, {383, 3, 14, 14}}},
         {20, 0, 327, 20}},
        {200, 10, {BK::Close, BK::Close}, {}, {{BK::Close, {3, 1, 8, 8}}, {BK::Close, {14, 1, 8, 8}}}, {25, 0, 175, 10}},
        {100, 6, {}, {BK::Close}, {{BK::Close, {89, 0, 8, 8}}}, {0, 0, 87, 6}},
        // Buttons wider than the bar: the band is one pixel.
        {20, 20, {BK::Menu}, {BK::Close}, {{BK::Menu, {3, 3, 14, 14}}, {BK::Close, {3, 3, 14, 14}}}, {20, 0, 1, 20}},
    };
    for (const auto& c : cases) {
        Titlebar style;
        style.left = c.left;
        style.right = c.right;
        auto img = paint(c.w, c.h, {"one"}, 0, true, style);
        EXPECT_EQ(img.buttons, c.buttons) << c.w << "x" << c.h;
        ASSERT_EQ(img.tabs.size(), 1u);
        EXPECT_EQ(img.tabs[0], c.band) << c.w << "x" << c.h;
        EXPECT_EQ(img.pixels.size(), size_t(c.w) * c.h * 4);
    }
}

TEST_F(TitlebarTest, TabWidths) {
    struct Case {
        const char* name;
        size_t n;
        bool focused;
        uint16_t band, floor;
        config::TabUnfocused mode;
        size_t active;
        std::vector<uint16_t> want;
    } cases[] = {
        {"half, remainder to the last", 2, true, 301, 0, config::TabUnfocused::Equal, 0, {150, 151}},
        {"active in the middle", 3, true, 300, 0, config::TabUnfocused::Equal, 1, {75, 150, 75}},
        {"floor kept", 4, true, 300, 60, config::TabUnfocused::Equal, 0, {120, 60, 60, 60}},
        {"floor not needed", 3, true, 300, 60, config::TabUnfocused::Equal, 2, {75, 75, 150}},
        {"equal when unfocused", 3, false, 100, 0, config::TabUnfocused::Equal, 0, {33, 33, 34}},
        {"active-half when unfocused", 3, false, 100, 0, config::TabUnfocused::ActiveHalf, 1, {25, 50, 25}},
        {"active past the end", 4, true, 300, 0, config::TabUnfocused::Equal, 9, {50, 50, 50, 150}},
        {"one tab", 1, true, 300, 60, config::TabUnfocused::Equal, 0, {300}},
        {"no titles", 0, true, 300, 0, config::TabUnfocused::Equal, 0, {300}},
    };
    for (const auto& c : cases) {
        Titlebar style = no_buttons();
        style.tab_min_width = c.floor;
        style.tab_unfocused = c.mode;
        auto img = paint(c.band, 20, std::vector<std::string>(c.n, ""), c.active, c.focused, style);
        EXPECT_EQ(widths(img), c.want) << c.name;
        // Tabs sit edge to edge from x 0, each starting where the previous one ended.
        uint16_t x = 0;
        for (const auto& t : img.tabs) {
            EXPECT_EQ(t.x, x) << c.name;
            x += t.w;
        }
    }
}

TEST_F(TitlebarTest, FloorThatCannotBeKeptFallsBackToEvenTabsAndWarnsOnce) {
    std::vector<std::string> lines;
    log::set_filter("warn");
    log::set_sink([&](log::Level level, std::string_view target, std::string_view msg) {
        if (level == log::Level::Warn) lines.push_back(std::string(target) + ": " + std::string(msg));
    });
    Titlebar style = no_buttons();
    style.tab_min_width = 60;
    // Six tabs at a floor of 60 need 360 pixels but only 300 exist, so all six get 50 and the
    // floor is dropped.
    auto img = paint(300, 20, std::vector<std::string>(6, ""), 0, true, style);
    EXPECT_EQ(widths(img), (std::vector<uint16_t>(6, 50)));
    // A second paint with another active tab must not add a second warning line.
    auto again = paint(300, 20, std::vector<std::string>(6, ""), 2, true, style);
    EXPECT_EQ(widths(again), (std::vector<uint16_t>(6, 50)));
    // The sink captures lines by reference, so it is cleared before lines is read and goes out of
    // scope.
    log::set_sink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "halvane::render: tab-min-width 60px cannot fit 6 tabs in 300px; showing them evenly at 50px (below "
              "the floor)");
}

TEST_F(TitlebarTest, ColoursAtKnownPixels) {
    // Titles are empty so every sampled pixel is background.
    const std::vector<std::string> three(3, "");
    struct Case {
        const char* name;
        bool focused, attention;
        float dim;
        uint32_t bg;
        std::optional<uint32_t> bg_to, bg_focused_to;
        // Top and bottom rows of tab 0 (active) and tab 1.
        uint32_t active_top, active_bottom, other_top, other_bottom;
    } cases[] = {
        {"focused, flat", true, false, 0.55f, 0x333333, {}, {}, 0x4488CC, 0x4488CC, 0x333333, 0x333333},
        {"focused gradient ends", true, false, 0.55f, 0x333333, 0x111111, 0x102030, 0x4488CC, 0x102030, 0x333333,
         0x111111},
        {"unfocused dimmed", false, false, 0.55f, 0x333333, {}, {}, 0x333333, 0x333333, 0x1C1C1C, 0x1C1C1C},
        {"unfocused gradient dimmed", false, false, 0.5f, 0x808080, 0x404040, {}, 0x808080, 0x404040, 0x404040,
         0x202020},
        {"attention, unfocused", false, true, 0.55f, 0x333333, {}, {}, 0xCC4422, 0x9F351B, 0x1C1C1C, 0x1C1C1C},
        {"attention, focused", true, true, 0.55f, 0x333333, {}, {}, 0xCC4422, 0x9F351B, 0x333333, 0x333333},
        {"dim above 1 held at 255", false, false, 1.5f, 0xC0C0C0, {}, {}, 0xC0C0C0, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF},
        {"dim 0 is black", false, false, 0.0f, 0xC0C0C0, {}, {}, 0xC0C0C0, 0xC0C0C0, 0x000000, 0x000000},
    };
    for (const auto& c : cases) {
        Titlebar style = no_buttons();
        style.tab_dim = c.dim;
        style.bg = c.bg;
        style.bg_to = c.bg_to;
        style.bg_focused_to = c.bg_focused_to;
        auto img = paint(300, 20, three, 0, c.focused, style, {}, c.attention);
        // One pixel inside tab 1, so that the sample never lands on the boundary with tab 0.
        const uint16_t x1 = img.tabs[1].x + 1;
        EXPECT_EQ(at(img, 1, 0), c.active_top) << c.name;
        EXPECT_EQ(at(img, 1, 19), c.active_bottom) << c.name;
        EXPECT_EQ(at(img, x1, 0), c.other_top) << c.name;
        EXPECT_EQ(at(img, x1, 19), c.other_bottom) << c.name;
    }

    // The bar itself shows between the band and the buttons.
    Titlebar style;
    style.bg_focused_to = 0x000000;
    auto img = paint(400, 20, three, 0, true, style);
    // With the default buttons, column 347 lies between the band's end and the first right button;
    // it still shows the focused gradient, and column 398, right of the last button, matches it.
    EXPECT_EQ(at(img, 347, 0), 0x4488CCu);
    EXPECT_EQ(at(img, 347, 19), 0x000000u);
    EXPECT_EQ(at(img, 398, 10), at(img, 347, 10));
}

TEST_F(TitlebarTest, IconsNeedRoomForThemselvesAndTwelvePixels) {
    const Icon icon = solid_icon(16, 14, 0x00FF00);
    struct Case {
        uint16_t tab_w;
        HitRect want;
    } cases[] = {
        {28, {0, 0, 0, 0}},
        {29, {3, 3, 16, 14}},
    };
    for (const auto& c : cases) {
        auto img = paint(c.tab_w, 20, {"t"}, 0, true, no_buttons(), {&icon});
        ASSERT_EQ(img.icons.size(), 1u);
        EXPECT_EQ(img.icons[0], c.want) << c.tab_w;
        // Pixel (3, 3) is green only when the icon was drawn, and a zero rectangle means it was
        // not.
        EXPECT_EQ(at(img, 3, 3) == 0x00FF00, c.want.w != 0) << c.tab_w;
    }

    // One entry per tab; missing entries and absent icons give zero rectangles.
    const Icon tall = solid_icon(10, 30, 0xFF0000);
    auto img = paint(300, 20, {"a", "b", "c"}, 0, false, no_buttons(), {nullptr, &tall});
    ASSERT_EQ(img.icons.size(), 3u);
    EXPECT_EQ(img.icons[0], (HitRect{}));
    // Three tabs of 100 put tab 1 at x 100, so the icon starts 3 pixels in at 103 and at y 0; its
    // rectangle keeps the full height of 30 while the drawing stops at the bar's bottom row.
    EXPECT_EQ(img.icons[1], (HitRect{103, 0, 10, 30}));  // taller than the bar: cut at its bottom
    EXPECT_EQ(at(img, 103, 19), 0xFF0000u);
    EXPECT_EQ(img.icons[2], (HitRect{}));
    // nonempty_rect_at finds the icon of tab 1, and rect_at on the tabs finds the same index.
    EXPECT_EQ(nonempty_rect_at(img.icons, 105, 5), 1u);
    EXPECT_EQ(rect_at(img.tabs, 105, 5), 1u);
}

TEST_F(TitlebarTest, TitleColoursAndTheirBoxes) {
    Titlebar style = no_buttons();
    style.font_size = 16;
    style.fg = 0xFFFFFF;
    style.fg_unfocused = 0x00FF00;
    const std::vector<std::string> titles{"HHHH", "HHHH"};
    auto focused = paint(300, 24, titles, 0, true, style);
    // On a focused bar only the active tab uses fg; the others use fg_unfocused.
    EXPECT_TRUE(has_colour(focused, focused.tabs[0], 0xFFFFFF));
    EXPECT_FALSE(has_colour(focused, focused.tabs[0], 0x00FF00));
    EXPECT_TRUE(has_colour(focused, focused.tabs[1], 0x00FF00));
    auto unfocused = paint(300, 24, titles, 0, false, style);
    // On an unfocused bar every tab uses fg_unfocused.
    EXPECT_TRUE(has_colour(unfocused, unfocused.tabs[0], 0x00FF00));
    EXPECT_FALSE(has_colour(unfocused, unfocused.tabs[0], 0xFFFFFF));

    // The title starts 5 pixels into its box; with an icon the box starts at
    // tab x + icon width + 4.
    const Icon icon = solid_icon(16, 14, 0x0000FF);
    auto with_icon = paint(300, 24, {"HHHH"}, 0, true, style, {&icon});
    EXPECT_FALSE(has_colour(with_icon, {19, 0, 6, 24}, 0xFFFFFF));
    EXPECT_TRUE(has_colour(with_icon, {25, 0, 20, 24}, 0xFFFFFF));
    auto plain = paint(300, 24, {"HHHH"}, 0, true, style);
    EXPECT_FALSE(has_colour(plain, {0, 0, 5, 24}, 0xFFFFFF));
    EXPECT_TRUE(has_colour(plain, {5, 0, 10, 24}, 0xFFFFFF));
}

TEST_F(TitlebarTest, BuiltInGlyphs) {
    struct Case {
        BK kind;
        uint16_t h;
        std::vector<std::pair<int, int>> on;   // offsets from the square's corner
        std::vector<std::pair<int, int>> off;
    } cases[] = {
        // Square 14, glyph extent 6.
        {BK::Close, 20, {{4, 4}, {10, 10}, {4, 10}, {10, 4}, {7, 7}}, {{5, 4}, {3, 3}, {11, 11}}},
        {BK::Maximize, 20, {{4, 4}, {10, 5}, {4, 10}, {10, 10}, {7, 10}, {4, 7}}, {{7, 7}, {11, 4}, {7, 6}}},
        {BK::Minimize, 20, {{4, 8}, {10, 9}}, {{4, 7}, {4, 10}, {11, 8}}},
        {BK::Shade, 20, {{4, 4}, {10, 5}}, {{4, 6}, {4, 3}}},
        {BK::Stick, 20, {{7, 7}, {5, 7}, {9, 7}, {7, 5}, {7, 9}, {6, 6}}, {{5, 6}, {9, 9}}},
        {BK::Menu, 20, {{4, 4}, {10, 7}, {4, 10}}, {{4, 5}, {4, 8}, {4, 9}}},
        {BK::Close, 10, {}, {{4, 4}, {3, 3}}},  // square of 8: no glyph
        {BK::Stick, 10, {{4, 4}, {2, 4}, {4, 6}, {3, 3}}, {{2, 2}, {6, 6}}},
    };
    for (const auto& c : cases) {
        Titlebar style;
        style.left = {c.kind};
        style.right.clear();
        style.fg = 0xFFFFFF;
        auto img = paint(100, c.h, {}, 0, true, style);
        const HitRect sq = img.buttons.at(0).rect;
        // Offsets count from the square's top-left corner, with the glyph running from 4 to 10 on
        // a square of 14.
        for (auto [dx, dy] : c.on) EXPECT_EQ(at(img, sq.x + dx, sq.y + dy), 0xFFFFFFu) << int(c.kind) << " " << dx << "," << dy;
        for (auto [dx, dy] : c.off) EXPECT_EQ(at(img, sq.x + dx, sq.y + dy), 0x4488CCu) << int(c.kind) << " " << dx << "," << dy;
    }

    // Glyphs follow the bar: fg-unfocused on an unfocused bar.
    Titlebar style;
    style.fg_unfocused = 0x00FF00;
    auto img = paint(400, 20, {"x"}, 0, false, style);
    // (387, 7) is the top-left end of the close cross on a 400 by 20 bar; it takes fg_unfocused
    // when unfocused and the default fg, 0xEEEEEE, when focused.
    EXPECT_EQ(at(img, 383 + 4, 3 + 4), 0x00FF00u);
    img = paint(400, 20, {"x"}, 0, true, style);
    EXPECT_EQ(at(img, 383 + 4, 3 + 4), 0xEEEEEEu);
}

TEST_F(TitlebarTest, ButtonImagesByStateWithGlyphFallback) {
    TempDir dir;
    const std::string red = dir.png("red.png", 1, 0, 0), green = dir.png("green.png", 0, 1, 0),
                      blue = dir.png("blue.png", 0, 0, 1);
    const std::string missing = (dir.path / "missing.png").string();
    struct Case {
        const char* name;
        config::ButtonImages images;
        bool focused;
        std::optional<ButtonKind> pressed;
        uint32_t want;  // centre of the close square
    } cases[] = {
        {"image", {red, {}, {}}, true, {}, 0xFF0000},
        {"pressed path while held", {red, {}, blue}, true, BK::Close, 0x0000FF},
        {"another button held", {red, {}, blue}, true, BK::Minimize, 0xFF0000},
        {"focus path on the focused bar", {red, green, {}}, true, BK::Close, 0x00FF00},
        {"image on the unfocused bar", {red, green, {}}, false, BK::Close, 0xFF0000},
        {"missing image: the glyph", {missing, {}, {}}, true, {}, 0xEEEEEE},
        {"missing again: the glyph again", {missing, {}, {}}, true, {}, 0xEEEEEE},
    };
    for (const auto& c : cases) {
        Titlebar style;
        style.buttons[BK::Close] = c.images;
        auto img = paint(400, 20, {"x"}, 0, c.focused, style, {}, false, c.pressed);
        // (383 + 7, 3 + 7) lies on the close glyph's diagonal.
        EXPECT_EQ(at(img, 390, 10), c.want) << c.name;
    }
}

// A resize paints one bar at width after width, in memory handed back, with
// the title kept whole or cut and its glyphs kept from the last paint: each
// must be the bar a renderer that never painted gives.
TEST_F(TitlebarTest, ABarRepaintedAtEveryWidthIsTheBarAFreshRendererPaints) {
    Titlebar style;
    style.fg_unfocused = 0x00FF00;
    const std::vector<std::string> titles{"a title long enough to be cut where the bar is narrow"};
    const std::vector<const Icon*> icons{nullptr};
    struct Step {
        uint16_t w;
        bool focused;
    } steps[] = {{600, true}, {601, true}, {599, true}, {180, true}, {181, true},
                 {181, false}, {600, false}, {640, true}, {20, true}, {600, true}};
    std::vector<uint8_t> last;
    for (auto [w, focused] : steps) {
        // The shared renderer paints RGBA into a buffer it may take from the one recycled last
        // step, and the result is converted to BGRX to be compared with what a fresh renderer
        // paints.
        auto again = renderer->paint_titlebar_rgba(w, 20, titles, icons, 0, focused, false, std::nullopt, style);
        Renderer fresh = Renderer::create();
        auto first = fresh.paint_titlebar(w, 20, titles, icons, 0, focused, false, std::nullopt, style);
        EXPECT_EQ(to_bgrx(std::span<const uint8_t>(again.pixels)), first.pixels) << w << (focused ? " focused" : "");
        EXPECT_EQ(again.tabs, first.tabs) << w;
        // Handing back the previous buffer lets the next paint reuse memory that holds an older,
        // different-width bar; last starts out empty.
        renderer->recycle(std::move(last));
        last = std::move(again.pixels);
    }
}

TEST_F(TitlebarTest, OversizedBarGivesNothing) {
    // 40000 is too wide for a canvas, so every part of the result is empty rather than partly
    // filled.
    auto img = paint(40000, 20, {"a", "b"}, 0, true, Titlebar{});
    EXPECT_TRUE(img.pixels.empty());
    EXPECT_TRUE(img.buttons.empty());
    EXPECT_TRUE(img.tabs.empty());
    EXPECT_TRUE(img.icons.empty());
    width = 1;
    // A 0 by 0 bar still gives four bytes, one pixel's worth.
    auto zero = paint(0, 0, {}, 0, true, Titlebar{});
    EXPECT_EQ(zero.pixels.size(), 4u);
}
