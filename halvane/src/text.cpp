/*
 * Turns UTF-8 into labels cut to a length with C0 and C1 controls dropped, into family-name keys
 * without '-' or white space, and back from code points to UTF-8.
 */
#include "text.h"

#include "common/utf8.h"

namespace halvane::text {

namespace {
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
}  // namespace

std::string sanitize_label(std::string_view s, size_t limit) {
    std::string out;
    size_t kept = 0;
    for (char32_t c : utf8::decode(s)) {
        // A limit of 0 yields an empty string.
        if (kept == limit) break;
        if (is_control(c)) continue;
        utf8::append(out, c);
        ++kept;
    }
    return out;
}

std::string name_key(std::string_view s) {
    std::string out;
    for (char32_t c : utf8::decode(s))
        if (c != U'-' && !utf8::is_white_space(c)) utf8::append(out, c);
    return out;
}

std::string chars_to_string(std::span<const char32_t> chars) {
    std::string out;
    for (char32_t c : chars) utf8::append(out, c);
    return out;
}

}  // namespace halvane::text
