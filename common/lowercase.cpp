#include <algorithm>
#include <span>

#include "common/utf8.h"

namespace halvane::utf8 {

namespace {

// Describes a run of code points from first to last in which every stride-th one, counted from
// first, lowers by adding delta. For example, with first 10, stride 2 and delta 1, code point 12
// maps to 13 and 11 stays as it is.
struct LowerRange {
    char32_t first, last;
    int32_t delta;
    uint32_t stride;
};

struct Span {
    char32_t first, last;
};

#include "common/lowercase_table.inc"

// Finds the last span whose first is at or before c, and c lies inside only if it does not pass
// that span's last. The spans must be sorted by first and must not overlap.
bool in(std::span<const Span> spans, char32_t c) {
    auto it = std::upper_bound(spans.begin(), spans.end(), c,
                               [](char32_t v, const Span& s) { return v < s.first; });
    return it != spans.begin() && c <= std::prev(it)->last;
}

bool ignorable(char32_t c) { return in(CASE_IGNORABLE, c); }
bool cased(char32_t c) { return in(CASED, c); }

char32_t lower(char32_t c) {
    const std::span<const LowerRange> ranges(LOWER_RANGES);
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char32_t v, const LowerRange& r) { return v < r.first; });
    if (it == ranges.begin()) return c;
    const LowerRange& r = *std::prev(it);
    // A code point past the range's end, or off its stride, has no lowercase here and is returned
    // unchanged.
    if (c > r.last || (c - r.first) % r.stride != 0) return c;
    return static_cast<char32_t>(static_cast<int32_t>(c) + r.delta);
}

// Whether the first character that is not case-ignorable is cased.
template <class It>
bool ignorable_then_cased(It from, It to) {
    for (; from != to; ++from)
        if (!ignorable(*from)) return cased(*from);
    return false;
}

}  // namespace

std::string to_lower(std::string_view s) {
    const std::u32string text = decode(s);
    std::string out;
    out.reserve(s.size());
    // Works on decoded code points so the sigma check can look at neighbours on both sides;
    // rbegin() + (size - i) is the reverse position of text[i - 1], so the backward scan starts
    // just before the current character.
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\u0130') {
            out += "i\u0307";
        } else if (c == U'\u03A3') {
            // Capital sigma ends a word as ς: a cased letter before it, none after.
            const bool final = ignorable_then_cased(text.rbegin() + (text.size() - i), text.rend()) &&
                               !ignorable_then_cased(text.begin() + i + 1, text.end());
            append(out, final ? U'\u03C2' : U'\u03C3');
        } else {
            append(out, lower(c));
        }
    }
    return out;
}

}  // namespace halvane::utf8
