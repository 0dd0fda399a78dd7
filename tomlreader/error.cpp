#include "tomlreader/error.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/utf8.h"

namespace halvane::tomlreader {

namespace {

// 0-based line and column of a byte offset. The column counts the characters of
// the line before the offset; when that stretch is not valid UTF-8 (the offset
// inside a character, or bad bytes) it counts bytes. An offset past the end is
// measured at the last character plus the excess.
std::pair<size_t, size_t> line_and_column(std::string_view text, size_t offset) {
    if (text.empty()) return {0, offset};
    size_t safe = std::min(offset, text.size() - 1);
    size_t excess = offset - safe;
    size_t line_start = text.rfind('\n', safe == 0 ? std::string_view::npos : safe - 1);
    line_start = (safe == 0 || line_start == std::string_view::npos) ? 0 : line_start + 1;
    size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + line_start, '\n'));
    // Past the end the stretch takes in the whole last character, so a text
    // ending inside a word of several bytes still counts in characters.
    std::string_view stretch = excess ? text.substr(line_start) : text.substr(line_start, safe - line_start);
    size_t column = utf8::valid(stretch) ? utf8::count(stretch) : stretch.size();
    if (excess) column = column - 1 + excess;
    return {line, column};
}

std::string_view nth_line(std::string_view text, size_t n) {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) return {};
        start = nl + 1;
    }
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Lines up to this many bytes are shown whole; no hand-written line comes near.
constexpr size_t LONG_LINE = 1000;
constexpr size_t WINDOW_BEFORE = 80;
constexpr size_t WINDOW_AFTER = 160;
// A message quotes the key or value at fault, which may be huge too.
constexpr size_t MAX_MESSAGE = 2000;

}  // namespace

std::string display(const ReadError& error, std::optional<std::string_view> text) {
    std::string out;
    const std::string message = utf8::clip(error.message, MAX_MESSAGE);
    if (error.span && text) {
        auto [line, column] = line_and_column(*text, error.span->begin);
        std::string line_num = std::to_string(line + 1);
        std::string gutter(line_num.size() + 1, ' ');
        std::string_view content = nth_line(*text, line);
        size_t span_len = error.span->end > error.span->begin ? error.span->end - error.span->begin : 0;
        size_t room = content.size() > column ? content.size() - column : 0;
        size_t carets = std::max<size_t>(std::min(span_len, room), 1);
        size_t indent = column;
        std::string shown;
        if (content.size() > LONG_LINE) {
            // Only a window around the error: the line may be megabytes long
            // and the display goes to the log and the banner.
            size_t line_start = static_cast<size_t>(content.data() - text->data());
            size_t at = std::min(error.span->begin > line_start ? error.span->begin - line_start : 0, content.size());
            size_t from = utf8::char_start(content, at > WINDOW_BEFORE ? at - WINDOW_BEFORE : 0);
            size_t to = utf8::char_start(content, std::min(content.size(), at + WINDOW_AFTER));
            std::string_view before = content.substr(from, at - from);
            shown = std::string(from > 0 ? "…" : "") + std::string(content.substr(from, to - from)) +
                    (to < content.size() ? "…" : "");
            indent = (from > 0 ? 1 : 0) + (utf8::valid(before) ? utf8::count(before) : before.size());
            carets = std::max<size_t>(std::min(span_len, to > at ? to - at : 0), 1);
            content = shown;
        }
        out += fmt::format("TOML parse error at line {}, column {}\n", line + 1, column + 1);
        out += gutter + "|\n";
        out += line_num + " | ";
        out += content;
        out += '\n';
        out += gutter + "|" + std::string(indent + 1, ' ') + std::string(carets, '^') + "\n";
        out += message;
        out += "\n";
        return out;
    }
    out += message;
    out += "\n";
    if (!error.path.empty()) {
        std::string joined;
        for (size_t i = 0; i < error.path.size(); ++i) {
            if (i) joined += '.';
            joined += error.path[i];
        }
        out += "in `" + joined + "`\n";
    }
    return out;
}

}  // namespace halvane::tomlreader
