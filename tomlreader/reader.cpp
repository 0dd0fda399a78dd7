/*
 * Helpers behind the value kinds of reader.h. describe and type_name word a parsed node for error
 * messages, and name_list joins the accepted names. entries puts a table's entries back in
 * document order, and StringMapKind reads a table whose values must all be strings.
 */
#include "tomlreader/reader.h"

#include <cmath>

#include "common/debug.h"

namespace halvane::tomlreader {

namespace {

// Floats as the messages quote them; a text with no point, such as "3", gets ".0" appended so the
// value still reads as a float.
std::string float_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string s = debug::f64_display(v);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

}  // namespace

bool is_datetime(const toml::node& n) { return n.is_date() || n.is_time() || n.is_date_time(); }

std::string describe(const toml::node& n) {
    switch (n.type()) {
    case toml::node_type::boolean: return fmt::format("boolean `{}`", *n.value<bool>() ? "true" : "false");
    case toml::node_type::integer: return fmt::format("integer `{}`", *n.value<int64_t>());
    case toml::node_type::floating_point: return fmt::format("floating point `{}`", float_text(*n.value<double>()));
    case toml::node_type::string: return "string " + debug::str(*n.value<std::string_view>());
    case toml::node_type::array: return "sequence";
    default: return "map";  // tables, inline tables and datetimes
    }
}

std::string_view type_name(const toml::node& n) {
    switch (n.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    // Every node type not listed above ends here, dates and times among them.
    default: return "datetime";
    }
}

std::unexpected<ReadError> invalid_type(const toml::node& n, std::string_view expected) {
    return err(fmt::format("invalid type: {}, expected {}", describe(n), expected));
}

std::string name_list(const std::vector<std::string_view>& names) {
    if (names.empty()) return "nothing";
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    // Three or more names become "one of" followed by a comma-separated list.
    std::string out = "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

std::vector<std::pair<const toml::key*, const toml::node*>> entries(const toml::table& t) {
    std::vector<std::pair<const toml::key*, const toml::node*>> out;
    out.reserve(t.size());
    for (auto&& [k, v] : t) out.emplace_back(&k, &v);
    // Sorting by each key's source line, then column, gives the order of first mention whatever
    // order the table iterates in; stable_sort keeps ties in iteration order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const auto& pa = a.first->source().begin;
        const auto& pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return out;
}

Read<StringMap> StringMapKind::read(Reader& rd, const toml::node& n) {
    const toml::table* t = n.as_table();
    if (!t) return invalid_type(n, "a map");
    StringMap out;
    for (auto [k, v] : entries(*t)) {
        auto s = Str::read(rd, *v);
        if (!s) {
            ReadError e = std::move(s.error());
            // An error without a position points at the value, or at the key when the value has
            // none; the key then heads the path, so a bad value under key env gets path {"env"}.
            if (!e.span) e.span = rd.span_of(*v) ? rd.span_of(*v) : rd.span_of(*k);
            e.path.insert(e.path.begin(), std::string(k->str()));
            return std::unexpected(std::move(e));
        }
        out.emplace(std::string(k->str()), std::move(*s));
    }
    return out;
}

}  // namespace halvane::tomlreader
