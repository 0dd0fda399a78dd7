#include "wm/model/text_property.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <optional>

#include "common/utf8.h"

namespace halvane::wm {

namespace {

constexpr char32_t REPLACEMENT = U'\uFFFD';
constexpr char ESC = '\x1b';
constexpr unsigned char CSI = 0x9b;

// A character set as compound text designates it into GL (G0) or GR (G1).
struct Charset {
    enum class Kind : uint8_t {
        Ascii,        // ISO 646 US
        JisRoman,     // JIS X 0201 left half: ASCII with a yen sign and an overline
        JisKatakana,  // JIS X 0201 right half: half-width katakana
        Latin1,       // ISO 8859-1 right half
        Converted,    // through iconv: a 96-set's right half, or a 94^2 set in its EUC form
        Unknown,      // designated but not known: each character reads as U+FFFD
    };
    Kind kind = Kind::Ascii;
    bool wide = false;            // two bytes a character (a 94^2 set)
    const char* iconv = nullptr;  // Converted: the set's name for iconv
    std::string_view prefix;      // Converted, wide: what the EUC form puts before the two bytes
    bool set96 = false;           // 96 characters (0x20 and 0x7F of the half are characters)

    static Charset single(Kind kind, bool set96 = false, const char* iconv = nullptr) {
        return {kind, false, iconv, {}, set96};
    }
};

using Kind = Charset::Kind;

// The right halves of ISO 8859 and TIS 620 (ESC - F), by final byte.
std::optional<Charset> set96(char final) {
    static constexpr std::array<std::pair<char, const char*>, 14> SETS{{
        {'B', "ISO-8859-2"},  {'C', "ISO-8859-3"},  {'D', "ISO-8859-4"},  {'L', "ISO-8859-5"},
        {'G', "ISO-8859-6"},  {'F', "ISO-8859-7"},  {'H', "ISO-8859-8"},  {'M', "ISO-8859-9"},
        {'V', "ISO-8859-10"}, {'T', "TIS-620"},     {'Y', "ISO-8859-13"}, {'_', "ISO-8859-14"},
        {'b', "ISO-8859-15"}, {'f', "ISO-8859-16"},
    }};
    if (final == 'A') return Charset::single(Kind::Latin1, true);
    for (auto [f, name] : SETS)
        if (f == final) return Charset::single(Kind::Converted, true, name);
    return std::nullopt;
}

// The single-byte 94-sets (ESC ( F into GL, ESC ) F into GR).
std::optional<Charset> set94(char final) {
    switch (final) {
    case 'B': return Charset::single(Kind::Ascii);
    case 'J': return Charset::single(Kind::JisRoman);
    case 'I': return Charset::single(Kind::JisKatakana);
    default: return std::nullopt;
    }
}

// The 94^2 sets (ESC $ ( F into GL, ESC $ ) F into GR), read through their
// EUC forms: GB 2312, JIS X 0208, KS C 5601, JIS X 0212, CNS 11643 planes 1-7.
std::optional<Charset> set94x2(char final) {
    auto euc = [](const char* name, std::string_view prefix = {}) {
        return Charset{Kind::Converted, true, name, prefix, false};
    };
    switch (final) {
    case 'A': return euc("EUC-CN");
    case '@':  // JIS C 6226-1978, close enough to be read as its successor
    case 'B': return euc("EUC-JP");
    case 'C': return euc("EUC-KR");
    case 'D': return euc("EUC-JP", "\x8f");
    case 'G': return euc("EUC-TW");
    case 'H': return euc("EUC-TW", "\x8e\xa2");
    case 'I': return euc("EUC-TW", "\x8e\xa3");
    case 'J': return euc("EUC-TW", "\x8e\xa4");
    case 'K': return euc("EUC-TW", "\x8e\xa5");
    case 'L': return euc("EUC-TW", "\x8e\xa6");
    case 'M': return euc("EUC-TW", "\x8e\xa7");
    default: return std::nullopt;
    }
}

// The encodings Xlib names in extended segments (ESC % / F M L name STX).
// Only these are handed to iconv: a name is the client's to choose.
const char* extended_segment_charset(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 30> NAMES{{
        {"iso8859-1", "ISO-8859-1"},   {"iso8859-2", "ISO-8859-2"},
        {"iso8859-3", "ISO-8859-3"},   {"iso8859-4", "ISO-8859-4"},
        {"iso8859-5", "ISO-8859-5"},   {"iso8859-6", "ISO-8859-6"},
        {"iso8859-7", "ISO-8859-7"},   {"iso8859-8", "ISO-8859-8"},
        {"iso8859-9", "ISO-8859-9"},   {"iso8859-10", "ISO-8859-10"},
        {"iso8859-11", "ISO-8859-11"}, {"iso8859-13", "ISO-8859-13"},
        {"iso8859-14", "ISO-8859-14"}, {"iso8859-15", "ISO-8859-15"},
        {"iso8859-16", "ISO-8859-16"}, {"koi8-r", "KOI8-R"},
        {"koi8-u", "KOI8-U"},          {"koi8-c", "KOI8-T"},
        {"big5-0", "BIG5"},            {"big5hkscs-0", "BIG5-HKSCS"},
        {"gbk-0", "GBK"},              {"gb18030-0", "GB18030"},
        {"armscii-8", "ARMSCII-8"},    {"georgian-academy", "GEORGIAN-ACADEMY"},
        {"georgian-ps", "GEORGIAN-PS"}, {"tcvn-5712", "TCVN5712-1"},
        {"microsoft-cp1251", "CP1251"}, {"microsoft-cp1255", "CP1255"},
        {"microsoft-cp1256", "CP1256"}, {"ibm-cp1133", "IBM1133"},
    }};
    for (auto [n, charset] : NAMES)
        if (utf8::eq_ignore_ascii_case(n, name)) return charset;
    return nullptr;
}

// iconv descriptors to UTF-8, opened on first use and closed with the
// decoder: one property's worth.
class Converters {
public:
    Converters() = default;
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters() {
        for (auto& [name, cd] : open_)
            if (cd != invalid()) iconv_close(cd);
    }

