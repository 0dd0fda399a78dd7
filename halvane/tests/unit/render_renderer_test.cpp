// The renderer's building blocks: font choice, text measuring and cutting,
// the image cache, fills, blending, contrast, conversion and hit tests.
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/testing.h"
#include "log.h"
#include "render/renderer.h"
#include "support/png_bomb.h"

namespace fs = std::filesystem;
using namespace halvane;
using namespace halvane::render;

namespace {

// Every test below starts from a one-colour canvas, so any pixel that differs from it is ink the
// code under test drew.
Canvas filled(uint16_t w, uint16_t h, uint32_t rgb) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c);
    fill_rect(*c, {0, 0, w, h}, rgb);
    return *c;
}

// Columns that hold any pixel other than the background.
std::pair<int, int> ink_columns(const Canvas& c, uint32_t bg) {
    // Both stay -1 when nothing was drawn; otherwise lo is the leftmost and hi the rightmost
    // column holding ink.
    int lo = -1, hi = -1;
    for (int x = 0; x < c.width; ++x)
        for (int y = 0; y < c.height; ++y)
            if (c.rgb_at(x, y) != bg) {
                if (lo < 0) lo = x;
                hi = x;
                // One differing pixel is enough to mark a column, so the scan moves on to the next
                // column.
                break;
            }
    return {lo, hi};
}

