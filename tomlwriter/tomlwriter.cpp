/*
 * Builds TOML text from an ordered in-memory table tree. Each Table keeps its keys as Entry
 * records in a vector, and set, table, insert and push all go through slot. slot reuses an
 * existing entry in place or appends a new one, then changes the entry's kind, clearing the data
 * of the old kind. render walks the tree with a Renderer that writes root values first, then each
 * table depth first. It relies on quote, key_text, value_text and float_text for the single
 * pieces.
 */
#include "tomlwriter/tomlwriter.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "common/utf8.h"

namespace halvane::tomlw {

Value Value::strings(const std::vector<std::string>& items) {
    Array out;
    out.reserve(items.size());
    for (const auto& s : items) out.emplace_back(s);
    return Value(std::move(out));
}

// ---------------------------------------------------------------- tables

namespace {

// "# " in front of every line that is not a comment yet, so that any text
// stays a comment and cannot turn into TOML.
std::string comment_lines(std::string_view text) {
    std::string out;
    size_t start = 0;
    // Using <= means an empty text, or the part after a final newline, still yields one "# " line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Drops a trailing CR so CRLF input leaves no stray \r in the comment.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Lines already starting with '#' are kept as they are: "# a\nb" becomes "# a\n# b\n".
        if (!line.starts_with('#')) out += "# ";
        out += line;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

// Linear search that returns the first match. slot never adds a key twice.
Entry* Table::find_mut(std::string_view key) {
    for (auto& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

const Entry* Table::find(std::string_view key) const {
    for (const auto& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

// A new entry starts as an empty Kind::Value at the end. An existing one keeps its position and
// decor, and each caller then sets the kind it needs.
Entry& Table::slot(std::string_view key) {
    if (Entry* e = find_mut(key)) return *e;
    entries_.push_back(Entry{std::string(key), Entry::Kind::Value, {}, {}, {}});
    return entries_.back();
}

Table& Table::set(std::string_view key, Value v) {
    Entry& e = slot(key);
    e.kind = Entry::Kind::Value;
    // Drops any sub-table or array that the key held, so a table turned into a value renders as a
    // plain key.
    e.tables.clear();
    e.value.assign(1, std::move(v));
    return *this;
}

Table& Table::comment_key(std::string_view key, std::string_view comment) {
    if (Entry* e = find_mut(key)) e->decor = comment_lines(comment);
    return *this;
}

Table& Table::table(std::string_view key) {
    Entry& e = slot(key);
    // Reuses only a single existing sub-table. A value or an array of tables under the key is
    // replaced in place by one fresh empty table.
    if (e.kind != Entry::Kind::Table || e.tables.size() != 1) {
        e.kind = Entry::Kind::Table;
        e.value.clear();
        e.tables.assign(1, Table{});
    }
    return e.tables.front();
}

Table& Table::insert(std::string_view key, Table t) {
    Entry& e = slot(key);
    e.kind = Entry::Kind::Table;
    e.value.clear();
    e.tables.assign(1, std::move(t));
    return e.tables.front();
}

Table& Table::push(std::string_view key) { return push(key, Table{}); }

Table& Table::push(std::string_view key, Table t) {
    Entry& e = slot(key);
    // A value or a single table under the key is discarded and the array starts over. Later pushes
    // just append.
    if (e.kind != Entry::Kind::ArrayOfTables) {
        e.kind = Entry::Kind::ArrayOfTables;
        e.value.clear();
        e.tables.clear();
    }
    e.tables.push_back(std::move(t));
    return e.tables.back();
}

Table& Table::comment(std::string_view text) {
    // The leading "\n" makes a commented header always follow an empty line, even when it is the
    // first thing written.
    decor_ = "\n" + comment_lines(text);
    return *this;
}

Table& Table::decor(std::string text) {
    decor_ = std::move(text);
    return *this;
}

Table& Table::implicit(bool on) {
    implicit_ = on;
    return *this;
}

// ---------------------------------------------------------------- values

std::string quote(std::string_view s) {
    const std::string text = utf8::sanitize(s);
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) out += fmt::format("\\u{:04X}", static_cast<int>(c));
            else out += c;
        }
    }
    out += '"';
    return out;
}

std::string key_text(std::string_view key) {
    // An empty key starts non-bare, and any byte outside A-Z, a-z, 0-9, '_' and '-' forces
    // quoting.
    bool bare = !key.empty();
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            bare = false;
    return bare ? std::string(key) : quote(key);
}

std::string float_text(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    // to_chars with no format gives the shortest text that reads back as d: 0.1 gives "0.1" and
    // 1e16 gives "1e+16".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string out(buf, end);
    // A whole number must still read as a float.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

std::string value_text(const Value& v) {
    struct Visit {
        std::string operator()(const std::string& s) const { return quote(s); }
        std::string operator()(int64_t i) const { return fmt::format("{}", i); }
        std::string operator()(double d) const { return float_text(d); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        // Arrays are written inline, recursively, with ", " between elements.
        std::string operator()(const Value::Array& a) const {
            std::string out = "[";
            for (size_t i = 0; i < a.size(); ++i) {
                if (i) out += ", ";
                out += value_text(a[i]);
            }
            return out + "]";
        }
    };
    return std::visit(Visit{}, v.get());
}

// ---------------------------------------------------------------- rendering

namespace {

// first stays true until something has been written ahead of a header. path holds each key already
// in bare or quoted form.
struct Renderer {
    std::string out;
    std::vector<std::string> path;  // rendered keys of the current table
    bool first = true;              // nothing written yet that a header follows

    // Only direct values count; sub-tables and arrays do not make a table "have values".
    bool has_values(const Table& t) const {
        for (const auto& e : t.entries())
            if (e.kind == Entry::Kind::Value) return true;
        return false;
    }

    void header(const Table& t, bool array) {
        const bool was_first = first;
        first = false;
        // Decor replaces the default empty line, and without decor only the very first header goes
        // without one.
        if (t.header_decor()) out += *t.header_decor();
        else if (!was_first) out += '\n';
        out += array ? "[[" : "[";
        for (size_t i = 0; i < path.size(); ++i) {
            if (i) out += '.';
            out += path[i];
        }
        out += array ? "]]\n" : "]\n";
    }

    void values(const Table& t) {
        for (const auto& e : t.entries()) {
            if (e.kind != Entry::Kind::Value) continue;
            out += e.decor;
            out += key_text(e.key);
            out += " = ";
            // Relies on a Kind::Value entry holding exactly one element.
            out += value_text(e.value.front());
            out += '\n';
        }
    }

    void nested(const Table& t) {
        for (const auto& e : t.entries()) {
            if (e.kind == Entry::Kind::Value) continue;
            path.push_back(key_text(e.key));
            // Each array element is rendered as its own [[path]] block under the same path.
            for (const auto& sub : e.tables) table(sub, e.kind == Entry::Kind::ArrayOfTables);
            path.pop_back();
        }
    }

    void table(const Table& t, bool array) {
        // Array elements and non-implicit tables always get a header, even when empty. An implicit
        // table gets one only when it has values, and its decor is then not written.
        if (array || !t.is_implicit() || has_values(t)) header(t, array);
        values(t);
        nested(t);
    }

    void root(const Table& t) {
        // The root has no header. Once it writes values, the first header after them gets its
        // empty line.
        if (has_values(t)) first = false;
        values(t);
        nested(t);
    }
};

}  // namespace

std::string render(const Table& root) {
    Renderer r;
    r.root(root);
    return std::move(r.out);
}

}  // namespace halvane::tomlw
