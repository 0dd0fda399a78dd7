/*
 * Turns document text into a parsed toml++ document, or into a ReadError with a byte span. Before
 * toml::parse runs, a hand-written Scanner walks the text once. It tracks nesting depth and a
 * model of which keys are defined, and as what, and it stops at the first syntax it cannot follow;
 * real validation is left to toml::parse. A depth overflow found by the scan makes parse fail
 * without calling toml::parse, and a clash the scan found replaces toml++'s redefinition message
 * when the failure lies in the same statement. Positions converts toml++'s line and column pairs
 * into byte offsets.
 */
#include "tomlreader/syntax.h"

#include <map>
#include <memory>

#include <fmt/format.h>

#include "common/utf8.h"

namespace halvane::tomlreader::syntax {

namespace {

// ---------------------------------------------------------------- definition model
// Tracks which keys are defined and as what, by the TOML rules for tables defined
// by headers, implicitly by deeper headers, by dotted keys, and arrays of tables.

struct Node {
    // Table covers header and implicit tables, TableArray keeps its elements in tables, and Value
    // marks any key bound to a value, inline tables and arrays included.
    enum Kind { Table, TableArray, Value } kind = Table;
    // Created on the way to a deeper key rather than by its own header; a later header for it may
    // clear this once.
    bool implicit = false;
    // Created while walking a dotted key; dotted keys may enter such a table again, but a header
    // naming it is a clash.
    bool dotted = false;
    std::string type;  // of a value: "string", "integer", ..., "inline table"
    std::map<std::string, std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Node>> tables;  // elements of a table array
};

// One parsed key; spans[i] is the byte range of parts[i], quotes included, so a clash can point at
// the exact part.
struct Key {
    std::vector<std::string> parts;
    std::vector<Span> spans;
};

// The first n parts joined by dots: parts {a, b, c} with n = 2 give "a.b"; an n past the end is
// capped at the part count.
std::string join(const std::vector<std::string>& parts, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && i < parts.size(); ++i) {
        if (i) out += '.';
        out += parts[i];
    }
    return out;
}

// A redefinition found by the model: its message and the span of the key part at fault.
struct Clash {
    std::string message;
    Span span;
};

// ---------------------------------------------------------------- scanner

class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}

    // Each statement starts after blank lines and comments; after a header or key/value only white
    // space, a comment or a line break may follow, or the scan stops.
    ScanResult run() {
        current_ = &root_;
        while (!stop_) {
            skip_blank_lines();
            if (at_end()) break;
            size_t begin = i_;
            if (peek() == '[') header(begin);
            else keyval_statement(begin);
            if (!stop_) rest_of_line();
        }
        return result_;
    }

