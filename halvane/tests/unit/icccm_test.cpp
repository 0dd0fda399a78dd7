// The pure parts of the ICCCM module: the size constraint and image decoding.
#include <gtest/gtest.h>

#include <climits>

#include "icccm.h"

using namespace halvane;
using SH = icccm::SizeHints;

// Each row gives the hints, the size asked for and the size expected. Traced for "base and
// increment": width 5 is below base 10, so it moves up to 10, while height 26 keeps base 10 plus
// whole steps of 7, so 10 + 2*7 = 24. With only a minimum, "min stands in for base" turns 45 into
// 20 + 3*8 = 44. In "axes apart" the width stops at its maximum 640, while the height keeps 4 +
// 6*16 = 100.
TEST(ConstrainSize, Table) {
    // Builds a SizeHints with only the four optional fields set and everything else left at its
    // default, so each case states only the hints it tests.
    auto hints = [](std::optional<SH::Pair> min, std::optional<SH::Pair> max, std::optional<SH::Pair> inc,
                    std::optional<SH::Pair> base) {
        SH h;
        h.min = min;
        h.max = max;
        h.increment = inc;
        h.base = base;
        return h;
    };
    struct Case {
        const char* name;
        SH hints;
        uint16_t w, h;
        std::pair<uint16_t, uint16_t> want;
    };
    // Sizes are uint16_t while hint fields are int32_t, so these rows also feed negative, zero and
    // extreme hints. Every expected result here stays between 1 and 32767.
    const Case cases[] = {
        {"min above max wins", hints(SH::Pair{100, 100}, SH::Pair{50, 50}, {}, {}), 70, 70, {100, 100}},
        {"base and increment, below base moves up", hints({}, {}, SH::Pair{7, 7}, SH::Pair{10, 10}), 5, 26, {10, 24}},
        {"min stands in for base", hints(SH::Pair{20, 20}, {}, SH::Pair{8, 8}, {}), 45, 45, {44, 44}},
        {"no hints, zero raised to one", SH{}, 0, 300, {1, 300}},
        {"zero increment ignored", hints({}, {}, SH::Pair{0, 0}, {}), 33, 34, {33, 34}},
        {"negative increment ignored", hints({}, {}, SH::Pair{-4, -4}, {}), 33, 34, {33, 34}},
        {"max below one clamps to one", hints({}, SH::Pair{-20, 0}, {}, {}), 500, 500, {1, 1}},
        {"huge min stays within X's coordinate range", hints(SH::Pair{INT32_MAX, 70000}, {}, {}, {}), 1, 1,
         {32767, 32767}},
        {"extreme base does not overflow", hints({}, {}, SH::Pair{INT32_MAX, 3}, SH::Pair{INT32_MIN, INT32_MIN}),
         100, 100, {1, 100}},
        {"axes apart", hints({}, SH::Pair{640, 65535}, SH::Pair{1, 16}, SH::Pair{0, 4}), 800, 100, {640, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called without a lead argument, unlike the aspect table, so these rows run with its
        // default.
        EXPECT_EQ(icccm::constrain_size(c.hints, c.w, c.h), c.want);
    }
}

// ICCCM 4.1.2.3: min aspect <= (size - base) width / height <= max aspect.
TEST(ConstrainSize, AspectRatio) {
    // The four terms are the minimum ratio's numerator and denominator, then the maximum's.
    auto aspect = [](int32_t min_num, int32_t min_den, int32_t max_num, int32_t max_den) {
        SH h;
        h.aspect = SH::Aspect{min_num, min_den, max_num, max_den};
        return h;
    };
    // Takes the hints by value and sets one member through a pointer to member, so a shared case
    // such as four_three is copied rather than changed.
    auto with = [](SH h, auto field, SH::Pair v) {
        h.*field = v;
        return h;
    };
    const SH four_three = aspect(4, 3, 4, 3);
    const SH strip = with(four_three, &SH::base, SH::Pair{0, 40});  // controls below the picture
    const SH wide_range = aspect(1, 1, 2, 1);                        // from square to twice as wide
    using L = SizeLead;
    struct Case {
        const char* name;
        SH hints;
        uint16_t w, h;
        L lead;
        std::pair<uint16_t, uint16_t> want;
    };
    // Traced: 800x400 is wider than 4:3. Fit shrinks the width to 400*4/3 = 533, and Width keeps
    // 800 and grows the height to 600. For 400x800 with the height leading, the width grows to
    // 800*4/3 = 1067. With strip's base height 40 taken off first, width 800 needs 600 + 40 = 640,
    // and 1276x995 fits to (995-40)*4/3 = 1273. When the grown height meets maximum 450, the width
    // follows to 450*4/3 = 600.
    const Case cases[] = {
        {"too wide, fit: the width shrinks", four_three, 800, 400, L::Fit, {533, 400}},
        {"too wide, the width leads: the height grows", four_three, 800, 400, L::Width, {800, 600}},
        {"too wide, the height leads: the width shrinks", four_three, 800, 400, L::Height, {533, 400}},
        {"too tall, fit: the height shrinks", four_three, 400, 800, L::Fit, {400, 300}},
        {"too tall, the height leads: the width grows", four_three, 400, 800, L::Height, {1067, 800}},
        {"within the ratio, untouched", four_three, 640, 480, L::Fit, {640, 480}},
        {"a pixel off the ratio is within it", four_three, 533, 400, L::Width, {533, 400}},
        {"the base is subtracted first", strip, 800, 400, L::Width, {800, 640}},
        {"the base is subtracted when fitting", strip, 1276, 995, L::Fit, {1273, 995}},
        {"the minimum does not stand in for the base", with(four_three, &SH::min, SH::Pair{0, 40}), 800, 640,
         L::Fit, {800, 600}},
        {"within a range, untouched", wide_range, 300, 200, L::Fit, {300, 200}},
        {"below the range, fit to its low end", wide_range, 100, 200, L::Fit, {100, 100}},
        {"above the range, fit to its high end", wide_range, 500, 200, L::Fit, {400, 200}},
        {"a grown side stops at the maximum, the other follows", with(four_three, &SH::max, SH::Pair{2000, 450}),
         800, 400, L::Width, {600, 450}},
        {"the minimum still wins", with(four_three, &SH::min, SH::Pair{700, 0}), 800, 400, L::Fit, {700, 400}},
        {"a ratio of zero terms is none", aspect(0, 0, 0, 0), 800, 400, L::Fit, {800, 400}},
        {"only the bound given holds", aspect(0, 0, 1, 1), 800, 400, L::Fit, {400, 400}},
        {"bounds that cannot both hold are none", aspect(2, 1, 1, 1), 800, 400, L::Fit, {800, 400}},
        {"increments after the ratio", with(four_three, &SH::increment, SH::Pair{10, 10}), 800, 400, L::Width,
         {800, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lead says which side is kept when the ratio is off. The result is then fed back in
        // below, which catches rounding that would change a size on every pass.
        auto got = icccm::constrain_size(c.hints, c.w, c.h, c.lead);
        EXPECT_EQ(got, c.want);
        // A size once held stays as it is.
        EXPECT_EQ(icccm::constrain_size(c.hints, got.first, got.second, c.lead), got);
    }
}

TEST(ImageToArgb, Table) {
    using V = std::vector<uint32_t>;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t w, h;
        uint8_t bpp, pad;
        bool byte_msb, bit_msb;
        std::optional<V> want;
    };
    // Traced for the first row: width 3 at 1 bpp with a 32-bit pad gives 4-byte rows. Read
    // least-significant bit first, 0b101 yields 1, 0, 1 and the second row's 0b010 yields 0, 1, 0.
    // With pad 1 read as 8, each 2-pixel row is one byte, so 0x01 and 0x02 give 1, 0 then 0, 1. A
    // nullopt want marks input the decoder must reject: too few bytes, 24 or 8 bpp, or rows
    // narrower than their pixels.
    const Case cases[] = {
        {"1 bpp LSB first, rows padded to 32", {0b101, 0, 0, 0, 0b010, 0, 0, 0}, 3, 2, 1, 32, false, false,
         V{1, 0, 1, 0, 1, 0}},
        {"1 bpp MSB first", {0b1010'0000, 0, 0, 0}, 3, 1, 1, 32, false, true, V{1, 0, 1}},
        {"1 bpp pad 8", {0xff, 0x00}, 2, 2, 1, 8, false, false, V{1, 1, 0, 0}},
        {"pad below 8 counts as 8", {0x01, 0x02}, 2, 2, 1, 1, false, false, V{1, 0, 0, 1}},
        {"32 bpp little endian", {1, 2, 3, 4}, 1, 1, 32, 32, false, false, V{0x04030201}},
        {"32 bpp big endian", {1, 2, 3, 4}, 1, 1, 32, 32, true, false, V{0x01020304}},
        {"trailing bytes ignored", {1, 0, 0, 0, 9, 9}, 1, 1, 32, 32, false, false, V{1}},
        {"one byte short", {1, 0, 0, 0, 2, 0, 0}, 1, 2, 32, 32, false, false, std::nullopt},
        {"last row of bitmap missing", {0xff, 0, 0, 0}, 1, 2, 1, 32, false, false, std::nullopt},
        {"24 bpp unsupported", {1, 2, 3, 0}, 1, 1, 24, 32, false, false, std::nullopt},
        {"8 bpp unsupported", {1, 2, 3, 0}, 1, 1, 8, 32, false, false, std::nullopt},
        {"empty image", {}, 0, 0, 32, 32, false, false, V{}},
        // A pad that is not a whole number of bytes makes rows narrower than their pixels.
        {"rows narrower than their pixels", {0xff}, 12, 1, 1, 12, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // byte_msb sets the byte order of a 32-bit pixel, so bytes 1, 2, 3, 4 read as 0x04030201
        // or 0x01020304. bit_msb sets the bit order inside a 1-bpp byte.
        EXPECT_EQ(icccm::image_to_argb(c.bytes, c.w, c.h, c.bpp, c.pad, c.byte_msb, c.bit_msb), c.want);
    }
}
