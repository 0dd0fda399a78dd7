// Choosing and scaling a client icon from a _NET_WM_ICON list.
#include <gtest/gtest.h>

#include "render/icon.h"

using namespace halvane;
using render::icon_from_net_wm_icon;

namespace {

// One record of a solid opaque colour; the colour tells which record was picked.
void add_record(std::vector<uint32_t>& list, uint32_t w, uint32_t h, uint32_t rgb) {
    // A _NET_WM_ICON record is width, height, then width*height ARGB pixels. Alpha 0xFF makes
    // every pixel opaque, so each colour should come through exactly.
    list.push_back(w);
    list.push_back(h);
    list.insert(list.end(), size_t(w) * h, 0xFF000000u | rgb);
}

uint32_t centre_rgb(const Icon& icon) {
    // Reads the middle pixel of the RGBA output as 0xRRGGBB. Since each record is one solid
    // colour, this tells which record was chosen.
    const uint8_t* p = &icon.rgba[(size_t(icon.height / 2) * icon.width + icon.width / 2) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

TEST(IconFromNetWmIcon, PicksAndScales) {
    struct Rec {
        uint32_t w, h, rgb;
    };
    struct Case {
        const char* name;
        std::vector<Rec> records;
        uint16_t target;
        uint32_t want_w, want_h, want_rgb;
    } cases[] = {
        {"smallest tall enough", {{16, 16, 0x110000}, {32, 32, 0x220000}, {48, 48, 0x330000}}, 20, 20, 20, 0x220000},
        {"none tall enough: tallest, scaled up", {{16, 16, 0x110000}, {24, 24, 0x220000}}, 30, 30, 30, 0x220000},
        {"tie below: first", {{32, 32, 0x110000}, {32, 32, 0x220000}}, 20, 20, 20, 0x110000},
        {"tie above: last", {{32, 32, 0x110000}, {32, 32, 0x220000}}, 40, 40, 40, 0x220000},
        {"aspect kept", {{64, 32, 0x110000}}, 16, 32, 16, 0x110000},
        {"only heights compared", {{8, 20, 0x110000}, {40, 20, 0x220000}}, 20, 8, 20, 0x110000},
        {"target 0 is 1", {{4, 4, 0x110000}}, 0, 1, 1, 0x110000},
        {"width at least 1", {{1, 64, 0x110000}}, 8, 1, 8, 0x110000},
        {"exact size", {{20, 20, 0x123456}}, 20, 20, 20, 0x123456},
    };
    // Traced: for target 20 the 32-high record is the smallest at least 20 high, and it is scaled
    // down to 20x20; when none is tall enough, the tallest is scaled up. The width follows the
    // height's scale: 64x32 at 16 becomes 32x16, and 1x64 at 8 would be 0.125 wide, so it is kept
    // at 1. Among equal heights the first wins when scaling down and the last when scaling up.
    for (const auto& c : cases) {
        std::vector<uint32_t> list;
        for (const auto& r : c.records) add_record(list, r.w, r.h, r.rgb);
        auto icon = icon_from_net_wm_icon(c.target, list);
        ASSERT_TRUE(icon) << c.name;
        EXPECT_EQ(icon->width, c.want_w) << c.name;
        EXPECT_EQ(icon->height, c.want_h) << c.name;
        ASSERT_EQ(icon->rgba.size(), size_t(c.want_w) * c.want_h * 4) << c.name;
        EXPECT_EQ(centre_rgb(*icon), c.want_rgb) << c.name;
        // The first pixel's alpha byte: opaque input stays opaque after scaling.
        EXPECT_EQ(icon->rgba[3], 255) << c.name;
    }
}

// A list whose first record is bad gives no icon at all: a 2048x2048 header, a lone width, a zero
// width, or pixels running past the list's end.
TEST(IconFromNetWmIcon, BadListsGiveNothingOrTheGoodPrefix) {
    std::vector<uint32_t> big;
    add_record(big, 16, 16, 0x0000FF);
    std::vector<uint32_t> oversized{2048, 2048};
    oversized.insert(oversized.end(), big.begin(), big.end());
    EXPECT_FALSE(icon_from_net_wm_icon(20, oversized));
    EXPECT_FALSE(icon_from_net_wm_icon(20, std::vector<uint32_t>{16}));
    EXPECT_FALSE(icon_from_net_wm_icon(20, std::vector<uint32_t>{}));
    EXPECT_FALSE(icon_from_net_wm_icon(20, std::vector<uint32_t>{0, 16}));
    EXPECT_FALSE(icon_from_net_wm_icon(20, std::vector<uint32_t>{16, 1025}));
    EXPECT_FALSE(icon_from_net_wm_icon(20, std::vector<uint32_t>{2, 2, 1, 2, 3}));  // pixels missing

    // The last record is cut short: the earlier one is used, though smaller.
    std::vector<uint32_t> cut;
    add_record(cut, 16, 16, 0x00FF00);
    add_record(cut, 48, 48, 0xFF0000);
    // Dropping the last word leaves the 48x48 record short, so the complete 16x16 record before it
    // is used and scaled up to 20.
    cut.resize(cut.size() - 1);
    auto icon = icon_from_net_wm_icon(20, cut);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 20u);
    EXPECT_EQ(centre_rgb(*icon), 0x00FF00u);
}

TEST(IconFromNetWmIcon, PremultiplyAndBackKeepsStraightColour) {
    struct Case {
        uint32_t argb;
        std::array<uint8_t, 4> want;
    } cases[] = {
        {0x80FF0000, {255, 0, 0, 128}},
        {0x03643200, {85, 0, 0, 3}},
        {0x00FFFFFF, {0, 0, 0, 0}},
        {0xFF102030, {0x10, 0x20, 0x30, 255}},
    };
    // Output is straight RGBA, not premultiplied. At alpha 3 few levels survive the round trip, so
    // red 100 comes back as 85 and green 50 as 0. Zero alpha gives all zeros, and full alpha keeps
    // the colour exactly.
    for (const auto& c : cases) {
        auto icon = icon_from_net_wm_icon(1, std::vector<uint32_t>{1, 1, c.argb});
        ASSERT_TRUE(icon);
        ASSERT_EQ(icon->rgba.size(), 4u);
        EXPECT_EQ((std::array<uint8_t, 4>{icon->rgba[0], icon->rgba[1], icon->rgba[2], icon->rgba[3]}), c.want)
            << std::hex << c.argb;
    }
}
