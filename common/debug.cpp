#include "common/debug.h"

#include <charconv>
#include <cmath>

#include "common/utf8.h"

namespace halvane::debug {

namespace {

bool printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    // Separators other than the plain space, format characters, private use,
    // surrogates and non-characters are shown escaped.
    if (c == 0xA0 || c == 0xAD || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
        c == 0x205F || (c >= 0x2060 && c <= 0x206F) || c == 0x3000 || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB))
        return false;
    // Combining marks (Grapheme_Extend) would attach to the quote or the
    // previous character, so they are escaped too.
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
        (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20F0) ||
        (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F))
        return false;
    if ((c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F || c == 0x180E) return false;
    if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
    if ((c & 0xFFFE) == 0xFFFE) return false;
    if (c >= 0xE0000 && c <= 0xE0FFF) return false;
    return true;
}

void escape(std::string& out, char32_t c, char quote) {
    switch (c) {
    case U'\0': out += "\\0"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\\': out += "\\\\"; return;
    default: break;
    }
    if (c == static_cast<char32_t>(quote)) {
        out += '\\';
        out += quote;
        return;
    }
    if (!printable(c)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
        return;
    }
    utf8::append(out, c);
}

template <class F>
std::string shortest(F v, bool debug) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Shortest round-trip digits and their exponent; the fixed form is built
    // from them because to_chars in fixed form prints the exact binary value
    // of large numbers (1e16f would come out as 10000000272564224).
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    bool neg = s[0] == '-';
    auto e = s.find('e');
    std::string mant = s.substr(neg ? 1 : 0, e - (neg ? 1 : 0));
    int exp = std::stoi(s.substr(e + 1));
    std::string digits;
    for (char c : mant)
        if (c != '.') digits += c;
    std::string out = neg ? "-" : "";
    F a = std::fabs(v);
    if (debug && a != 0 && (a < F(1e-4) || a >= F(1e16))) {
        out += mant + "e" + std::to_string(exp);  // 1.5e-7, 1e16
        return out;
    }
    if (exp < 0) {
        out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else {
        size_t int_len = static_cast<size_t>(exp) + 1;
        if (digits.size() <= int_len) {
            out += digits + std::string(int_len - digits.size(), '0');
            if (debug) out += ".0";
        } else {
            out += digits.substr(0, int_len) + "." + digits.substr(int_len);
        }
    }
    return out;
}

}  // namespace

std::string str(std::string_view s) {
    std::string out = "\"";
    for (char32_t c : utf8::decode(s)) escape(out, c, '"');
    out += '"';
    return out;
}

std::string chr(char32_t c) {
    std::string out = "'";
    escape(out, c, '\'');
    out += '\'';
    return out;
}

std::string f32(float v) { return shortest(v, true); }
std::string f64(double v) { return shortest(v, true); }
std::string f32_display(float v) { return shortest(v, false); }
std::string f64_display(double v) { return shortest(v, false); }

}  // namespace halvane::debug
