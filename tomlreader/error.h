#pragma once
// A reading error of a configuration document and its display, the text that the
// loader logs and shows to the user unchanged.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::tomlreader {

// Byte range [begin, end) in the document text.
struct Span {
    size_t begin = 0;
    size_t end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

struct ReadError {
    std::string message;
    std::optional<Span> span;
    // Keys from the document root down to the failing entry; list elements add none.
    std::vector<std::string> path;
};

// "TOML parse error at line L, column C", the gutter, the source line, the carets
// and the message, each line ending in a line feed. Without a span only the
// message, then "in `a.b`" when the path is not empty.
std::string display(const ReadError& error, std::optional<std::string_view> text);

}  // namespace halvane::tomlreader
