#pragma once
// UTF-8 decoding (lossy: one U+FFFD per bad sequence), encoding, Unicode
// White_Space trimming, ASCII-only case folding and the Unicode lower case.
#include <string>
#include <string_view>
#include <vector>

namespace halvane::utf8 {

// Decodes like a lossy UTF-8 conversion: each maximal invalid subsequence
// becomes one U+FFFD.
std::u32string decode(std::string_view s);
// Re-encodes after a lossy decode, so the result is always valid UTF-8.
std::string sanitize(std::string_view s);
void append(std::string& out, char32_t c);
std::string encode(std::u32string_view s);
std::string encode(char32_t c);
// Whether s is valid UTF-8.
bool valid(std::string_view s);
// Number of code points (bad sequences count one each, as after a lossy decode).
size_t count(std::string_view s);

// The start of the character holding byte `at` (`at` itself at the end).
size_t char_start(std::string_view s, size_t at);
// Outside text cut for display: s whole when it has at most `max` bytes, else
// its first `max` bytes back to a character boundary followed by "…".
std::string clip(std::string_view s, size_t max);

bool is_white_space(char32_t c);
// Trims characters with the Unicode White_Space property from both ends.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
// The words of s between runs of Unicode White_Space, in order.
std::vector<std::string_view> split_white_space(std::string_view s);

// ASCII-only case folding: only A..Z change.
char ascii_lower(char c);
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool eq_ignore_ascii_case(std::string_view a, std::string_view b);

// The Unicode default lower-case mapping of the whole text (with the final
// sigma rule); bad sequences become U+FFFD first.
std::string to_lower(std::string_view s);

}  // namespace halvane::utf8
