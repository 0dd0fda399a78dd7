#pragma once
// A generic reader from a parsed TOML document into plain records. Each record is
// described once (name, keys in declaration order, the kind of each key); key
// matching, positional reading, the datetime case, error texts and error positions
// all follow from that description, so every program's files report faults alike.
//
//   struct PointDesc {
//       static constexpr std::string_view name = "Point";
//       static constexpr Field<Point> fields[] = {field<&Point::x, F32>("x"), ...};
//   };
//   auto p = read_document<Point, PointDesc>(text);
#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "tomlreader/error.h"
#include "tomlreader/syntax.h"

namespace halvane::tomlreader {

template <class T>
using Read = std::expected<T, ReadError>;

inline std::unexpected<ReadError> err(std::string message, std::optional<Span> span = std::nullopt) {
    return std::unexpected(ReadError{std::move(message), span, {}});
}

struct Reader {
    const syntax::Positions& pos;
    // Nesting of self-recursive kinds, which bound it to keep the stack safe.
    int depth = 0;

    std::optional<Span> span_of(const toml::node& n) const { return pos.span(n.source()); }
    std::optional<Span> span_of(const toml::key& k) const { return pos.span(k.source()); }
};

// An error without a position gets the node's.
template <class T>
Read<T> at(const Reader& rd, const toml::node& n, Read<T> r) {
    if (!r && !r.error().span) r.error().span = rd.span_of(n);
    return r;
}

bool is_datetime(const toml::node& n);
// The value found, as the invalid-type and invalid-value errors describe it:
// "integer `3`", "string \"x\"", "floating point `1.5`", "sequence", "map".
std::string describe(const toml::node& n);
// "string", "integer", "float", "boolean", "array", "table", "datetime".
std::string_view type_name(const toml::node& n);
std::unexpected<ReadError> invalid_type(const toml::node& n, std::string_view expected);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "nothing" for none.
std::string name_list(const std::vector<std::string_view>& names);
// Table entries in the order of first mention in the document.
std::vector<std::pair<const toml::key*, const toml::node*>> entries(const toml::table& t);

// ---------------------------------------------------------------- value kinds
// Each kind has `using type` and `static Read<type> read(Reader&, const toml::node&)`.

struct Bool {
    using type = bool;
    static Read<bool> read(Reader&, const toml::node& n) {
        if (auto v = n.value_exact<bool>()) return *v;
        return invalid_type(n, "a boolean");
    }
};

// An integer of type T; Name is the type as the messages call it ("u16").
template <class T, const char* Name>
struct Int {
    using type = T;
    static Read<T> read(Reader&, const toml::node& n) {
        auto v = n.value_exact<int64_t>();
        if (!v) return invalid_type(n, Name);
        bool fits;
        if constexpr (std::is_same_v<T, uint64_t>) fits = *v >= 0;
        else fits = *v >= std::numeric_limits<T>::min() && *v <= std::numeric_limits<T>::max();
        if (!fits) return err(fmt::format("invalid value: integer `{}`, expected {}", *v, Name));
        return static_cast<T>(*v);
    }
};
inline constexpr char U8_NAME[] = "u8";
inline constexpr char U16_NAME[] = "u16";
inline constexpr char I16_NAME[] = "i16";
inline constexpr char U64_NAME[] = "u64";
inline constexpr char USIZE_NAME[] = "usize";
using U8 = Int<uint8_t, U8_NAME>;
using U16 = Int<uint16_t, U16_NAME>;
using I16 = Int<int16_t, I16_NAME>;
using U64 = Int<uint64_t, U64_NAME>;
using Usize = Int<uint64_t, USIZE_NAME>;

// A float or an integer, as a 32-bit float.
struct F32 {
    using type = float;
    static Read<float> read(Reader&, const toml::node& n) {
        if (auto v = n.value_exact<int64_t>()) return static_cast<float>(*v);
        if (auto v = n.value_exact<double>()) return static_cast<float>(*v);
        return invalid_type(n, "f32");
    }
};

struct Str {
    using type = std::string;
    static Read<std::string> read(Reader&, const toml::node& n) {
        if (auto v = n.value_exact<std::string>()) return *v;
        return invalid_type(n, "a string");
    }
};

// An enum value written as its word, or as a one-entry table {word = {}}.
// Words::words is an array of (word, value) pairs in the order the messages list them.
template <class E, class Words>
struct Enum {
    using type = E;

    static Read<E> word(std::string_view text) {
        for (const auto& [w, v] : Words::words)
            if (w == text) return v;
        std::vector<std::string_view> names;
        for (const auto& [w, v] : Words::words) names.push_back(w);
        return err(fmt::format("unknown variant `{}`, expected {}", text, name_list(names)));
    }

