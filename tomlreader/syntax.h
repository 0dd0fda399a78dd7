#pragma once
// TOML syntax: toml++ parses; a light scan of the document's keys first bounds the
// nesting depth (deep key paths would exhaust the stack inside the parser) and
// words definition clashes the way this system reports them.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "tomlreader/error.h"

namespace halvane::tomlreader::syntax {

// Deepest nesting of tables and arrays a document may have.
constexpr int MAX_DEPTH = 128;

struct Document {
    toml::table root;
};

std::expected<Document, ReadError> parse(std::string_view text);

// What the key scan found: the first nesting beyond MAX_DEPTH, and the first
// definition clash (a key defined twice, a dotted key or header running through
// a value), each with the span to show and the statement it stands in.
struct ScanFinding {
    std::string message;
    Span span;
    Span statement;
};
struct ScanResult {
    std::optional<ScanFinding> too_deep;
    std::optional<ScanFinding> clash;
};
ScanResult scan(std::string_view text);

// Byte offsets of toml++ source positions (1-based lines, columns counted in
// characters) in the document text.
class Positions {
public:
    explicit Positions(std::string_view text);
    size_t offset(const toml::source_position& p) const;
    // Absent when toml++ recorded no position.
    std::optional<Span> span(const toml::source_region& r) const;
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
    std::vector<size_t> line_starts_;
};

}  // namespace halvane::tomlreader::syntax