private:
    std::string_view s_;
    size_t i_ = 0;
    bool stop_ = false;  // gave up (bad syntax, or nesting too deep)
    ScanResult result_;
    // Root of the definition model; current_ is the table the latest header selected, where plain
    // key/values go.
    Node root_;
    Node* current_ = nullptr;
    // Parts of the latest header, naming the table in duplicate-key messages; empty while still in
    // the document root.
    std::vector<std::string> current_path_;

    bool at_end() const { return i_ >= s_.size(); }
    char peek(size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }
    bool starts(std::string_view w) const { return s_.substr(i_).starts_with(w); }

    void give_up() { stop_ = true; }

    void skip_ws() {
        while (!at_end() && (peek() == ' ' || peek() == '\t')) ++i_;
    }
    void skip_comment() {
        if (peek() == '#')
            while (!at_end() && peek() != '\n') ++i_;
    }
    // White space, line breaks and comments.
    void skip_blank_lines() {
        for (;;) {
            skip_ws();
            skip_comment();
            // Only LF and CRLF end a line; a lone CR ends the skip, and the statement scan then
            // gives up on it.
            if (peek() == '\n') ++i_;
            else if (peek() == '\r' && peek(1) == '\n') i_ += 2;
            else return;
        }
    }
    void rest_of_line() {
        skip_ws();
        skip_comment();
        if (at_end()) return;
        if (peek() == '\n' || (peek() == '\r' && peek(1) == '\n')) return;
        // Anything else on the line is left for toml::parse to report; the scan just ends here.
        give_up();
    }

    void too_deep(Span at, Span statement) {
        // Only the first depth overflow is kept, and the scan stops at once.
        if (!result_.too_deep) result_.too_deep = ScanFinding{"recursion limit exceeded", at, statement};
        give_up();
    }
    void clash(Clash c, Span statement) {
        // Only the first clash is kept; unlike too_deep this does not stop the scan, so a later
        // depth overflow can still be found.
        if (!result_.clash) result_.clash = ScanFinding{std::move(c.message), c.span, statement};
    }

    // ---- keys

    static bool bare(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A basic string's text with escapes decoded; i_ at the opening quote.
    std::optional<std::string> basic_string() {
        // Skips the opening quote; a line break, an unknown escape, bad hex or the end of text
        // give nullopt.
        ++i_;
        std::string out;
        while (!at_end()) {
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                return out;
            }
            if (c == '\n') return std::nullopt;
            if (c == '\\') {
                char e = peek(1);
                // Steps over the backslash and escape letter together; a backslash at the very end
                // reads '\0' and falls to the default.
                i_ += 2;
                switch (e) {
                case 'b': out += '\b'; break;
                case 't': out += '\t'; break;
                case 'n': out += '\n'; break;
                case 'f': out += '\f'; break;
                case 'r': out += '\r'; break;
                case 'e': out += '\x1b'; break;
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'u':
                case 'U': {
                    size_t n = e == 'u' ? 4 : 8;
                    uint32_t v = 0;
                    for (size_t k = 0; k < n; ++k, ++i_) {
                        int d = hex(peek());
                        if (d < 0) return std::nullopt;
                        v = v * 16 + static_cast<uint32_t>(d);
                    }
                    // Values above 0x10FFFF and the surrogates 0xD800 to 0xDFFF are not Unicode
                    // scalar values and are refused.
                    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
                    utf8::append(out, static_cast<char32_t>(v));
                    break;
                }
                default: return std::nullopt;
                }
                continue;
            }
            out += c;
            ++i_;
        }
        return std::nullopt;
    }

    std::optional<std::string> literal_string() {
        // A literal string ends at the next quote on the same line; a line break or the end of
        // text first means it is unterminated. No escapes are decoded.
        size_t end = s_.find_first_of("'\n", i_ + 1);
        if (end == std::string_view::npos || s_[end] != '\'') return std::nullopt;
        std::string out(s_.substr(i_ + 1, end - i_ - 1));
        i_ = end + 1;
        return out;
    }

    // A dotted key; i_ at its first character. Leaves i_ after the key and the
    // white space behind it.
    std::optional<Key> key() {
        // `a . "b c"` gives parts a and b c, each span covering its part as written.
        Key k;
        for (;;) {
            skip_ws();
            size_t b = i_;
            std::optional<std::string> part;
            if (peek() == '"') part = basic_string();
            else if (peek() == '\'') part = literal_string();
            else {
                while (!at_end() && bare(peek())) ++i_;
                // An empty bare part, as in `a..b` or a missing key, yields nullopt.
                if (i_ > b) part = std::string(s_.substr(b, i_ - b));
            }
            if (!part) return std::nullopt;
            k.parts.push_back(std::move(*part));
            k.spans.push_back(Span{b, i_});
            skip_ws();
            if (peek() != '.') return k;
            ++i_;
        }
    }

    // ---- definitions

    // Walks down a header's or dotted key's leading parts, creating implicit tables.
    Node* descend(Node* table, const Key& k, size_t count, bool dotted, std::optional<Clash>& c) {
        for (size_t n = 0; n < count; ++n) {
            // operator[] inserts an empty slot for a missing part, filled just below.
            auto& slot = table->children[k.parts[n]];
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->implicit = true;
                slot->dotted = dotted;
            }
            Node* e = slot.get();
            // A value cannot have keys under it, as in `x = 1` followed by `x.y = 2`.
            if (e->kind == Node::Value) {
                c = Clash{fmt::format("dotted key `{}` attempted to extend non-table type ({})", join(k.parts, n + 1),
                                      e->type),
                          k.spans[n]};
                return nullptr;
            }
            if (e->kind == Node::TableArray) {
                // Keys below an array of tables go into its latest element, so [[fruit]] then
                // [fruit.info] extends the last fruit; with no element there is no table and no
                // clash.
                if (e->tables.empty()) return nullptr;
                table = e->tables.back().get();
                continue;
            }
            // A dotted key may pass through implicit tables, but not through one a header defined.
            if (dotted && !e->implicit) {
                c = Clash{fmt::format("duplicate key `{}`", k.parts[n]), k.spans[n]};
                return nullptr;
            }
            table = e;
        }
        return table;
    }

    static Clash duplicate(const Key& k, size_t n) {
        // n indexes the part at fault: 0 names the root, otherwise the table the earlier parts
        // form, so [a.b] twice gives "duplicate key `b` in table `a`".
        if (n == 0) return {fmt::format("duplicate key `{}` in document root", k.parts[n]), k.spans[n]};
        return {fmt::format("duplicate key `{}` in table `{}`", k.parts[n], join(k.parts, n)), k.spans[n]};
    }

    void header(size_t begin) {
        bool array = peek(1) == '[';
        i_ += array ? 2 : 1;
        auto k = key();
        if (!k) return give_up();
        if (peek() != ']' || (array && peek(1) != ']')) return give_up();
        i_ += array ? 2 : 1;
        Span statement{begin, i_};
        // A header of more than MAX_DEPTH parts is reported at the first part over the limit.
        if (k->parts.size() > MAX_DEPTH) return too_deep(k->spans[MAX_DEPTH], statement);
        // Key/values below this header start counting depth from its part count.
        depth_ = static_cast<int>(k->parts.size());

        std::optional<Clash> c;
        // All parts but the last are walked, creating implicit tables; the last is defined here.
        Node* parent = descend(&root_, *k, k->parts.size() - 1, false, c);
        if (!parent) {
            if (c) clash(std::move(*c), statement);
            return give_up_model();
        }
        size_t last = k->parts.size() - 1;
        auto& slot = parent->children[k->parts[last]];
        if (array) {
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->kind = Node::TableArray;
            }
            // An existing table or value of this name cannot become an array of tables.
            if (slot->kind != Node::TableArray) {
                clash(duplicate(*k, last), statement);
                return give_up_model();
            }
            slot->tables.push_back(std::make_unique<Node>());
            current_ = slot->tables.back().get();
        } else {
            if (!slot) {
                slot = std::make_unique<Node>();
            } else if (slot->kind == Node::Table && slot->implicit && !slot->dotted) {
                slot->implicit = false;
            } else {
                clash(duplicate(*k, last), statement);
                return give_up_model();
            }
            current_ = slot.get();
        }
        // Duplicate messages for plain key/values name this path as their table.
        current_path_ = k->parts;
    }

    // After a clash the model no longer follows the document; only the depth
    // check goes on.
    void give_up_model() { model_ok_ = false; }
    // Cleared by the first clash; keyval_statement then still scans each key/value for depth but
    // records nothing.
    bool model_ok_ = true;
    int depth_ = 0;  // nesting of the current header's table

    void keyval_statement(size_t begin) {
        // Depth starts at the header's nesting; keyval adds the key's parts and value adds
        // brackets.
        int depth = depth_;
        std::optional<std::string> type;
        Span statement{begin, begin};
        auto k = keyval(depth, type, statement);
        if (!k || stop_) return;
        if (!model_ok_) return;
        std::optional<Clash> c;
        // The dotted parts lead from the current table to the one holding the last part, created
        // as implicit dotted tables where missing.
        Node* table = descend(current_, *k, k->parts.size() - 1, true, c);
        if (!table) {
            if (c) clash(std::move(*c), statement);
            return give_up_model();
        }
        size_t last = k->parts.size() - 1;
        // The table reached must have been made by dotted keys exactly when the key has several
        // parts, or the last part is reported as a duplicate; `a.b = 1` at the root passes because
        // walking `a` made a dotted table.
        if (table->dotted == (last == 0)) {
            clash(Clash{fmt::format("duplicate key `{}`", k->parts[last]), k->spans[last]}, statement);
            return give_up_model();
        }
        auto& slot = table->children[k->parts[last]];
        if (slot) {
            // Names the header's table, not the dotted path: under [srv], `port` twice gives
            // "duplicate key `port` in table `srv`".
            Clash d{current_path_.empty()
                        ? fmt::format("duplicate key `{}` in document root", k->parts[last])
                        : fmt::format("duplicate key `{}` in table `{}`", k->parts[last], join(current_path_, current_path_.size())),
                    k->spans[last]};
            clash(std::move(d), statement);
            return give_up_model();
        }
        slot = std::make_unique<Node>();
        slot->kind = Node::Value;
        // Only the type name is kept, quoted later in "attempted to extend non-table type"
        // messages.
        slot->type = *type;
    }

    // key = value; returns the key and the value's type name.
    std::optional<Key> keyval(int depth, std::optional<std::string>& type, Span& statement) {
        size_t begin = i_;
        auto k = key();
        if (!k) {
            give_up();
            return std::nullopt;
        }
        // Under [a.b] depth starts at 2, and the key c.d brings it to 4 before the MAX_DEPTH
        // check.
        depth += static_cast<int>(k->parts.size());
        if (depth > MAX_DEPTH) {
            too_deep(k->spans.back(), Span{begin, i_});
            return std::nullopt;
        }
        // key() already skipped the white space after the key, so '=' must come next.
        if (peek() != '=') {
            give_up();
            return std::nullopt;
        }
        ++i_;
        skip_ws();
        type = value(depth);
        // Spans key and value; parse matches a toml++ failure to the clash only inside this range.
        statement = Span{begin, i_};
        if (!type) give_up();
        return k;
    }

    // A value's type name, after checking what it nests; i_ after the value.
    std::optional<std::string> value(int depth) {
        char c = peek();
        if (c == '"') {
            if (starts("\"\"\"")) return multiline('"') ? std::optional<std::string>("string") : std::nullopt;
            return basic_string() ? std::optional<std::string>("string") : std::nullopt;
        }
        if (c == '\'') {
            if (starts("'''")) return multiline('\'') ? std::optional<std::string>("string") : std::nullopt;
            return literal_string() ? std::optional<std::string>("string") : std::nullopt;
        }
        // Each bracket or brace adds one level, and an overflow is reported at that bracket before
        // anything inside is read.
        if (c == '[' || c == '{') {
            if (depth + 1 > MAX_DEPTH) {
                too_deep(Span{i_, i_ + 1}, Span{i_, i_ + 1});
                return std::nullopt;
            }
            return c == '[' ? array(depth + 1) : inline_table(depth + 1);
        }
        return scalar();
    }

    bool multiline(char q) {
        size_t b = i_;
        i_ += 3;
        while (!at_end()) {
            // In a basic multi-line string a backslash and the next character are stepped over
            // together, so an escaped quote never closes it.
            if (q == '"' && peek() == '\\') {
                i_ += 2;
                continue;
            }
            if (peek() == q && peek(1) == q && peek(2) == q) {
                i_ += 3;
                // Up to two more quotes belong to the content.
                for (int extra = 0; extra < 2 && peek() == q; ++extra) ++i_;
                return true;
            }
            ++i_;
        }
        // An unterminated string puts the position back and fails.
        i_ = b;
        return false;
    }

    // Element types are not recorded; blank lines, comments and a trailing comma may stand between
    // elements.
    std::optional<std::string> array(int depth) {
        ++i_;
        for (;;) {
            skip_blank_lines();
            if (at_end()) return std::nullopt;
            if (peek() == ']') {
                ++i_;
                return "array";
            }
            if (!value(depth)) return std::nullopt;
            skip_blank_lines();
            if (peek() == ',') ++i_;
            else if (peek() != ']') return std::nullopt;
        }
    }

    std::optional<std::string> inline_table(int depth) {
        ++i_;
        // A fresh model per inline table: its keys are checked for clashes only among themselves
        // and never enter the document model.
        Node table;  // inline tables are checked on their own
        skip_ws();
        if (peek() == '}') {
            ++i_;
            return "inline table";
        }
        for (;;) {
            skip_ws();
            std::optional<std::string> type;
            Span statement;
            auto k = keyval(depth, type, statement);
            if (!k || stop_) return std::nullopt;
            // A clash in here records a finding but leaves modelling of the document on.
            inline_define(table, *k, *type, statement);
            skip_ws();
            if (peek() == ',') ++i_;
            else if (peek() == '}') {
                ++i_;
                return "inline table";
            } else
                return std::nullopt;
        }
    }

    void inline_define(Node& root, const Key& k, const std::string& type, Span statement) {
        Node* table = &root;
        size_t last = k.parts.size() - 1;
        for (size_t n = 0; n < last; ++n) {
            auto& slot = table->children[k.parts[n]];
            if (!slot) {
                slot = std::make_unique<Node>();
                slot->implicit = true;
                slot->dotted = true;
            }
            // Like descend for dotted keys: a value cannot be extended, and only implicit tables
            // may be entered.
            if (slot->kind != Node::Table) {
                clash(Clash{fmt::format("dotted key `{}` attempted to extend non-table type ({})", join(k.parts, n + 1),
                                        slot->type),
                            k.spans[n]},
                      statement);
                return;
            }
            if (!slot->implicit) {
                clash(Clash{fmt::format("duplicate key `{}`", k.parts[n]), k.spans[n]}, statement);
                return;
            }
            table = slot.get();
        }
        auto& slot = table->children[k.parts[last]];
        if (slot) {
            clash(Clash{fmt::format("duplicate key `{}`", k.parts[last]), k.spans[last]}, statement);
            return;
        }
        slot = std::make_unique<Node>();
        slot->kind = Node::Value;
        slot->type = type;
    }

    // Numbers, booleans, dates and times; classified by their spelling.
    std::optional<std::string> scalar() {
        size_t b = i_;
        auto token_char = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '+' || c == '.' || c == ':';
        };
        while (!at_end() && token_char(peek())) ++i_;
        std::string_view t = s_.substr(b, i_ - b);
        if (t.empty()) return std::nullopt;
        // A date is known by dashes at positions 4 and 7, as in 1979-05-27.
        bool date = t.size() >= 10 && t[4] == '-' && t[7] == '-';
        // A date and a time may be separated by one space.
        if (date && t.size() == 10 && peek() == ' ' && peek(1) >= '0' && peek(1) <= '9') {
            ++i_;
            while (!at_end() && token_char(peek())) ++i_;
        }
        // The spelling is only classified, not checked; toml::parse reports malformed numbers and
        // dates.
        if (t == "true" || t == "false") return "boolean";
        if (date || t.find(':') != std::string_view::npos) return "datetime";
        // Prefixed integers are tested before floats because hex digits may include e, as in
        // 0xbeef.
        if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) return "integer";
        // A point or exponent, or inf and nan with any sign, marks a float: 1e3, -inf.
        if (t.find_first_of(".eE") != std::string_view::npos || t.ends_with("inf") || t.ends_with("nan"))
            return "float";
        return "integer";
    }
};

