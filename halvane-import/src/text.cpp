/*
 * Text helpers the importer parses config files with: line splitting in three forms, word
 * splitting that understands UTF-8, delimited and escaped fields, bounded integer parsing, and
 * decoding of input bytes as UTF-8 or Latin-1. Word splitting walks the text one UTF-8 sequence at
 * a time through step, so Unicode white space separates words and a stray byte never stops the
 * walk. The returned string_views point into the caller's text, which must outlive them.
 */
#include "text.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "common/utf8.h"

namespace halvane::import {

namespace {

// The length of the UTF-8 sequence at s[i] and whether it is white space.
// A byte that starts no valid sequence counts as one non-space character.
std::pair<size_t, bool> step(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte alone, and a sequence that would run past the end is cut
    // to one byte. Anything that decodes to other than exactly one code point advances a single
    // byte as non-space, so the walk always moves forward.
    size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + len > s.size()) len = 1;
    const std::u32string cp = utf8::decode(s.substr(i, len));
    if (cp.size() != 1) return {1, false};
    return {len, utf8::is_white_space(cp[0])};
}

}  // namespace

std::vector<std::string_view> raw_lines(std::string_view bytes) {
    std::vector<std::string_view> out;
    for (size_t start = 0; start < bytes.size();) {
        // Each line keeps its '\n', and a last line without one runs to the end. Example: "a\nb"
        // gives "a\n" and "b", and empty input gives no lines.
        const size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
        out.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return out;
}

std::vector<std::string_view> untrimmed_lines(std::string_view bytes) {
    std::vector<std::string_view> out = raw_lines(bytes);
    for (std::string_view& line : out) {
        // Only one '\r' directly before the newline is removed, so CRLF and LF files give the same
        // lines.
        if (line.ends_with('\n')) line.remove_suffix(1);
        if (line.ends_with('\r')) line.remove_suffix(1);
    }
    return out;
}

// A line continues when it ends in an odd number of backslashes: one trailing backslash continues
// it, while two are an escaped backslash and do not. A line of nothing but backslashes counts all
// of them.
bool continues(std::string_view line) {
    const size_t kept = line.find_last_not_of('\\');
    const size_t backslashes = kept == std::string_view::npos ? line.size() : line.size() - kept - 1;
    return backslashes % 2 == 1;
}

std::vector<std::string_view> trimmed_lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // Unlike raw_lines, text ending in a newline yields a final empty line, and empty text yields
    // one empty line. A '\r' is cut here only before a '\n'; on the last line it is left to
    // utf8::trim.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!last && line.ends_with('\r')) line.remove_suffix(1);
        out.push_back(utf8::trim(line));
        if (last) break;
        start = end + 1;
    }
    return out;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0, start = std::string_view::npos;
    while (i < text.size()) {
        auto [len, space] = step(text, i);
        // start holds the first byte of the word being read, or npos between words.
        if (space && start != std::string_view::npos) {
            out.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (!space && start == std::string_view::npos) {
            start = i;
        }
        i += len;
    }
    if (start != std::string_view::npos) out.push_back(text.substr(start));
    return out;
}

std::string_view first_word(std::string_view text) {
    auto w = words(text);
    return w.empty() ? std::string_view() : w.front();
}

std::string_view after_first_word(std::string_view text) {
    // Example: "  cmd  -a b " gives "-a b".
    text = utf8::trim_start(text);
    size_t i = 0;
    while (i < text.size()) {
        auto [len, space] = step(text, i);
        if (space) break;
        i += len;
    }
    return utf8::trim(text.substr(i));
}

