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
    char buf[512];
    F a = std::fabs(v);
    if (debug && a != 0 && (a < F(1e-4) || a >= F(1e16))) {
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        std::string s(buf, r.ptr);
        // 1.5e-07 -> 1.5e-7, 1e+16 -> 1e16
        auto e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string ex = s.substr(e + 1);
        bool neg = !ex.empty() && ex[0] == '-';
        if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.erase(0, 1);
        while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
        return mant + "e" + (neg ? "-" : "") + ex;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (debug && s.find('.') == std::string::npos) s += ".0";
    return s;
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