    // One character in its set's bytes, appended as UTF-8; U+FFFD when the
    // set does not hold it or iconv cannot read the set.
    void character(std::string& out, const char* charset, std::string_view bytes) {
        size_t before = out.size();
        if (!convert(out, charset, bytes, false)) {
            out.resize(before);
            utf8::append(out, REPLACEMENT);
        }
    }

    // A run of text in a multi-byte or single-byte encoding: each byte that
    // does not start a character reads as one U+FFFD, a character cut off at
    // the end as one more.
    void run(std::string& out, const char* charset, std::string_view bytes) {
        if (!convert(out, charset, bytes, true)) utf8::append(out, REPLACEMENT);
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t descriptor(const char* charset) {
        auto [it, added] = open_.try_emplace(charset, invalid());
        if (added) it->second = iconv_open("UTF-8", charset);
        return it->second;
    }

    // False when the set cannot be read at all, or (`skip_bad` false) some
    // of the bytes are not a character of it.
    bool convert(std::string& out, const char* charset, std::string_view bytes, bool skip_bad) {
        iconv_t cd = descriptor(charset);
        if (cd == invalid()) return false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t in_left = bytes.size();
        std::array<char, 256> buf;
        while (in_left > 0) {
            char* o = buf.data();
            size_t o_left = buf.size();
            size_t r = iconv(cd, &in, &in_left, &o, &o_left);
            out.append(buf.data(), size_t(o - buf.data()));
            if (r != size_t(-1)) continue;
            if (errno == E2BIG) continue;
            if (!skip_bad) return false;
            utf8::append(out, REPLACEMENT);
            if (errno == EINVAL) return true;  // cut off at the end
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

    std::map<std::string_view, iconv_t> open_;
};

// Where a control sequence (CSI, parameters, intermediates, final) ends;
// compound text uses them only for the direction of the text that follows.
size_t skip_csi(std::string_view s, size_t i) {
    ++i;
    while (i < s.size() && (uint8_t(s[i]) >= 0x20 && uint8_t(s[i]) <= 0x3f)) ++i;
    if (i < s.size() && uint8_t(s[i]) >= 0x40 && uint8_t(s[i]) <= 0x7e) ++i;
    return i;
}

class CompoundText {
public:
    explicit CompoundText(std::string_view s) : s_(s) {}

    std::string decode() {
        out_.reserve(s_.size());
        while (i_ < s_.size()) {
            const auto b = uint8_t(s_[i_]);
            if (b == uint8_t(ESC)) {
                escape();
            } else if (b == CSI) {
                i_ = skip_csi(s_, i_);
            } else if (b <= 0x20 || b == 0x7f || (b >= 0x80 && b < 0xa0)) {
                // Controls, and the space, which GL always holds.
                utf8::append(out_, b);
                ++i_;
            } else {
                character(b < 0x80 ? gl_ : gr_);
            }
        }
        return std::move(out_);
    }

private:
    // An escape sequence: a designation, a UTF-8 segment or an extended
    // segment. Any other well-formed one is skipped; a bare ESC too.
    void escape() {
        size_t j = i_ + 1;
        while (j < s_.size() && uint8_t(s_[j]) >= 0x20 && uint8_t(s_[j]) <= 0x2f) ++j;
        if (j >= s_.size() || uint8_t(s_[j]) < 0x30 || uint8_t(s_[j]) > 0x7e) {
            i_ = j;
            return;
        }
        const std::string_view inter = s_.substr(i_ + 1, j - i_ - 1);
        const char final = s_[j];
        size_t next = j + 1;
        if (inter == "(" || inter == ")") {
            designate(inter == "(" ? gl_ : gr_, set94(final), false);
        } else if (inter == "-") {
            designate(gr_, set96(final), true);
        } else if (inter == "$(" || inter == "$)" || (inter == "$" && final >= '@' && final <= 'B')) {
            designate(inter == "$)" ? gr_ : gl_, set94x2(final), false, true);
        } else if (inter == "%" && final == 'G') {
            next = utf8_segment(next);
        } else if (inter == "%/" && final >= '0' && final <= '4') {
            next = extended_segment(next);
        }
        i_ = next;
    }

    void designate(Charset& g, std::optional<Charset> set, bool is96, bool wide = false) {
        g = set ? *set : Charset{Kind::Unknown, wide, nullptr, {}, is96};
    }

    // ESC % G ... ESC % @: UTF-8 up to the return (or the end).
    size_t utf8_segment(size_t from) {
        size_t end = s_.find("\x1b%@", from);
        std::string_view text = s_.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        out_ += utf8::sanitize(text);
        return end == std::string_view::npos ? s_.size() : end + 3;
    }

    // ESC % / F M L name STX text: M and L give the length of what follows
    // them (name, STX and text) in base 128.
    size_t extended_segment(size_t from) {
        if (from + 2 > s_.size() || uint8_t(s_[from]) < 0x80 || uint8_t(s_[from + 1]) < 0x80) return s_.size();
        const size_t length = (uint8_t(s_[from]) - 0x80u) * 128u + (uint8_t(s_[from + 1]) - 0x80u);
        const std::string_view segment = s_.substr(from + 2, length);
        const size_t stx = segment.find('\x02');
        const char* charset = stx == std::string_view::npos ? nullptr
                                                            : extended_segment_charset(segment.substr(0, stx));
        const std::string_view text = stx == std::string_view::npos ? std::string_view{} : segment.substr(stx + 1);
        if (charset)
            converters_.run(out_, charset, text);
        else if (!segment.empty())
            utf8::append(out_, REPLACEMENT);
        return from + 2 + segment.size();
    }

    // One character of the set that holds the byte at i_ (GL below 0x80,
    // GR above).
    void character(const Charset& set) {
        const auto b = uint8_t(s_[i_]);
        const uint8_t code = b & 0x7f;
        if (!set.set96 && code == 0x7f) {  // 0xff: no character in a 94-set
            bad(1);
            return;
        }
        if (set.wide) {
            if (i_ + 1 >= s_.size()) return bad(1);
            const auto b2 = uint8_t(s_[i_ + 1]);
            if ((b2 & 0x80) != (b & 0x80) || (b2 & 0x7f) < 0x21 || (b2 & 0x7f) > 0x7e || code < 0x21) return bad(1);
            if (set.kind == Kind::Unknown) return bad(2);
            std::string euc(set.prefix);
            euc += char(code | 0x80);
            euc += char(b2 | 0x80);
            converters_.character(out_, set.iconv, euc);
            i_ += 2;
            return;
        }
        if (!set.set96 && code == 0x20) return bad(1);  // 0xa0 in a 94-set
        switch (set.kind) {
        case Kind::Ascii: utf8::append(out_, code); break;
        case Kind::JisRoman: utf8::append(out_, code == 0x5c ? U'\u00a5' : code == 0x7e ? U'\u203e' : code); break;
        case Kind::JisKatakana:
            utf8::append(out_, code >= 0x21 && code <= 0x5f ? char32_t(0xff61 + code - 0x21) : REPLACEMENT);
            break;
        case Kind::Latin1: utf8::append(out_, char32_t(code | 0x80)); break;
        case Kind::Converted: converters_.character(out_, set.iconv, std::string(1, char(code | 0x80))); break;
        case Kind::Unknown: utf8::append(out_, REPLACEMENT); break;
        }
        ++i_;
    }

    void bad(size_t bytes) {
        utf8::append(out_, REPLACEMENT);
        i_ += bytes;
    }

    std::string_view s_;
    size_t i_ = 0;
    std::string out_;
    // Compound text starts with ASCII in GL and the right half of Latin-1 in GR.
    Charset gl_ = Charset::single(Kind::Ascii);
    Charset gr_ = Charset::single(Kind::Latin1, true);
    Converters converters_;
};

}  // namespace

std::string decode_text_property(TextEncoding encoding, std::string_view bytes) {
    switch (encoding) {
    case TextEncoding::Latin1: {
        std::string out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            const auto b = uint8_t(c);
            if (b < 0x80) {
                out += c;
            } else {
                out += char(0xc0 | (b >> 6));
                out += char(0x80 | (b & 0x3f));
            }
        }
        return out;
    }
    case TextEncoding::CompoundText: return CompoundText(bytes).decode();
    case TextEncoding::Utf8: break;
    }
    return utf8::sanitize(bytes);
}

}  // namespace halvane::wm