    static Read<E> read(Reader& rd, const toml::node& n) {
        if (auto s = n.value_exact<std::string>()) return word(*s);
        const toml::table* t = n.as_table();
        if (!t) return err("wanted string or table");
        if (t->empty()) return err("wanted exactly 1 element, found 0 elements");
        if (t->size() > 1) return err("wanted exactly 1 element, more than 1 element");
        auto first = t->begin();  // the entry refers into the iterator
        const toml::key& key = first->first;
        const toml::node& value = first->second;
        auto v = word(key.str());
        if (!v) {
            v.error().span = rd.span_of(key);
            return v;
        }
        if (auto vt = value.as_table()) {
            if (!vt->empty()) return at(rd, value, Read<E>(err("expected empty table")));
        } else if (auto va = value.as_array()) {
            if (!va->empty()) return at(rd, value, Read<E>(err("expected empty array")));
        } else {
            return at(rd, value, Read<E>(err(fmt::format("expected table, found {}", type_name(value)))));
        }
        return v;
    }
};

// ---------------------------------------------------------------- lists and maps

template <class Elem>
struct ListOf {
    using type = std::vector<typename Elem::type>;
    static Read<type> read(Reader& rd, const toml::node& n) {
        const toml::array* a = n.as_array();
        if (!a) return invalid_type(n, "a sequence");
        type out;
        out.reserve(a->size());
        for (const auto& e : *a) {
            auto v = at(rd, e, Elem::read(rd, e));
            if (!v) return std::unexpected(std::move(v.error()));
            out.push_back(std::move(*v));
        }
        return out;
    }
};

using StringMap = std::map<std::string, std::string>;

// Map of strings: any key text, values strings, delivered in byte order of the keys.
struct StringMapKind {
    using type = StringMap;
    static Read<StringMap> read(Reader& rd, const toml::node& n);
};

// ---------------------------------------------------------------- records

template <class R>
struct Field {
    std::string_view key;
    std::optional<ReadError> (*read)(Reader&, const toml::node&, R&);
};

template <class M>
struct member_of;
template <class C, class T>
struct member_of<T C::*> {
    using record = C;
    using value = T;
};

// A field of record R stored through a member pointer and read as Kind.
template <auto Member, class Kind>
constexpr Field<typename member_of<decltype(Member)>::record> field(std::string_view key) {
    using R = typename member_of<decltype(Member)>::record;
    return {key, [](Reader& rd, const toml::node& n, R& r) -> std::optional<ReadError> {
                auto v = at(rd, n, Kind::read(rd, n));
                if (!v) return std::move(v.error());
                r.*Member = std::move(*v);
                return std::nullopt;
            }};
}

// Record R as described by D (D::name, D::fields). Keys the document leaves out
// keep R's default member values.
template <class R, class D>
struct Record {
    using type = R;

    static std::vector<std::string_view> keys() {
        std::vector<std::string_view> out;
        for (const auto& f : D::fields) out.push_back(f.key);
        return out;
    }

    static Read<R> read(Reader& rd, const toml::node& n) {
        if (const toml::table* t = n.as_table()) return visit_map(rd, *t);
        if (const toml::array* a = n.as_array()) return visit_seq(rd, *a);
        if (is_datetime(n))
            return err(fmt::format("unknown field `$__toml_private_datetime`, expected {}", name_list(keys())));
        return invalid_type(n, fmt::format("struct {}", D::name));
    }

    static Read<R> visit_map(Reader& rd, const toml::table& t) {
        R out{};
        std::array<bool, std::size(D::fields)> seen{};
        for (const auto& entry : entries(t)) {
            const toml::key* k = entry.first;
            const toml::node* v = entry.second;
            const auto& fields = D::fields;
            auto it = std::find_if(std::begin(fields), std::end(fields),
                                   [&](const auto& f) { return f.key == k->str(); });
            if (it == std::end(fields)) {
                ReadError e{fmt::format("unknown field `{}`, expected {}", k->str(), name_list(keys())),
                            rd.span_of(*k), {}};
                return std::unexpected(std::move(e));
            }
            size_t i = static_cast<size_t>(it - std::begin(fields));
            if (seen[i]) return err(fmt::format("duplicate field `{}`", it->key), rd.span_of(*k));
            seen[i] = true;
            if (auto e = it->read(rd, *v, out)) {
                if (!e->span) e->span = rd.span_of(*v) ? rd.span_of(*v) : rd.span_of(*k);
                e->path.insert(e->path.begin(), std::string(k->str()));
                return std::unexpected(std::move(*e));
            }
        }
        return out;
    }

    // Elements fill the keys in declaration order; surplus elements are not read.
    static Read<R> visit_seq(Reader& rd, const toml::array& a) {
        R out{};
        const auto& fields = D::fields;
        for (size_t i = 0; i < a.size() && i < std::size(fields); ++i) {
            if (auto e = fields[i].read(rd, a[i], out)) return std::unexpected(std::move(*e));
        }
        return out;
    }
};

// Parses a whole document and reads its root table as record R.
template <class R, class D>
Read<R> read_document(std::string_view text) {
    auto parsed = syntax::parse(text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    syntax::Positions pos(text);
    Reader rd{pos};
    return Record<R, D>::visit_map(rd, parsed->root);
}

}  // namespace halvane::tomlreader
