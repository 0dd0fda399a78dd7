/*
 * Checks that decode_text_property turns a property's raw bytes into UTF-8 by the TextEncoding its
 * type selects: UTF-8, Latin-1 or compound text. Each row pairs input bytes with the exact
 * expected string. Besides well-formed text, the rows cover recovery: bad sequences, unknown sets
 * or encodings and characters a set lacks give U+FFFD, while escapes and direction markers draw
 * nothing.
 */
#include "wm/model/text_property.h"

#include <gtest/gtest.h>

#include <string>

using namespace halvane::wm;

namespace {

// std::string holds both sides, so embedded NUL bytes survive when the length is given explicitly.
struct Case {
    const char* name;
    TextEncoding encoding;
    std::string bytes;
    std::string text;
};

using E = TextEncoding;

// What the property's type names decides how its bytes read. The compound
// texts marked "xterm" are the bytes Debian's xterm writes for `-T` in a
// UTF-8 locale.
TEST(TextProperty, BytesReadInTheEncodingTheTypeNames) {
    // Literals are split where a hex escape is followed by a hex digit, since "\xffb" would read
    // the b as part of the escape.
    const Case cases[] = {
        {"UTF8_STRING", E::Utf8, "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "Café 日本語"},
        {"UTF8_STRING, each bad sequence one replacement", E::Utf8, "a\xff" "b\xe6\x97", "a\uFFFDb\uFFFD"},
        {"STRING is Latin-1", E::Latin1, "Caf\xe9 \xfc" "ber na\xefve \xa9 1999", "Café über naïve © 1999"},
        {"STRING that looks like UTF-8 is still Latin-1", E::Latin1, "Caf\xc3\xa9", "CafÃ©"},
        {"STRING keeps its controls for the caller", E::Latin1, std::string("a\0b\x85", 4),
         std::string("a\0b\u0085", 5)},

        {"compound text: Latin-1 in GR from the start", E::CompoundText, "Caf\xe9 na\xefve", "Café naïve"},
        {"compound text: xterm, Latin-1 and JIS X 0208", E::CompoundText,
         "Caf\xe9 \x1b$(BF|K\\8l", "Café 日本語"},
        {"compound text: xterm, JIS X 0208 then KS C 5601", E::CompoundText,
         "\x1b$(BCfJ8\x1b(B \x1b$(CGQ19>n", "中文 한국어"},
        {"compound text: xterm, UTF-8 segments", E::CompoundText,
         "\x1b%G\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80\x1b%@ "
         "\x1b%G\xf0\x9f\x98\x80\x1b%@",
         "हिन्दी 😀"},
        {"compound text: xterm, Greek then Cyrillic right halves", E::CompoundText,
         "\x1b-F\xd9\xe1 \x1b-L\xb6\xd6", "Ωα Жж"},
        {"compound text: xterm, Latin-2, which GR keeps past the space", E::CompoundText,
         "\x1b-B\xb3\xb1\xbf \xe8", "łąż č"},
        {"compound text: xterm, Latin-9, Greek quotes, a JIS ellipsis", E::CompoundText,
         "\x1b-b\xa4 \x1b-F\xa1x\xa2 \x1b$(B!D", "€ ‘x’ …"},
        {"compound text: GB 2312 in GL", E::CompoundText, "\x1b$(AVPND", "中文"},
        {"compound text: JIS X 0208 in GR", E::CompoundText, "\x1b$)B\xc6\xfc\xcb\xdc", "日本"},
        {"compound text: CNS 11643 plane 1", E::CompoundText, "\x1b$(GDc", "中"},
        {"compound text: JIS X 0201 roman and katakana", E::CompoundText, "\x1b(J\\~\x1b)I\xb1\xdd",
         "¥‾ｱﾝ"},
        {"compound text: an extended segment", E::CompoundText,
         "a\x1b%/1\x80\x8akoi8-r\x02\xf0\xd2\xc9z", "aПриz"},
        {"compound text: an extended segment of an unknown encoding", E::CompoundText,
         "a\x1b%/1\x80\x86x-y\x02\xf0\xd2z", "a\uFFFDz"},
        {"compound text: direction changes draw nothing", E::CompoundText, "\x9b" "2]abc\x9b]", "abc"},
        {"compound text: an unknown 94-set and 94^2-set", E::CompoundText, "\x1b(Zab \x1b$(Zab",
         "\uFFFD\uFFFD \uFFFD"},
        {"compound text: a character its set does not hold", E::CompoundText, "\x1b-F\xae\x1b$(B\x7e\x7e",
         "\uFFFD\uFFFD"},
        {"compound text: a two-byte character cut off", E::CompoundText, "\x1b$(BF|K", "日\uFFFD"},
        {"compound text: a two-byte character broken by a space", E::CompoundText, "\x1b$(BF K\\", "\uFFFD 本"},
        {"compound text: GR holds no 0xa0 or 0xff in a 94-set", E::CompoundText, "\x1b)I\xa0\xff", "\uFFFD\uFFFD"},
        {"compound text: bad UTF-8 and no return in a UTF-8 segment", E::CompoundText, "\x1b%Ga\xff\xc3\xa9",
         "a\uFFFDé"},
        {"compound text: a stray escape and an unknown sequence", E::CompoundText, "a\x1b#8b\x1b", "ab"},
        {"unknown type: as UTF-8", E::Utf8, "\x1b$(BF|K\\8l", "\x1b$(BF|K\\8l"},
    };
    // SCOPED_TRACE labels every failure in the loop body with the row's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read as UTF-8, escape sequences are not interpreted, so the last row's bytes come back
        // unchanged.
        EXPECT_EQ(decode_text_property(c.encoding, c.bytes), c.text);
    }
}

}  // namespace