// toml++ words its faults "Error while parsing <what>: <detail>"; shown here as
// "invalid <what>" and the detail on the next line.
std::string syntax_message(std::string_view description) {
    constexpr std::string_view prefix = "Error while parsing ";
    if (description.starts_with(prefix)) {
        std::string_view rest = description.substr(prefix.size());
        // "Error while parsing key: x" becomes "invalid key" with "x" on the next line; any other
        // text is kept as it is.
        size_t colon = rest.find(": ");
        if (colon != std::string_view::npos)
            return fmt::format("invalid {}\n{}", rest.substr(0, colon), rest.substr(colon + 2));
    }
    return std::string(description);
}

// Recognises toml++'s redefinition failures by their wording; only these may be replaced by the
// scan's clash.
bool is_clash(std::string_view description) {
    return description.find("cannot redefine existing") != std::string_view::npos ||
           description.find("into existing inline table") != std::string_view::npos;
}

}  // namespace

ScanResult scan(std::string_view text) { return Scanner(text).run(); }

Positions::Positions(std::string_view text) : text_(text) {
    // line_starts_[k] is the byte offset of 0-based line k: "a\nbc\n" gives {0, 2, 5}.
    line_starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') line_starts_.push_back(i + 1);
}

size_t Positions::offset(const toml::source_position& p) const {
    if (p.line == 0) return 0;
    size_t line = p.line - 1;
    if (line >= line_starts_.size()) return text_.size();
    size_t at = line_starts_[line];
    // Each column step moves one byte plus any UTF-8 continuation bytes: on the line "é=1", column
    // 2 lands on byte 2.
    for (size_t col = 1; col < p.column; ++col) {
        if (at >= text_.size()) {
            at += p.column - col;  // past the end: count the rest as bytes
            break;
        }
        ++at;
        while (at < text_.size() && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
}

std::optional<Span> Positions::span(const toml::source_region& r) const {
    // No span without a start line; an end with no line gives an empty span at the start, and end
    // never precedes begin.
    if (r.begin.line == 0) return std::nullopt;
    size_t b = offset(r.begin);
    size_t e = r.end.line == 0 ? b : offset(r.end);
    return Span{b, std::max(b, e)};
}

std::expected<Document, ReadError> parse(std::string_view text) {
    ScanResult found = scan(text);
    // A depth overflow wins over every other fault, and toml::parse is not called for such a text.
    if (found.too_deep) return std::unexpected(ReadError{found.too_deep->message, found.too_deep->span, {}});
    try {
        return Document{toml::parse(text)};
    } catch (const toml::parse_error& e) {
        std::string_view description = e.description();
        size_t at = Positions(text).offset(e.source().begin);
        // One byte at the failure, clipped to the text: a failure at the very end gives the empty
        // span [size, size].
        Span span{at, std::min(at + 1, std::max(at, text.size()))};
        // The scan's clash is used only when toml++ reports a redefinition inside that same
        // statement, so the span then points at the key part the scan blamed.
        if (is_clash(description) && found.clash && at >= found.clash->statement.begin &&
            at <= found.clash->statement.end)
            return std::unexpected(ReadError{found.clash->message, found.clash->span, {}});
        std::string message;
        if (description.find("not representable in 64 bits") != std::string_view::npos)
            message = "value is out of range";
        else if (description.find("exceeded maximum nested value depth") != std::string_view::npos)
            message = "recursion limit exceeded";
        else
            message = syntax_message(description);
        return std::unexpected(ReadError{std::move(message), span, {}});
    }
}

}  // namespace halvane::tomlreader::syntax
