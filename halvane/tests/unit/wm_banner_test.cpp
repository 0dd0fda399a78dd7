/*
 * Tests the pure geometry behind the on-screen banner and the resize readout. banner_rect sizes a
 * box from the character count of the longest line that fits and the font size, then places it
 * within the monitor. shown_lines cuts the text to the rows that fit. readout_rect centres a
 * smaller box on a window frame. geometry_label turns a pixel size into a "w x h" label, counted
 * in the client's resize increments where the hints give any.
 */
#include <gtest/gtest.h>

#include <string>

#include "wm/model/banner.h"

using namespace halvane;
using namespace halvane::wm;
using namespace halvane::wm::banner;

// Width is longest-line characters × size × 0.6 + 24, at least 80 and at most the monitor width
// less 8. The box is centred across and sits 4 px below the monitor top, 26 px per row. For
// example, 80 wide on 1024 gives x = (1024 − 80) / 2 = 472.
TEST(Banner, WidthFollowsTheTextWithinTheMonitor) {
    struct Case {
        const char* name;
        Rect monitor;
        std::string text;
        Rect want;
    };
    const Rect screen{0, 0, 1024, 768};
    // On the narrow monitor the 80 minimum wins over the cap, giving x = (60 − 80) / 2 = −10. The
    // second monitor gives 1024 + (800 − 80) / 2 = 1384.
    const Case cases[] = {
        {"empty text", screen, "", {472, 4, 80, 26}},
        {"short text", screen, "Super+u 42", {467, 4, 90, 26}},  // 10 × 11 × 0.6 + 24
        {"characters, not bytes", screen, "⚠ é", {472, 4, 80, 26}},
        {"very long text", screen, std::string(500, 'x'), {4, 4, 1016, 26}},
        {"narrow monitor", {0, 0, 60, 100}, std::string(40, 'x'), {-10, 4, 80, 26}},
        {"second monitor", {1024, 100, 800, 600}, "", {1384, 104, 80, 26}},
        // A row per line, as wide as the longest (20 × 11 × 0.6 + 24).
        {"three lines", screen, "short\n" + std::string(20, 'x') + "\nend", {434, 4, 156, 78}},
        {"a line feed at the end", screen, "a single line of text\n", {431, 4, 162, 26}},
        // (100 - 8) / 26: three rows fit; the longest line is the fourth.
        {"more lines than fit", {0, 0, 1024, 100}, "a\nb\nc\n" + std::string(100, 'x'), {472, 4, 80, 78}},
    };
    for (const auto& c : cases) EXPECT_EQ(banner_rect(c.monitor, c.text, 11.0f), c.want) << c.name;
}

TEST(Banner, ShowsTheFirstLinesThatFit) {
    struct Case {
        std::string_view text;
        size_t rows;
        std::string_view want;
    };
    // Only \n splits lines, so \r stays. Trailing empty lines are dropped, and zero rows still
    // yields the first line.
    const Case cases[] = {
        {"", 1, ""},
        {"one", 3, "one"},
        {"first\nsecond\nthird\n", 2, "first\nsecond"},
        {"first\nsecond\n\n", 5, "first\nsecond"},
        {"first\r\nsecond", 1, "first\r"},
        {"first\nsecond", 0, "first"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_lines(c.text, c.rows), c.want) << c.text << " in " << c.rows;
}

// Centring: x = 100 + (400 − 67) / 2 truncates to 266, and y = 100 + (300 − 20) / 2 = 240.
TEST(Banner, ReadoutIsCentredOnTheFrame) {
    // 7 characters at 11 px: 7 × 11 × 0.62 = 47.7 → 47 + 20; height round(17.6) = 18 → 20.
    EXPECT_EQ(readout_rect({100, 100, 400, 300}, "80 x 24", 11.0f), (Rect{266, 240, 67, 20}));
    // Larger text: round(1.6 × 20) = 32.
    EXPECT_EQ(readout_rect({0, 0, 100, 100}, "1 x 1", 20.0f), (Rect{9, 34, 82, 32}));
    // At least 50 wide; a frame smaller than the readout puts it left of the frame.
    EXPECT_EQ(readout_rect({0, 0, 10, 10}, "", 11.0f), (Rect{-20, -5, 50, 20}));
}

TEST(Banner, GeometryLabel) {
    struct Case {
        const char* name;
        uint16_t w, h;
        std::optional<LabelHints> hints;
        const char* want;
    };
    // The label is (size − base) / increment per axis, for example (644 − 4) / 8 = 80 and (388 −
    // 4) / 16 = 24. With neither base nor minimum, 644 / 8 = 80.5 truncates to 80. A size below
    // the base gives 0, and an increment of 1 or none reports pixels.
    const Case cases[] = {
        {"terminal", 644, 388, LabelHints{SizePair{8, 16}, SizePair{4, 4}, std::nullopt}, "80 x 24"},
        {"minimum stands in for base", 644, 388, LabelHints{SizePair{8, 16}, std::nullopt, SizePair{4, 4}}, "80 x 24"},
        {"neither base nor minimum", 644, 388, LabelHints{SizePair{8, 16}, std::nullopt, std::nullopt}, "80 x 24"},
        {"one axis stepped", 644, 388, LabelHints{SizePair{1, 16}, SizePair{4, 4}, std::nullopt}, "644 x 24"},
        {"increments of 1", 644, 388, LabelHints{SizePair{1, 1}, SizePair{4, 4}, std::nullopt}, "644 x 388"},
        {"no increments", 644, 388, LabelHints{std::nullopt, SizePair{4, 4}, std::nullopt}, "644 x 388"},
        {"no hints", 644, 388, std::nullopt, "644 x 388"},
        {"smaller than the base", 2, 2, LabelHints{SizePair{8, 16}, SizePair{4, 4}, std::nullopt}, "0 x 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(geometry_label(c.w, c.h, c.hints), c.want) << c.name;
}
