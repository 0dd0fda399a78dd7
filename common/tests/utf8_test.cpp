#include <gtest/gtest.h>

#include "common/utf8.h"

using namespace halvane;

TEST(Utf8, LossyDecodeGivesOneReplacementPerBadSequence) {
    struct Case { std::string in; std::u32string out; };
    const Case cases[] = {
        {"abc", U"abc"},
        {"\xff", U"\uFFFD"},
        {"a\xe2\x82", U"a\uFFFD"},            // truncated 3-byte sequence: one U+FFFD
        {"\xe2\x82\xe2\x82\xac", U"\uFFFD\u20AC"},
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate: each byte is its own bad sequence
        {"\xf0\x9f\x98\x80", U"\U0001F600"},
        {"\xc0\xaf", U"\uFFFD\uFFFD"},         // overlong
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::decode(c.in), c.out) << c.in;
}

TEST(Utf8, TrimUsesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(utf8::trim("\t a b \n"), "a b");
    EXPECT_EQ(utf8::trim("\u3000x\u00a0"), "x");
    EXPECT_EQ(utf8::trim("\u200bx"), "\u200bx");  // zero width space is not White_Space
    EXPECT_EQ(utf8::trim("   "), "");
}

TEST(Utf8, SplitsAtRunsOfUnicodeWhiteSpace) {
    using Words = std::vector<std::string_view>;
    EXPECT_EQ(utf8::split_white_space("  a\t\u00a0b  c\u2003"), (Words{"a", "b", "c"}));
    EXPECT_EQ(utf8::split_white_space("x\u200by"), (Words{"x\u200by"}));
    EXPECT_EQ(utf8::split_white_space(" \n "), Words{});
}

TEST(Utf8, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(utf8::ascii_lower("AbC-Ä"), "abc-Ä");
    EXPECT_TRUE(utf8::eq_ignore_ascii_case("Super", "sUPER"));
    EXPECT_FALSE(utf8::eq_ignore_ascii_case("Ä", "ä"));
}

TEST(Utf8, LowerCaseFollowsTheUnicodeDefaultMapping) {
    const std::pair<std::string, std::string> cases[] = {
        {"XTerm", "xterm"},
        {"ÄÖÜ Straße", "äöü straße"},
        {"ΟΔΟΣ ΣΑΣ", "οδος σας"},        // final sigma at each word end
        {"Σ", "σ"},                      // alone it is not word-final
        {"ΑΣ.", "ας."},
        {"ΑΣ'Α", "ασ'α"},                // an apostrophe is skipped: a letter follows
        {"İ", "i\u0307"},                // one character becomes two
        {"ǅ Ⅻ Ａ 𐐀", "ǆ ⅻ ａ 𐐨"},
        {"日本", "日本"},
        {"a\xff", "a\uFFFD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8::to_lower(in), out) << in;
}
