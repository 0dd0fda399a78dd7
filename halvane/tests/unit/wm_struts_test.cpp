/*
 * Checks how strut properties become Strut records of thickness, range start, range end and side,
 * and how those records cut the screen into a work area. struts_from_plain spans each strut across
 * the whole screen extent. struts_from_partial reads the twelve-value form and returns whether it
 * applied, so the caller knows when to fall back to the plain one. screen_extent gives the size
 * that free_screen_area and shrink_to_free_area cut from.
 */
#include "wm/model/struts.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::wm;

namespace {
// Builds a twelve-value property: four thicknesses, then range pairs for left, right, top and
// bottom. Each value is cast to uint32_t as a property holds it.
std::vector<uint32_t> partial(int32_t l, int32_t r, int32_t t, int32_t b, std::array<int32_t, 8> ranges) {
    std::vector<uint32_t> v{uint32_t(l), uint32_t(r), uint32_t(t), uint32_t(b)};
    for (int32_t x : ranges) v.push_back(uint32_t(x));
    return v;
}
}  // namespace

TEST(Struts, ReadFromProperties) {
    std::vector<Strut> out;
    Extent e{1920, 1080};
    // Left and right struts span the height, 0 to 1080, and top and bottom the width, 0 to 1920. A
    // zero thickness yields no strut.
    struts_from_plain(std::vector<uint32_t>{0, 0, 0, 40}, e, out);
    EXPECT_EQ(out, (std::vector<Strut>{{40, 0, 1920, strut_side::BOTTOM}}));

    out.clear();
    // A bottom value with all bits set yields no strut.
    struts_from_plain(std::vector<uint32_t>{10, 20, 30, 0xFFFFFFFF}, e, out);
    EXPECT_EQ(out, (std::vector<Strut>{{10, 0, 1080, strut_side::LEFT},
                                       {20, 0, 1080, strut_side::RIGHT},
                                       {30, 0, 1920, strut_side::TOP}}));

    out.clear();
    EXPECT_TRUE(struts_from_partial(partial(5, 6, 7, 8, {1, 2, 3, 4, 5, 6, 7, 8}), out));
    EXPECT_EQ(out, (std::vector<Strut>{{5, 1, 2, strut_side::LEFT},
                                       {6, 3, 4, strut_side::RIGHT},
                                       {7, 5, 6, strut_side::TOP},
                                       {8, 7, 8, strut_side::BOTTOM}}));

    // Twelve zeros are a valid property that reserves nothing: the plain
    // strut must not be consulted.
    out.clear();
    EXPECT_TRUE(struts_from_partial(std::vector<uint32_t>(12, 0), out));
    EXPECT_TRUE(out.empty());
    // Eleven values fall back to the plain property.
    EXPECT_FALSE(struts_from_partial(std::vector<uint32_t>(11, 5), out));
    // A failed partial read leaves out as it was.
    EXPECT_TRUE(out.empty());
    // Fewer than four values yield nothing.
    struts_from_plain(std::vector<uint32_t>{1, 2, 3}, e, out);
    EXPECT_TRUE(out.empty());
}

TEST(Struts, ScreenExtent) {
    const Rect two[] = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1200}};
    // The extent is the furthest right and bottom edge: 1920+1920 wide, and the larger of 1080 and
    // 1200 tall.
    EXPECT_EQ(screen_extent(two), (Extent{3840, 1200}));
    const Rect offset[] = {{100, 0, 1000, 700}};
    // The origin counts: a monitor at x 100 and 1000 wide reaches 1100.
    EXPECT_EQ(screen_extent(offset), (Extent{1100, 700}));
    // With no monitors the extent is 1x1, not zero.
    EXPECT_EQ(screen_extent({}), (Extent{1, 1}));
}

TEST(Struts, PublishedWorkArea) {
    struct Case {
        const char* name;
        std::vector<Strut> struts;
        Extent extent;
        Rect want;
    };
    const Case cases[] = {
        {"bottom panel", {{40, 0, 1920, strut_side::BOTTOM}}, {1920, 1080}, {0, 0, 1920, 1040}},
        {"partial top on the second monitor cuts the whole width",
         {{30, 2000, 3000, strut_side::TOP}},
         {3840, 1080},
         {0, 30, 3840, 1050}},
        {"top first moves the rectangle below a short left strut",
         {{50, 0, 3840, strut_side::TOP}, {20, 0, 29, strut_side::LEFT}},
         {1920, 1080},
         {0, 50, 1920, 1030}},
        {"left first still applies",
         {{20, 0, 29, strut_side::LEFT}, {50, 0, 3840, strut_side::TOP}},
         {1920, 1080},
         {20, 50, 1900, 1030}},
        // A strut takes at most half of what is left to it.
        {"strut thicker than the screen", {{5000, 0, 1920, strut_side::TOP}}, {1920, 1080}, {0, 540, 1920, 540}},
        {"both sides wider than the screen",
         {{1500, 0, 1080, strut_side::LEFT}, {1500, 0, 1080, strut_side::RIGHT}},
         {1920, 1080},
         {960, 0, 480, 1080}},
        {"right strut of a monitor at x 100", {{100, 0, 700, strut_side::RIGHT}}, {1100, 700}, {0, 0, 1000, 700}},
        {"range outside the screen", {{40, 5000, 6000, strut_side::BOTTOM}}, {1920, 1080}, {0, 0, 1920, 1080}},
        {"no monitors, no struts", {}, {1, 1}, {0, 0, 1, 1}},
        {"extreme values do not overflow",
         {{INT32_MAX, INT32_MIN, INT32_MAX, strut_side::RIGHT}, {INT32_MAX, INT32_MIN, INT32_MAX, strut_side::BOTTOM}},
         {1920, 1080},
         {0, 0, 960, 540}},
    };
    // The result is one rectangle over the whole extent, and struts apply in list order. A top
    // strut of 50 moves the top past a left strut ranging 0 to 29, which then no longer applies. A
    // strut is capped at half of what remains: 5000 against 1080 gives 540, and two 1500 side
    // struts give 960, then 480.
    for (const auto& c : cases) EXPECT_EQ(free_screen_area(c.struts, c.extent), c.want) << c.name;
}

TEST(Struts, ShrinkAMonitorArea) {
    // A partial strut on the first monitor leaves the second alone.
    std::vector<Strut> s{{40, 0, 1920, strut_side::BOTTOM}};
    Area second{1920, 0, 1920, 1080};
    // The second monitor spans x 1920 to 3840, outside the bottom strut's range of 0 to 1920, so
    // only the first monitor shrinks.
    shrink_to_free_area(s, {3840, 1080}, second);
    EXPECT_EQ(second, (Area{1920, 0, 1920, 1080}));
    Area first{0, 0, 1920, 1080};
    shrink_to_free_area(s, {3840, 1080}, first);
    EXPECT_EQ(first, (Area{0, 0, 1920, 1040}));
}