std::optional<std::string_view> delimited_text(std::string_view line, char open, char close) {
    // Finds the first open and the first close after it, with no nesting or escapes: "(a) (b)"
    // gives "a".
    const size_t a = line.find(open);
    if (a == std::string_view::npos) return std::nullopt;
    const size_t b = line.find(close, a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    return utf8::trim(line.substr(a + 1, b - a - 1));
}

std::optional<Field> escaped_field(std::string_view line, char open, char close, Escapes escapes, size_t from) {
    size_t i = from;
    // A backslash skips the byte after it, so an escaped open character does not start the field.
    for (; i < line.size() && line[i] != open; ++i)
        if (line[i] == '\\') ++i;
    if (i >= line.size()) return std::nullopt;
    const size_t opened = i;
    // Leading white space is never escaped (an escape starts with "\\").
    const std::string_view tail = line.substr(i + 1);
    const std::string_view rest = utf8::trim_start(tail);
    const size_t offset = i + 1 + (tail.size() - rest.size());
    std::string out;
    size_t kept = 0;  // the end of the last escaped character: trimming stops there
    for (size_t j = 0; j < rest.size(); ++j) {
        if (rest[j] == close) {
            out.resize(std::max(kept, utf8::trim_end(out).size()));
            // The field's text, the index of the open character, and the index just past the close
            // one.
            return Field{std::move(out), opened, offset + j + 1};
        }
        // With Escapes::All a backslash takes any next character literally; otherwise only a
        // backslashed close is taken, and other backslashes stay in the text.
        if (rest[j] == '\\' && j + 1 < rest.size() && (escapes == Escapes::All || rest[j + 1] == close)) {
            out += rest[++j];
            kept = out.size();
        } else {
            out += rest[j];
        }
    }
    // With no unescaped close after the open, there is no field.
    return std::nullopt;
}

std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max) {
    // One leading '+' is allowed; empty text, a lone "+" or any other non-digit is no number.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Either overflow step makes the text no number, whatever max is.
        if (__builtin_mul_overflow(v, uint64_t{10}, &v) || __builtin_add_overflow(v, uint64_t(c - '0'), &v))
            return std::nullopt;
    }
    if (v > max) return std::nullopt;
    return v;
}

std::optional<int64_t> parse_signed(std::string_view text, int64_t min, int64_t max) {
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The magnitude of the most negative 64-bit value does not fit in int64_t.
    const auto magnitude = parse_unsigned(text, uint64_t(std::numeric_limits<int64_t>::max()) + 1);
    // The sign has already been taken, so a second one, as in "-+5", is refused here, since
    // parse_unsigned would otherwise strip it.
    if (!magnitude || text.starts_with('+')) return std::nullopt;
    if (negative) {
        // uint64_t(-(min + 1)) + 1 is |min| without overflowing at INT64_MIN; for min -128 it is
        // 128, so "-128" passes and "-129" does not. Negating magnitude - 1 keeps 2^63 in range
        // too.
        if (*magnitude > uint64_t(-(min + 1)) + 1) return std::nullopt;
        if (*magnitude == 0) return 0;
        return -static_cast<int64_t>(*magnitude - 1) - 1;
    }
    if (*magnitude > uint64_t(max)) return std::nullopt;
    return static_cast<int64_t>(*magnitude);
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Each byte from 0x80 up is a code point below 0x100, so it becomes two bytes: 0xE9
            // gives 0xC3 0xA9. Hence the reservation of twice the input size.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string_view without_bom(std::string_view bytes) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (bytes.starts_with(BOM)) bytes.remove_prefix(BOM.size());
    return bytes;
}

InputText decode_text(std::string_view bytes) {
    bytes = without_bom(bytes);
    // The bool is true only when the bytes were not valid UTF-8 and were read as Latin-1; the BOM
    // is removed before either.
    if (utf8::valid(bytes)) return {std::string(bytes), false};
    return {latin1_to_utf8(bytes), true};
}

std::string display(std::string_view text) {
    // Not the debug form: a report line shows backslashes and quotes as the
    // user wrote them, and only what would act on the terminal is escaped.
    std::string out;
    for (const char c : utf8::sanitize(text)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass through, so UTF-8 characters are kept as they are; any other
        // control byte becomes a hex escape, e.g. ESC as \x1b.
        if (byte >= 0x20 && byte != 0x7F) out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else out += fmt::format("\\x{:02x}", byte);
    }
    return out;
}

}  // namespace halvane::import
