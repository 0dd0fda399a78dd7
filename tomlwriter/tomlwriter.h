#pragma once
// A TOML document writer that keeps what a generated file needs and a general
// serialiser loses: insertion order, comment lines in front of tables and keys,
// headers that are left out for grouping tables, and a fixed spacing.
//
// Layout of a rendered document: the root's own keys first, in insertion order;
// then every table, depth first in insertion order, each table's keys before the
// tables nested in it. A table header is preceded by one empty line, except the
// very first thing the document writes; a comment replaces that spacing with an
// empty line and the comment lines. An implicit table without keys of its own
// writes no header, only its nested tables do.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace halvane::tomlw {

class Value {
public:
    using Array = std::vector<Value>;

    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(bool b) : v_(b) {}
    // A 32-bit float is widened as it is: 9.3f writes as 9.300000190734863.
    Value(float f) : v_(static_cast<double>(f)) {}
    Value(double d) : v_(d) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    Value(I i) : v_(clamp(i)) {}
    Value(Array a) : v_(std::move(a)) {}

    // An array of strings, in order.
    static Value strings(const std::vector<std::string>& items);

    const std::variant<std::string, int64_t, double, bool, Array>& get() const { return v_; }
    friend bool operator==(const Value&, const Value&) = default;

private:
    template <class I>
    static int64_t clamp(I i) {
        if constexpr (std::is_unsigned_v<I>)
            if (i > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return std::numeric_limits<int64_t>::max();
        return static_cast<int64_t>(i);
    }

    std::variant<std::string, int64_t, double, bool, Array> v_;
};

class Table;

// One key of a table: a value, a sub-table, or an array of tables.
struct Entry {
    enum class Kind { Value, Table, ArrayOfTables };
    std::string key;
    Kind kind = Kind::Value;
    std::vector<Value> value;   // exactly one element for Kind::Value
    std::vector<Table> tables;  // one element for Kind::Table, the elements for an array
    std::string decor;          // written before the key line (keys only)
};

class Table {
public:
    // Sets a value; a key already present keeps its place (and its comment).
    Table& set(std::string_view key, Value v);
    // Comment lines written right above the key's line ("# " is added to lines
    // that do not start with "#").
    Table& comment_key(std::string_view key, std::string_view comment);
    // The sub-table under key: the existing one, or a new empty one at the end
    // (which replaces a value of that key in place).
    Table& table(std::string_view key);
    // Puts a whole table under key, in place of what the key held.
    Table& insert(std::string_view key, Table t);
    // Appends an element to the array of tables under key and returns it.
    Table& push(std::string_view key);
    Table& push(std::string_view key, Table t);

    // Comment lines in front of this table's header, after one empty line.
    Table& comment(std::string_view comment);
    // The raw text written in front of the header in place of the default spacing.
    Table& decor(std::string text);
    // Writes no header while the table has no keys of its own.
    Table& implicit(bool on = true);

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* find(std::string_view key) const;
    bool is_implicit() const { return implicit_; }
    const std::optional<std::string>& header_decor() const { return decor_; }

private:
    Entry* find_mut(std::string_view key);
    Entry& slot(std::string_view key);

    std::vector<Entry> entries_;
    std::optional<std::string> decor_;
    bool implicit_ = false;
};

using Document = Table;

// The whole text of a document whose root is `root`.
std::string render(const Table& root);

// Pieces of the rendering, for single values.
std::string quote(std::string_view s);  // a basic string with escapes, always valid UTF-8
std::string key_text(std::string_view key);  // bare when it may be, else quoted
std::string value_text(const Value& v);
std::string float_text(double d);  // shortest form that reads back as d; always a float

}  // namespace halvane::tomlw