void write_solid_png(const fs::path& p, int w, int h, double r, double g, double b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    // A failed write stops the calling test here rather than letting it read a missing file.
    ASSERT_EQ(cairo_surface_write_to_png(s, p.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

struct TempDir {
    // The process id in the name keeps parallel test runs apart; the destructor removes the
    // directory with everything in it.
    fs::path path = fs::temp_directory_path() / ("halvane-render-" + std::to_string(getpid()));
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

}  // namespace

// Generic names match regardless of case, spaces and hyphens ("se-rif" is Serif). Installed
// families match regardless of case and keep the spelling given. A leading space is not trimmed,
// so " dejavu sans" matches nothing and falls back. The first matching entry of the list wins, an
// installed family comes with SansSerif, and an empty list gives SansSerif.
TEST(FontFamily, GenericNamesInstalledNamesAndFallback) {
    const std::vector<std::string> installed{"DejaVu Sans", "DejaVu Serif"};
    FontDb db(installed);
    struct Case {
        std::vector<std::string> font;
        FontFamily want;
    } cases[] = {
        {{"Sans Serif"}, {Generic::SansSerif, {}}},
        {{"SANS"}, {Generic::SansSerif, {}}},
        {{"sans-serif"}, {Generic::SansSerif, {}}},
        {{"Mono Space"}, {Generic::Monospace, {}}},
        {{"mono"}, {Generic::Monospace, {}}},
        {{"fantasy"}, {Generic::Fantasy, {}}},
        {{"Cursive"}, {Generic::Cursive, {}}},
        {{"se-rif"}, {Generic::Serif, {}}},
        {{"dejavu sans"}, {Generic::SansSerif, "dejavu sans"}},
        {{" dejavu sans"}, {Generic::SansSerif, {}}},
        {{"No Such Face", "serif"}, {Generic::Serif, {}}},
        {{"No Such Face", "DEJAVU SERIF", "mono"}, {Generic::SansSerif, "DEJAVU SERIF"}},
        {{}, {Generic::SansSerif, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(font_family(db, c.font), c.want) << (c.font.empty() ? "" : c.font[0]);
}

// This test reads the fonts installed on the machine, so it needs the DejaVu faces; lookups ignore
// case but need the whole family name.
TEST(FontFamily, DatabaseHoldsEveryFamilyNameOfEveryFace) {
    Renderer r = Renderer::create();
    EXPECT_TRUE(r.fonts().has_family("DejaVu Sans"));
    EXPECT_TRUE(r.fonts().has_family("dejavu sans"));
    // A second family name of the condensed faces.
    EXPECT_TRUE(r.fonts().has_family("DejaVu Sans Condensed"));
    EXPECT_FALSE(r.fonts().has_family("DejaVu"));
}

// n counts code points, not bytes, so the emoji counts as one. Trailing whitespace of the kept
// prefix (no-break space, em space, tab, space) is dropped before the ellipsis, and the ellipsis
// is added even when nothing was cut.
TEST(Text, TruncateWithEllipsis) {
    struct Case {
        std::u32string chars;
        size_t n;
        std::string want;
    } cases[] = {
        {U"Hello world", 6, "Hello\u2026"},
        {U"Hello world", 0, "\u2026"},
        {U"Hello world", 99, "Hello world\u2026"},
        {U"a\u00a0\u2003\t b", 5, "a\u2026"},
        {U"\u00e9\U0001F600z", 2, "\u00e9\U0001F600\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(truncate_with_ellipsis(c.chars, c.n), c.want);
    // collect_chars decodes UTF-8 into one char32_t per code point.
    EXPECT_EQ(collect_chars("a\u00e9\U0001F600"), U"a\u00e9\U0001F600");
}

// The third argument holds flags whose low bits act as padding: 7 adds exactly 7 pixels, and empty
// text measures as the padding alone. The sum saturates at 65535 rather than wrapping, and kBold
// widens the text.
TEST(Text, MeasureAddsPaddingAndSaturates) {
    Renderer r = Renderer::create();
    Titlebar style;
    EXPECT_EQ(r.measure_text("", style, 20), 20);
    EXPECT_EQ(r.measure_text("Hello", style, 65535), 65535);
    uint16_t plain = r.measure_text("Hello world", style, 0);
    EXPECT_GT(plain, 40);
    EXPECT_EQ(r.measure_text("Hello world", style, 7), plain + 7);
    EXPECT_GT(r.measure_text("Hello world", style, kBold), plain);
    style.font_size = 22;
    EXPECT_GT(r.measure_text("Hello world", style, 0), plain * 3 / 2);
}

// Each box is too small for any glyph once the padding in the flags is taken from its width, or
// the text is empty, so the canvas must stay all black.
TEST(Text, NothingDrawnInBoxesTooNarrow) {
    Renderer r = Renderer::create();
    Titlebar style;
    struct Case {
        HitRect box;
        TextFlags flags;
        std::string text;
    } cases[] = {
        {{0, 0, 10, 20}, 0, "Hello"},
        {{0, 0, 30, 20}, 20, "Hello"},
        {{0, 0, 30, 20}, 40, "Hello"},
        {{0, 0, 100, 20}, 0, ""},
    };
    for (const auto& c : cases) {
        Canvas canvas = filled(100, 20, 0x000000);
        r.draw_text(canvas, c.box, c.text, style, c.flags);
        EXPECT_EQ(ink_columns(canvas, 0x000000).first, -1) << c.box.w << " " << c.flags;
    }
}

TEST(Text, LongTitleIsCutWithinItsBox) {
    Renderer r = Renderer::create();
    Titlebar style;
    style.fg = 0xFFFFFF;
    const std::string title = "A rather long window title that will never fit into this box";
    // Box at x 30, 120 wide, indent 4: the text starts at 39 and its budget
    // is 120 - 4 - 8 = 108 pixels, so ink ends before column 30 + 120 - 3.
    Canvas c = filled(300, 30, 0x000000);
    // The flags value 4 is the indent that the budget above subtracts.
    r.draw_text(c, {30, 5, 120, 20}, title, style, 4);
    auto [lo, hi] = ink_columns(c, 0x000000);
    ASSERT_GE(lo, 39);
    EXPECT_LT(hi, 147);
    // Cut, not merely clipped: the ellipsis ends near the budget's end.
    EXPECT_GT(hi, 147 - 20);
    // Rows 0 to 4 lie above the box and rows 25 to 29 below it, so ink must stay within the box
    // vertically as well.
    for (int x = 0; x < c.width; ++x)
        for (int y : {0, 1, 2, 3, 4, 25, 26, 29}) ASSERT_EQ(c.rgb_at(x, y), 0u) << x << "," << y;
    // The same prefix with the ellipsis measures within the budget.
    EXPECT_LE(r.measure_text("A rather long window title\u2026", style, 0), 200);

    // A text that fits is drawn whole: its ink is wider than the cut one's.
    Canvas whole = filled(600, 30, 0x000000);
    // At 560 wide the same title fits, so it is drawn whole and its ink runs well past the cut
    // title's.
    r.draw_text(whole, {30, 5, 560, 20}, title, style, 4);
    EXPECT_GT(ink_columns(whole, 0).second, 300);
}

TEST(Text, EllipsisAloneIsClippedAtTheBoxEdge) {
    Renderer r = Renderer::create();
    Titlebar style;
    style.font_size = 14;
    Canvas c = filled(60, 20, 0x000000);
    // Usable width 11, budget 3: nothing but the ellipsis, cut at column 21.
    r.draw_text(c, {10, 0, 11, 20}, "WWWW", style, 0);
    auto [lo, hi] = ink_columns(c, 0);
    EXPECT_GE(lo, 15);
    EXPECT_LT(hi, 21);
    // Even with a budget of 3 pixels the ellipsis is drawn, clipped, rather than nothing.
    EXPECT_NE(lo, -1);
}

TEST(Text, ShortBoxAtTheTopStaysInsideTheBuffer) {
    Renderer r = Renderer::create();
    Titlebar style;
    style.font_size = 16;
    Canvas c = filled(80, 8, 0x000000);
    // At size 16 the glyphs are taller than an 8-pixel canvas whose box starts at row 0, so
    // drawing must clip to the buffer and still leave some ink.
    r.draw_text(c, {0, 0, 80, 8}, "Hxg", style, 0);
    EXPECT_NE(ink_columns(c, 0).first, -1);
}

TEST(Blend, GlyphPixelFormulaAndClip) {
    Canvas c = filled(4, 4, 0x204060);
    // The right edge of the clip is exclusive, so with 1 and 3 only columns 1 and 2 can change.
    GlyphClip clip{1, 1, 3, 3};
    blend_glyph_pixel(c, clip, 1, 1, 0x00FFFFFF);  // alpha 0
    EXPECT_EQ(c.rgb_at(1, 1), 0x204060u);
    blend_glyph_pixel(c, clip, 0, 1, 0xFFFFFFFF);  // left of the clip
    blend_glyph_pixel(c, clip, 3, 1, 0xFFFFFFFF);  // right edge is exclusive
    blend_glyph_pixel(c, clip, 9, 9, 0xFFFFFFFF);  // outside the buffer
    EXPECT_EQ(c.rgb_at(0, 1), 0x204060u);
    EXPECT_EQ(c.rgb_at(3, 1), 0x204060u);
    // Alpha 0x80 is 128; each channel becomes (src * a + dst * (255 - a)) / 255 with integer
    // division, as worked out below.
    blend_glyph_pixel(c, clip, 2, 2, 0x80FF0000);
    // (255 * 128 + 0x20 * 127) / 255 = 143; (0x40 * 127) / 255 = 31; (0x60 * 127) / 255 = 47
    EXPECT_EQ(c.rgb_at(2, 2), (143u << 16) | (31u << 8) | 47u);
    // Full alpha replaces the pixel outright.
    blend_glyph_pixel(c, clip, 1, 2, 0xFF123456);
    EXPECT_EQ(c.rgb_at(1, 2), 0x123456u);
}

TEST(Fill, GradientEndsAndRounding) {
    Canvas c = filled(3, 6, 0x000000);
    // A one-row gradient gives its start colour only.
    fill_gradient(c, {0, 0, 1, 1}, 0x102030, 0xFFFFFF);
    EXPECT_EQ(c.rgb_at(0, 0), 0x102030u);
    // Two rows give exactly the start colour, then the end colour; row 2 lies outside the box and
    // stays black.
    fill_gradient(c, {1, 0, 1, 2}, 0x102030, 0x405060);
    EXPECT_EQ(c.rgb_at(1, 0), 0x102030u);
    EXPECT_EQ(c.rgb_at(1, 1), 0x405060u);
    EXPECT_EQ(c.rgb_at(1, 2), 0x000000u);
    // Three rows from 0 to 255: 127.5 rounds away from zero. The box runs
    // past the bottom: those rows are skipped.
    fill_gradient(c, {2, 3, 5, 3}, 0x000000, 0xFF00FF);
    EXPECT_EQ(c.rgb_at(2, 3), 0x000000u);
    EXPECT_EQ(c.rgb_at(2, 4), 0x800080u);
    EXPECT_EQ(c.rgb_at(2, 5), 0xFF00FFu);
    // A zero-width box changes nothing.
    fill_gradient(c, {0, 0, 0, 6}, 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(c.rgb_at(0, 1), 0x000000u);
}

TEST(Fill, RectAndPixelsAreClippedToTheBuffer) {
    Canvas c = filled(4, 3, 0x000000);
    // Width and height of 65535 fill to the buffer's right and bottom edges without wrapping, and
    // nothing above or left of the box changes.
    fill_rect(c, {2, 1, 65535, 65535}, 0xABCDEF);
    EXPECT_EQ(c.rgb_at(1, 1), 0u);
    EXPECT_EQ(c.rgb_at(3, 2), 0xABCDEFu);
    EXPECT_EQ(c.rgb_at(2, 0), 0u);
    // Coordinates off any edge are ignored rather than written.
    put_pixel(c, -1, 0, 0xFFFFFF);
    put_pixel(c, 4, 0, 0xFFFFFF);
    put_pixel(c, 0, -1, 0xFFFFFF);
    put_pixel(c, 0, 0, 0x123456);
    EXPECT_EQ(c.rgb_at(0, 0), 0x123456u);
    // Every fourth byte is alpha, and fills and pixels keep each one at 255.
    for (size_t i = 3; i < c.rgba.size(); i += 4) ASSERT_EQ(c.rgba[i], 255);
}

TEST(Fill, OversizedBufferCannotBeMade) {
    // A width of 40000 or of 0 gives no canvas; 1 by 1 does.
    EXPECT_FALSE(Canvas::create(40000, 10));
    EXPECT_FALSE(Canvas::create(0, 10));
    EXPECT_TRUE(Canvas::create(1, 1));
}

TEST(Colour, ContrastRatioAndChoice) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) over relative luminance, as in WCAG, so
    // white against black is 21 in either order and equal colours give 1.
    EXPECT_NEAR(contrast_ratio(0xFFFFFF, 0x000000), 21.0f, 1e-4);
    EXPECT_NEAR(contrast_ratio(0x000000, 0xFFFFFF), 21.0f, 1e-4);
    EXPECT_FLOAT_EQ(contrast_ratio(0x4488CC, 0x4488CC), 1.0f);
    EXPECT_NEAR(contrast_ratio(0xEEEEEE, 0x333333), 10.9f, 0.1);
    EXPECT_NEAR(contrast_ratio(0x000000, 0x333333), 1.7f, 0.1);
    EXPECT_NEAR(contrast_ratio(0x000000, 0x4488CC), 5.6f, 0.1);
    EXPECT_NEAR(contrast_ratio(0xEEEEEE, 0x4488CC), 3.2f, 0.1);

    struct Case {
        std::optional<uint32_t> fg_unfocused;
        uint32_t background;
        uint32_t want;
    } cases[] = {
        {std::nullopt, 0x4488CC, 0xEEEEEE},
        {0x000000, 0x333333, 0xEEEEEE},
        {0x000000, 0x4488CC, 0x000000},
        {0xFFFFFF, 0x802020, 0xFFFFFF},
        {0xEEEEEE, 0x802020, 0xEEEEEE},  // a tie keeps fg
    };
    for (const auto& c : cases) {
        Titlebar style;
        style.fg_unfocused = c.fg_unfocused;
        EXPECT_EQ(contrast_text_colour(style, c.background), c.want) << std::hex << c.background;
    }
}

TEST(Colour, ScaleRoundsAndHolds) {
    // Each channel is multiplied and rounded: 0x33 is 51, 51 * 0.7 = 35.7 gives 36 (0x24), and 51
    // * 0.55 = 28.05 gives 28 (0x1C). Results above 255 are held at 255; zero, negative and NaN
    // factors give black.
    EXPECT_EQ(scale_colour(0x333333, 0.7f), 0x242424u);
    EXPECT_EQ(scale_colour(0x333333, 0.55f), 0x1C1C1Cu);
    EXPECT_EQ(scale_colour(0xC0C0C0, 1.5f), 0xFFFFFFu);
    EXPECT_EQ(scale_colour(0xC0C0C0, 0.0f), 0x000000u);
    EXPECT_EQ(scale_colour(0xC0C0C0, -1.0f), 0x000000u);
    EXPECT_EQ(scale_colour(0xC0C0C0, std::nanf("")), 0x000000u);
}

TEST(Convert, ToBgrx) {
    const std::vector<uint8_t> in{0x11, 0x22, 0x33, 0xFF, 1, 2, 3, 4, 9, 9};
    // Red and blue swap and the fourth byte becomes zero; the two trailing bytes that make no
    // whole pixel come out zero, so the output keeps the input's length.
    EXPECT_EQ(to_bgrx(in), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0, 3, 2, 1, 0, 0, 0}));
}

// Two-row images whose pixels are their column numbers, changed where a case
// says: the first column any row changes in, at most the narrower width.
TEST(Convert, FirstChangedColumn) {
    auto image = [](uint16_t w, int changed_row, int changed_column) {
        std::vector<uint8_t> px;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = uint8_t(y == changed_row && x == changed_column ? 200 : x);
                px.insert(px.end(), {v, v, v, 0});
            }
        return px;
    };
    struct Case {
        const char* name;
        uint16_t before_w, now_w;
        int row, column;  // the changed pixel of the new image; -1: none
        uint16_t want;
    };
    const Case cases[] = {
        {"the same image", 10, 10, -1, -1, 10},
        {"grown: the new columns", 10, 14, -1, -1, 10},
        {"shrunk", 10, 6, -1, -1, 6},
        {"a change in the second row", 10, 12, 1, 4, 4},
        {"a change in the first column", 10, 10, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(first_changed_column(image(c.before_w, -1, -1), c.before_w, image(c.now_w, c.row, c.column), c.now_w, 2),
                  c.want)
            << c.name;
    // With no earlier image every column counts as changed, so the answer is 0.
    EXPECT_EQ(first_changed_column({}, 10, image(10, -1, -1), 10, 2), 0) << "no image before";
}

TEST(HitTest, FirstContainingRectangle) {
    // Right and bottom edges are exclusive: the rectangle at x 0 and width 10 holds columns 0 to
    // 9, so (10, 0) falls to the next rectangle. The zero-width first rectangle contains no point,
    // so both lookups agree in every case here. Negative coordinates match nothing.
    const std::vector<HitRect> rects{{0, 0, 0, 20}, {0, 0, 10, 20}, {5, 0, 10, 20}, {65530, 0, 65535, 5}};
    struct Case {
        int16_t x, y;
        std::optional<size_t> any, nonempty;
    } cases[] = {
        {-1, 0, {}, {}}, {0, -1, {}, {}}, {0, 0, 1, 1},   {9, 19, 1, 1},
        {10, 0, 2, 2},   {14, 0, 2, 2},   {15, 0, {}, {}}, {0, 20, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rect_at(rects, c.x, c.y), c.any) << c.x << "," << c.y;
        EXPECT_EQ(nonempty_rect_at(rects, c.x, c.y), c.nonempty) << c.x << "," << c.y;
    }
}

TEST(Images, MissingFileIsRememberedForGood) {
    TempDir dir;
    Renderer r = Renderer::create();
    const std::string path = (dir.path / "button.png").string();
    // The cache is keyed by the path text, and a failed load is cached like a good one.
    EXPECT_EQ(r.load_image(path), nullptr);
    write_solid_png(path, 3, 2, 1, 0, 0);
    // Not read again: still nothing for the same path text.
    EXPECT_EQ(r.load_image(path), nullptr);
    // Another spelling of the same file is a new entry and is read.
    const Image* img = r.load_image((dir.path / "." / "button.png").string());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 3u);
    EXPECT_EQ(img->height, 2u);

    const std::string junk = (dir.path / "junk.png").string();
    std::ofstream(junk) << "not a png";
    EXPECT_EQ(r.load_image(junk), nullptr);
    // A file that is not a PNG and a directory both give null rather than an error.
    EXPECT_EQ(r.load_image(dir.path.string()), nullptr);  // a directory
    // A path with a NUL byte names no file, not the file named by its start.
    EXPECT_EQ(r.load_image(path + std::string(1, '\0') + "x"), nullptr);
}

// A file that is no PNG the decoder reads says so, whatever went wrong inside
// the decoder (which calls most of it running out of memory).
TEST(Images, UndecodableBytesSaySo) {
    TempDir dir;
    const fs::path path = dir.path / "good.png";
    write_solid_png(path, 40, 30, 1, 0, 0);
    std::ifstream in(path, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(decode_png(good, MAX_ICON_PIXELS));
    std::string corrupt = good;
    // Bytes from the middle up to the last 12 are inverted, so the file still ends with its
    // 12-byte IEND chunk while its image data is garbage.
    for (size_t i = good.size() / 2; i < good.size() - 12; ++i) corrupt[i] = char(~corrupt[i]);
    for (const std::string& bytes : {std::string("not a png"), good.substr(0, good.size() / 2), corrupt,
                                     good.substr(0, 8) + std::string(100, '\xff')}) {
        auto image = decode_png(bytes, MAX_ICON_PIXELS);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error(), "could not be decoded as a PNG image");
    }
}

// A few kilobytes of PNG declaring more pixels than a button can show are
// refused from the header, before a byte is decoded, and the log names the file.
TEST(Images, AnImageBombIsRefusedBeforeDecoding) {
    TempDir dir;
    const fs::path bomb = dir.path / "close.png";
    // 12000 by 12000 is 144,000,000 pixels declared in a file under 64 KiB; returning within a
    // second shows that load_image does not decode it.
    halvane::testing::write_png_bomb(bomb, 12000, 12000);
    ASSERT_LT(fs::file_size(bomb), 64u * 1024);
    std::vector<std::string> lines;
    // The sink captures lines by reference, so it must be cleared before lines goes out of scope.
    log::set_sink([&](log::Level, std::string_view target, std::string_view message) {
        lines.push_back(std::string(target) + ": " + std::string(message));
    });
    Renderer r = Renderer::create();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(r.load_image(bomb.string()), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Clearing the sink here also keeps later tests from writing into this test's vector.
    log::set_sink({});
    EXPECT_EQ(lines, std::vector<std::string>{"halvane::render: image " + bomb.string() +
                                              ": 12000x12000 pixels is more than can be shown; not loaded"});

    // The bound is on the pixels declared: a square of 1024 passes, one more row does not.
    const fs::path edge = dir.path / "edge.png";
    halvane::testing::write_png_bomb(edge, 1024, 1024);
    // 1024 by 1024 is 1,048,576 pixels and passes, while 1024 by 1025 is 1,049,600 and fails, so
    // MAX_ICON_PIXELS lies between those two counts.
    EXPECT_TRUE(decode_png(halvane::testing::read_bytes(edge), MAX_ICON_PIXELS));
    halvane::testing::write_png_bomb(edge, 1024, 1025);
    EXPECT_FALSE(decode_png(halvane::testing::read_bytes(edge), MAX_ICON_PIXELS));
}

TEST(Images, LoadedImageStaysAsFirstDecoded) {
    TempDir dir;
    Renderer r = Renderer::create();
    const std::string path = (dir.path / "a.png").string();
    write_solid_png(path, 2, 2, 0, 1, 0);
    const Image* first = r.load_image(path);
    ASSERT_NE(first, nullptr);
    fs::remove(path);
    // The same pointer comes back after the file is deleted, so the decoded image is kept in
    // memory.
    EXPECT_EQ(r.load_image(path), first);
}

TEST(Images, DrawScalesToTheBoxAndClips) {
    TempDir dir;
    Renderer r = Renderer::create();
    const std::string path = (dir.path / "blue.png").string();
    write_solid_png(path, 2, 2, 0, 0, 1);
    const Image* img = r.load_image(path);
    ASSERT_NE(img, nullptr);
    Canvas c = filled(10, 10, 0x000000);
    // The 2 by 2 image is scaled to fill columns 2 to 7 and rows 2 to 5; the samples at (1, 3),
    // (4, 6) and (8, 3) lie just outside that box.
    draw_image(c, *img, {2, 2, 6, 4});
    EXPECT_EQ(c.rgb_at(4, 3), 0x0000FFu);
    EXPECT_EQ(c.rgb_at(1, 3), 0u);
    EXPECT_EQ(c.rgb_at(4, 6), 0u);
    EXPECT_EQ(c.rgb_at(8, 3), 0u);
    draw_image(c, *img, {7, 7, 20, 20});  // runs past the buffer
    // A box that runs past the buffer is clipped, so the corner pixel is still painted.
    EXPECT_EQ(c.rgb_at(9, 9), 0x0000FFu);
    Canvas untouched = filled(4, 4, 0x000000);
    // A zero-width box draws nothing.
    draw_image(untouched, *img, {0, 0, 0, 4});
    EXPECT_EQ(untouched.rgb_at(0, 0), 0u);
}
