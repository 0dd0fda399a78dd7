#pragma once
// Cleaning of strings that clients or the configuration supply, before they
// are stored or drawn.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace halvane::text {

// The first `limit` code points of s that are not control characters (Cc:
// U+0000..U+001F, U+007F..U+009F). Controls are dropped before counting.
std::string sanitize_label(std::string_view s, size_t limit);

// s without Unicode White_Space and without '-', case unchanged: the key under
// which font family names such as "Sans-Serif" and "sans serif" compare.
std::string name_key(std::string_view s);

// The characters encoded as UTF-8, in order.
std::string chars_to_string(std::span<const char32_t> chars);

}  // namespace halvane::text
