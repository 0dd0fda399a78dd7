/*
 * Implements the UTF-8 helpers on one decoder step, next, which reads either one code point or the
 * extent of one invalid sequence at a byte offset. decode, valid, count, the trims and the
 * splitter all walk the text with it, so they agree on where bad sequences start and end. A bad
 * sequence becomes one U+FFFD in decode and count, and counts as a non-space character when
 * trimming and splitting. append encodes one code point and backs both encode overloads and
 * sanitize.
 */
#include "common/utf8.h"

namespace halvane::utf8 {

namespace {

// Returns the code point and its length, or length of the maximal invalid
// prefix with cp = -1 (per the "substitution of maximal subparts" practice).
struct Step {
    char32_t cp;
    size_t len;
    // When ok is false, cp is 0 and the len bytes form one bad sequence; len is at least 1 in
    // every case, so callers always advance.
    bool ok;
};

Step next(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return {c, 1, true};
    size_t need;
    char32_t cp;
    // lo and hi bound only the first continuation byte, narrowing it to reject overlong forms (E0,
    // F0), surrogates (ED) and values above U+10FFFF (F4).
    unsigned char lo = 0x80, hi = 0xBF;
    // Lead bytes 80 to C1 and F5 to FF match no branch and become a one-byte bad sequence.
    if (c >= 0xC2 && c <= 0xDF) { need = 1; cp = c & 0x1F; }
    else if (c == 0xE0) { need = 2; cp = c & 0x0F; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) { need = 2; cp = c & 0x0F; }
    else if (c == 0xED) { need = 2; cp = c & 0x0F; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) { need = 2; cp = c & 0x0F; }
    else if (c == 0xF0) { need = 3; cp = c & 0x07; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) { need = 3; cp = c & 0x07; }
    else if (c == 0xF4) { need = 3; cp = c & 0x07; hi = 0x8F; }
    else return {0, 1, false};
    size_t k = 1;
    for (; k <= need; ++k) {
        // Running out of input ends the bad sequence before byte k: for "a\xe2\x82" at i=1, k=2
        // reaches the end, so len is 2 and decode gives one U+FFFD.
        if (i + k >= s.size()) return {0, k, false};
        unsigned char t = b(i + k);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        // A failing byte is not consumed: for ED A0 80, A0 exceeds hi, len is 1, and A0 and 80 are
        // then each read as bad lead bytes, three U+FFFD in all.
        if (t < l || t > h) return {0, k, false};
        cp = (cp << 6) | (t & 0x3F);
    }
    return {cp, need + 1, true};
}

}  // namespace

std::u32string decode(std::string_view s) {
    std::u32string out;
    // Each step consumes at least one byte, so the byte count bounds the output length.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        Step st = next(s, i);
        out.push_back(st.ok ? st.cp : U'\uFFFD');
        i += st.len;
    }
    return out;
}

bool valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        Step st = next(s, i);
        if (!st.ok) return false;
        i += st.len;
    }
    return true;
}

size_t count(std::string_view s) {
    size_t n = 0;
    // n counts steps, so a bad sequence counts once, matching the length decode returns.
    for (size_t i = 0; i < s.size(); ++n) i += next(s, i).len;
    return n;
}

void append(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form, so they are written as U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append(out, c);
    return out;
}

std::string encode(char32_t c) {
    std::string out;
    append(out, c);
    return out;
}

std::string sanitize(std::string_view s) {
    // Valid input is returned unchanged, skipping the decode and re-encode round trip.
    if (valid(s)) return std::string(s);
    return encode(decode(s));
}

size_t char_start(std::string_view s, size_t at) {
    while (at > 0 && at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

std::string clip(std::string_view s, size_t max) {
    if (s.size() <= max) return std::string(s);
    // The ellipsis adds three bytes, so a clipped result can be up to max + 3 bytes long.
    return std::string(s.substr(0, char_start(s, max))) + "…";
}

bool is_white_space(char32_t c) {
    // The code points with the Unicode White_Space property; U+200B is not among them.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_start(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        Step st = next(s, i);
        // A bad sequence stops trimming, as it counts as a non-space character.
        if (!st.ok || !is_white_space(st.cp)) break;
        i += st.len;
    }
    return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
    // Walk forward remembering the end of the last non-space character.
    size_t end = 0;
    for (size_t i = 0; i < s.size();) {
        Step st = next(s, i);
        i += st.len;
        // Bad sequences count as content, so they and everything before them are kept.
        if (!st.ok || !is_white_space(st.cp)) end = i;
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::vector<std::string_view> split_white_space(std::string_view s) {
    std::vector<std::string_view> words;
    // npos means the walk is currently between words.
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < s.size();) {
        Step st = next(s, i);
        const bool space = st.ok && is_white_space(st.cp);
        if (space && start != std::string_view::npos) {
            words.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = i;
        }
        i += st.len;
    }
    // A word running to the end of s has no space after it to close it.
    if (start != std::string_view::npos) words.push_back(s.substr(start));
    return words;
}

// Only A to Z change, so the bytes of multi-byte characters, all 0x80 or above, pass through
// unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool eq_ignore_ascii_case(std::string_view a, std::string_view b) {
    // Comparison is byte by byte, so texts of different lengths can never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace halvane::utf8
