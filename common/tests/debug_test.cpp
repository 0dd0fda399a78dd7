/*
 * Checks the debug formatting helpers. str quotes strings and escapes control, invisible and
 * combining characters, and chr quotes a single character. f32 and f64 give the shortest form that
 * round-trips, with a trailing ".0" or an exponent, while the display forms write every digit out.
 * opt writes Some(...) or None.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/debug.h"

using namespace halvane;

TEST(Debug, StringsAreQuotedWithEscapes) {
    struct Case {
        std::string in, out;
    };
    // Each case pairs an input with its expected quoted form; printable non-ASCII text such as é,
    // the dash and the emoji stays unescaped.
    const Case cases[] = {
        {"DP-2", R"("DP-2")"},
        {"", R"("")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string("\n\r\t\0", 4), R"("\n\r\t\0")"},
        {"it's", R"("it's")"},               // a single quote stays in a string
        {"\x1b\x7f", R"("\u{1b}\u{7f}")"},
        {"\u0085\u00a0\u200b\u2028\ufeff", R"("\u{85}\u{a0}\u{200b}\u{2028}\u{feff}")"},
        {"caf\u00e9 \u2014 \U0001F600", "\"caf\u00e9 \u2014 \U0001F600\""},
        {"e\u0301", R"("e\u{301}")"},         // combining marks are shown escaped
        {"\ue000", R"("\u{e000}")"},
        {"\xff", "\"\uFFFD\""},              // bad bytes were replaced before quoting
    };
    // The input is streamed on failure so the failing case can be identified.
    for (const auto& c : cases) EXPECT_EQ(debug::str(c.in), c.out) << c.in;
    // Inside single quotes the single quote is escaped and the double quote is not, the reverse of
    // the rule for strings.
    EXPECT_EQ(debug::chr(U'\''), R"('\'')");
    EXPECT_EQ(debug::chr(U'"'), R"('"')");
    EXPECT_EQ(debug::chr(U'\n'), R"('\n')");
    EXPECT_EQ(debug::chr(U'x'), "'x'");
}

TEST(Debug, FloatForms) {
    const float finf = std::numeric_limits<float>::infinity();
    struct F32 {
        float in;
        const char* debug;
        const char* display;
    };
    // In the debug form, values from 1e16 up and below 1e-4 switch to exponent notation, while
    // 1e15 and 0.0001 are written out in full. The display form never uses an exponent. NaN prints
    // as "NaN" whatever its sign.
    const F32 f32s[] = {
        {2.0f, "2.0", "2"},
        {0.1f, "0.1", "0.1"},
        {-0.0f, "-0.0", "-0"},
        {1e16f, "1e16", "10000000000000000"},
        {1e15f, "1000000000000000.0", "1000000000000000"},
        {1e-4f, "0.0001", "0.0001"},
        {1e-5f, "1e-5", "0.00001"},
        {1.5e-7f, "1.5e-7", "0.00000015"},
        {-2.5e20f, "-2.5e20", "-250000000000000000000"},
        {123456789.0f, "123456790.0", "123456790"},
        {std::numeric_limits<float>::max(), "3.4028235e38", "340282350000000000000000000000000000000"},
        {std::numeric_limits<float>::denorm_min(), "1e-45", "0.000000000000000000000000000000000000000000001"},
        {finf, "inf", "inf"},
        {-finf, "-inf", "-inf"},
        {std::nanf(""), "NaN", "NaN"},
        {-std::nanf(""), "NaN", "NaN"},
    };
    for (const auto& c : f32s) {
        EXPECT_EQ(debug::f32(c.in), c.debug) << c.debug;
        EXPECT_EQ(debug::f32_display(c.in), c.display) << c.debug;
    }
    // The sum is not exactly 0.3, so the shortest string that round-trips shows the extra digits.
    EXPECT_EQ(debug::f64(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(debug::f64(0.1f), "0.10000000149011612");  // widened floats keep their digits
    EXPECT_EQ(debug::f64(1e300), "1e300");
    EXPECT_EQ(debug::f64(5e-324), "5e-324");
    EXPECT_EQ(debug::f64(1.0), "1.0");
    EXPECT_EQ(debug::f64_display(1e21), "1000000000000000000000");
}

TEST(Debug, Optionals) {
    EXPECT_EQ(debug::opt(std::optional<int>(3)), "Some(3)");
    EXPECT_EQ(debug::opt(std::optional<int>()), "None");
    EXPECT_EQ(debug::opt(std::optional<std::string>("DP-2")), R"(Some("DP-2"))");
    EXPECT_EQ(debug::opt(std::optional<float>(2.0f)), "Some(2.0)");
    EXPECT_EQ(debug::opt(std::optional<double>(-0.5)), "Some(-0.5)");
    EXPECT_EQ(debug::opt(std::optional<bool>(false)), "Some(false)");
    // A formatter for the inner value can be passed in; here it writes hex.
    EXPECT_EQ(debug::opt(std::optional<unsigned>(7), [](unsigned v) { return fmt::format("{:#x}", v); }), "Some(0x7)");
}
