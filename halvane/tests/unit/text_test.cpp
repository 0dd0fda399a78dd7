#include <gtest/gtest.h>

#include "text.h"

using namespace halvane;

TEST(Text, SanitizeLabelDropsControlsThenCutsAtTheLimit) {
    struct Case {
        std::string in;
        size_t limit;
        std::string out;
    };
    const Case cases[] = {
        {"a\tb\nc", 256, "abc"},
        {"\axyz", 3, "xyz"},                            // dropped control does not count
        {"\u00e9\U0001F600z", 2, "\u00e9\U0001F600"},   // limit counts code points, not bytes
        {"\u00a0\u200bx", 256, "\u00a0\u200bx"},        // format and space separators stay
        {"a\u0085b\u007f\u009fc", 256, "abc"},          // C1 controls and DEL are Cc
        {"\ue000\u00ad", 256, "\ue000\u00ad"},          // private use and soft hyphen stay
        {"abc", 0, ""},
        {"", 5, ""},
        {"ab", 5, "ab"},
        {"a\xff", 5, "a\uFFFD"},                        // bad bytes from a client become U+FFFD
    };
    for (const auto& c : cases) EXPECT_EQ(text::sanitize_label(c.in, c.limit), c.out) << c.in << " / " << c.limit;
}

TEST(Text, NameKeyRemovesWhiteSpaceAndHyphensOnly) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Sans-Serif", "SansSerif"},
        {" mono space ", "monospace"},
        {"DejaVu\u3000Sans", "DejaVuSans"},
        {"a\u00a0b\u2028c\u0085d\te", "abcde"},
        {"x\u200by", "x\u200by"},         // zero width space is not White_Space
        {"Noto_Sans\u2010CJK", "Noto_Sans\u2010CJK"},  // only the ASCII hyphen-minus goes
        {"--", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text::name_key(c.in), c.out) << c.in;
}

TEST(Text, CharsToString) {
    EXPECT_EQ(text::chars_to_string({}), "");
    std::u32string chars = U"a\u00e9\U0001F600\u2026";
    EXPECT_EQ(text::chars_to_string(chars), "a\u00e9\U0001F600\u2026");
}
