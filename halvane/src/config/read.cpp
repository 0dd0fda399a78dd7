// One generic reader turns a parsed TOML document into the schema records. Each
// record is described once (name, keys in declaration order, the kind of each
// key); key matching, positional reading, the datetime case, error texts and
// error positions all follow from that description.
#include "config/read.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include <toml++/toml.h>

#include "common/debug.h"
#include "common/utf8.h"
#include "config/toml_syntax.h"

namespace halvane::config {

namespace {

// Deepest `submenu` nesting read; the reader recurses once per level.
constexpr int MAX_MENU_DEPTH = 64;

template <class T>
using Read = std::expected<T, ReadError>;

std::unexpected<ReadError> err(std::string message, std::optional<Span> span = std::nullopt) {
    return std::unexpected(ReadError{std::move(message), span, {}});
}

// ---------------------------------------------------------------- positions

class Positions {
public:
    explicit Positions(std::string_view text) : text_(text) {
        line_starts_.push_back(0);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') line_starts_.push_back(i + 1);
    }

    // Byte offset of a 1-based line and a 1-based column counted in characters.
    size_t offset(const toml::source_position& p) const {
        if (p.line == 0) return 0;
        size_t line = p.line - 1;
        if (line >= line_starts_.size()) return text_.size();
        size_t at = line_starts_[line];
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

    std::optional<Span> span(const toml::source_region& r) const {
        if (r.begin.line == 0) return std::nullopt;
        size_t b = offset(r.begin);
        size_t e = r.end.line == 0 ? b : offset(r.end);
        return Span{b, std::max(b, e)};
    }

    std::string_view text() const { return text_; }

private:
    std::string_view text_;
    std::vector<size_t> line_starts_;
};

struct Reader {
    const Positions& pos;
    int menu_depth = 0;

    std::optional<Span> span_of(const toml::node& n) const { return pos.span(n.source()); }
    std::optional<Span> span_of(const toml::key& k) const { return pos.span(k.source()); }
};

// An error without a position gets the node's.
template <class T>
Read<T> at(const Reader& rd, const toml::node& n, Read<T> r) {
    if (!r && !r.error().span) r.error().span = rd.span_of(n);
    return r;
}

// ---------------------------------------------------------------- descriptions

bool is_datetime(const toml::node& n) { return n.is_date() || n.is_time() || n.is_date_time(); }

std::string float_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    std::string s = debug::f64_display(v);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// The value found, as the invalid-type and invalid-value errors describe it.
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

// The type name of the enum rule's "expected table, found {}".
std::string_view type_name(const toml::node& n) {
    switch (n.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    default: return "datetime";
    }
}

std::unexpected<ReadError> invalid_type(const toml::node& n, std::string_view expected) {
    return err(fmt::format("invalid type: {}, expected {}", describe(n), expected));
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
template <class Names>
std::string name_list(const Names& names) {
    std::string out;
    size_t count = std::size(names);
    if (count == 0) return "nothing";
    if (count == 1) return fmt::format("`{}`", *std::begin(names));
    if (count == 2) return fmt::format("`{}` or `{}`", *std::begin(names), *std::next(std::begin(names)));
    out = "one of ";
    bool first = true;
    for (const auto& n : names) {
        if (!first) out += ", ";
        first = false;
        out += fmt::format("`{}`", n);
    }
    return out;
}

// Table entries in the order of first mention in the document.
std::vector<std::pair<const toml::key*, const toml::node*>> entries(const toml::table& t) {
    std::vector<std::pair<const toml::key*, const toml::node*>> out;
    out.reserve(t.size());
    for (auto&& [k, v] : t) out.emplace_back(&k, &v);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const auto& pa = a.first->source().begin;
        const auto& pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return out;
}

// ---------------------------------------------------------------- value kinds
// Each kind has `using type` and `static Read<type> read(Reader&, const toml::node&)`.

struct Bool {
    using type = bool;
    static Read<bool> read(Reader&, const toml::node& n) {
        if (auto v = n.value_exact<bool>()) return *v;
        return invalid_type(n, "a boolean");
    }
};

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
constexpr char U8_NAME[] = "u8";
constexpr char U16_NAME[] = "u16";
constexpr char I16_NAME[] = "i16";
constexpr char USIZE_NAME[] = "usize";
using U8 = Int<uint8_t, U8_NAME>;
using U16 = Int<uint16_t, U16_NAME>;
using I16 = Int<int16_t, I16_NAME>;
using Usize = Int<uint64_t, USIZE_NAME>;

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

struct Color {
    using type = uint32_t;
    static Read<uint32_t> read(Reader& rd, const toml::node& n) {
        auto s = Str::read(rd, n);
        if (!s) return std::unexpected(s.error());
        auto c = parse_color(*s);
        if (!c) return err(c.error().message);
        return *c;
    }
};

struct ModKey {
    using type = uint16_t;
    static Read<uint16_t> read(Reader& rd, const toml::node& n) {
        auto s = Str::read(rd, n);
        if (!s) return std::unexpected(s.error());
        auto m = parse_mod_key(*s);
        if (!m) return err(m.error().message);
        return *m;
    }
};

struct FontList {
    using type = OneOrMany;
    static Read<OneOrMany> read(Reader&, const toml::node& n) {
        if (auto s = n.value_exact<std::string>()) return OneOrMany{*s};
        if (auto a = n.as_array()) {
            OneOrMany out;
            bool all = true;
            for (const auto& e : *a) {
                auto s = e.value_exact<std::string>();
                if (!s) {
                    all = false;
                    break;
                }
                out.push_back(*s);
            }
            if (all) return out;
        }
        return err("data did not match any variant of untagged enum OneOrMany");
    }
};

// ---------------------------------------------------------------- enums

template <class E>
struct EnumWords;

template <>
struct EnumWords<FocusModel> {
    static constexpr std::array<std::pair<std::string_view, FocusModel>, 3> words{{
        {"click", FocusModel::Click}, {"sloppy", FocusModel::Sloppy}, {"follows-mouse", FocusModel::FollowsMouse}}};
};
template <>
struct EnumWords<Placement> {
    static constexpr std::array<std::pair<std::string_view, Placement>, 3> words{
        {{"center", Placement::Center}, {"cascade", Placement::Cascade}, {"none", Placement::None}}};
};
template <>
struct EnumWords<TabClick> {
    static constexpr std::array<std::pair<std::string_view, TabClick>, 2> words{
        {{"focus-and-tab", TabClick::FocusAndTab}, {"keep-tab", TabClick::KeepTab}}};
};
template <>
struct EnumWords<AutoGroup> {
    static constexpr std::array<std::pair<std::string_view, AutoGroup>, 3> words{
        {{"off", AutoGroup::Off}, {"same-class", AutoGroup::SameClass}, {"all", AutoGroup::All}}};
};
template <>
struct EnumWords<FullscreenMode> {
    static constexpr std::array<std::pair<std::string_view, FullscreenMode>, 3> words{
        {{"cover", FullscreenMode::Cover}, {"movie", FullscreenMode::Cover}, {"fill", FullscreenMode::Fill}}};
};
template <>
struct EnumWords<TabUnfocused> {
    static constexpr std::array<std::pair<std::string_view, TabUnfocused>, 2> words{
        {{"equal", TabUnfocused::Equal}, {"active-half", TabUnfocused::ActiveHalf}}};
};

template <class E>
Read<E> enum_word(std::string_view text) {
    for (const auto& [w, v] : EnumWords<E>::words)
        if (w == text) return v;
    std::vector<std::string_view> names;
    for (const auto& [w, v] : EnumWords<E>::words) names.push_back(w);
    return err(fmt::format("unknown variant `{}`, expected {}", text, name_list(names)));
}

template <class E>
struct Enum {
    using type = E;
    static Read<E> read(Reader& rd, const toml::node& n) {
        if (auto s = n.value_exact<std::string>()) return enum_word<E>(*s);
        const toml::table* t = n.as_table();
        if (!t) return err("wanted string or table");
        if (t->empty()) return err("wanted exactly 1 element, found 0 elements");
        if (t->size() > 1) return err("wanted exactly 1 element, more than 1 element");
        auto first = t->begin();  // the entry refers into the iterator
        const toml::key& key = first->first;
        const toml::node& value = first->second;
        auto v = enum_word<E>(key.str());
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

// Map of strings: any key text, values strings, delivered in byte order of the keys.
struct StringMapKind {
    using type = StringMap;
    static Read<StringMap> read(Reader& rd, const toml::node& n) {
        const toml::table* t = n.as_table();
        if (!t) return invalid_type(n, "a map");
        StringMap out;
        for (auto [k, v] : entries(*t)) {
            auto s = Str::read(rd, *v);
            if (!s) {
                ReadError e = std::move(s.error());
                if (!e.span) e.span = rd.span_of(*v) ? rd.span_of(*v) : rd.span_of(*k);
                e.path.insert(e.path.begin(), std::string(k->str()));
                return std::unexpected(std::move(e));
            }
            out.emplace(std::string(k->str()), std::move(*s));
        }
        return out;
    }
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

template <class R>
struct Desc;  // name and fields of each record, below

template <class R>
struct Record {
    using type = R;

    static std::vector<std::string_view> keys() {
        std::vector<std::string_view> out;
        for (const auto& f : Desc<R>::fields) out.push_back(f.key);
        return out;
    }

    static Read<R> read(Reader& rd, const toml::node& n) {
        if (const toml::table* t = n.as_table()) return visit_map(rd, *t);
        if (const toml::array* a = n.as_array()) return visit_seq(rd, *a);
        if (is_datetime(n))
            return err(fmt::format("unknown field `$__toml_private_datetime`, expected {}", name_list(keys())));
        return invalid_type(n, fmt::format("struct {}", Desc<R>::name));
    }

    static Read<R> visit_map(Reader& rd, const toml::table& t) {
        R out{};
        std::array<bool, std::size(Desc<R>::fields)> seen{};
        for (const auto& entry : entries(t)) {
            const toml::key* k = entry.first;
            const toml::node* v = entry.second;
            const auto& fields = Desc<R>::fields;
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
        const auto& fields = Desc<R>::fields;
        for (size_t i = 0; i < a.size() && i < std::size(fields); ++i) {
            if (auto e = fields[i].read(rd, a[i], out)) return std::unexpected(std::move(*e));
        }
        return out;
    }
};

// Button word (unchecked) and its images, in the order of first mention.
struct ButtonMapKind {
    using type = std::vector<std::pair<std::string, PartialButtonImages>>;
    static Read<type> read(Reader& rd, const toml::node& n) {
        const toml::table* t = n.as_table();
        if (!t) return invalid_type(n, "a map");
        type out;
        for (auto [k, v] : entries(*t)) {
            auto r = at(rd, *v, Record<PartialButtonImages>::read(rd, *v));
            if (!r) {
                ReadError e = std::move(r.error());
                if (!e.span) e.span = rd.span_of(*k);
                e.path.insert(e.path.begin(), std::string(k->str()));
                return std::unexpected(std::move(e));
            }
            out.emplace_back(std::string(k->str()), std::move(*r));
        }
        return out;
    }
};

// `menu` and every `submenu`: a list of menu items whose nesting is bounded, so a
// hostile file cannot run the reader out of stack.
struct MenuList {
    using type = std::vector<PartialMenuItem>;
    static Read<type> read(Reader& rd, const toml::node& n) {
        if (rd.menu_depth >= MAX_MENU_DEPTH)
            return err(fmt::format("menu nesting is deeper than {} levels", MAX_MENU_DEPTH));
        ++rd.menu_depth;
        auto r = ListOf<Record<PartialMenuItem>>::read(rd, n);
        --rd.menu_depth;
        return r;
    }
};

template <>
struct Desc<PartialGaps> {
    static constexpr std::string_view name = "PartialGaps";
    static constexpr Field<PartialGaps> fields[] = {
        field<&PartialGaps::screen, U16>("screen"),
        field<&PartialGaps::window, U16>("window"),
    };
};

template <>
struct Desc<PartialSnap> {
    static constexpr std::string_view name = "PartialSnap";
    static constexpr Field<PartialSnap> fields[] = {
        field<&PartialSnap::edges, Bool>("edges"),
        field<&PartialSnap::windows, Bool>("windows"),
        field<&PartialSnap::gap, U16>("gap"),
        field<&PartialSnap::distance, U16>("distance"),
    };
};

template <>
struct Desc<PartialGrips> {
    static constexpr std::string_view name = "PartialGrips";
    static constexpr Field<PartialGrips> fields[] = {
        field<&PartialGrips::edges, Str>("edges"),
        field<&PartialGrips::width, U16>("width"),
        field<&PartialGrips::corner, U16>("corner"),
    };
};

template <>
struct Desc<PartialCorners> {
    static constexpr std::string_view name = "PartialCorners";
    static constexpr Field<PartialCorners> fields[] = {
        field<&PartialCorners::radius, U16>("radius"),
        field<&PartialCorners::top, Bool>("top"),
        field<&PartialCorners::bottom, Bool>("bottom"),
    };
};

template <>
struct Desc<PartialMonitorSet> {
    static constexpr std::string_view name = "PartialMonitorSet";
    static constexpr Field<PartialMonitorSet> fields[] = {
        field<&PartialMonitorSet::output, Str>("output"),
        field<&PartialMonitorSet::count, Usize>("count"),
        field<&PartialMonitorSet::names, ListOf<Str>>("names"),
        field<&PartialMonitorSet::hidden, ListOf<Usize>>("hidden"),
        field<&PartialMonitorSet::backgrounds, ListOf<Str>>("backgrounds"),
    };
};

template <>
struct Desc<PartialWorkspaces> {
    static constexpr std::string_view name = "PartialWorkspaces";
    static constexpr Field<PartialWorkspaces> fields[] = {
        field<&PartialWorkspaces::count, Usize>("count"),
        field<&PartialWorkspaces::names, ListOf<Str>>("names"),
        field<&PartialWorkspaces::hidden, ListOf<Usize>>("hidden"),
        field<&PartialWorkspaces::backgrounds, ListOf<Str>>("backgrounds"),
        field<&PartialWorkspaces::monitor, ListOf<Record<PartialMonitorSet>>>("monitor"),
    };
};

template <>
struct Desc<PartialButtonImages> {
    static constexpr std::string_view name = "PartialButtonImages";
    static constexpr Field<PartialButtonImages> fields[] = {
        field<&PartialButtonImages::image, Str>("image"),
        field<&PartialButtonImages::focus, Str>("focus"),
        field<&PartialButtonImages::pressed, Str>("pressed"),
    };
};

template <>
struct Desc<PartialTitlebar> {
    static constexpr std::string_view name = "PartialTitlebar";
    static constexpr Field<PartialTitlebar> fields[] = {
        field<&PartialTitlebar::height, U16>("height"),
        field<&PartialTitlebar::bg, Color>("bg"),
        field<&PartialTitlebar::bg_focused, Color>("bg-focused"),
        field<&PartialTitlebar::bg_to, Color>("bg-to"),
        field<&PartialTitlebar::bg_focused_to, Color>("bg-focused-to"),
        field<&PartialTitlebar::fg, Color>("fg"),
        field<&PartialTitlebar::fg_unfocused, Color>("fg-unfocused"),
        field<&PartialTitlebar::font, FontList>("font"),
        field<&PartialTitlebar::font_size, F32>("font-size"),
        field<&PartialTitlebar::left, ListOf<Str>>("left"),
        field<&PartialTitlebar::right, ListOf<Str>>("right"),
        field<&PartialTitlebar::tab_min_width, U16>("tab-min-width"),
        field<&PartialTitlebar::tab_unfocused, Enum<TabUnfocused>>("tab-unfocused"),
        field<&PartialTitlebar::tab_dim, F32>("tab-dim"),
        field<&PartialTitlebar::tab_dim_focused, F32>("tab-dim-focused"),
        field<&PartialTitlebar::buttons, ButtonMapKind>("buttons"),
    };
};

template <>
struct Desc<PartialMenuStyle> {
    static constexpr std::string_view name = "PartialMenuStyle";
    static constexpr Field<PartialMenuStyle> fields[] = {
        field<&PartialMenuStyle::font_size, F32>("font-size"),
        field<&PartialMenuStyle::font, FontList>("font"),
    };
};

template <>
struct Desc<PartialMouse> {
    static constexpr std::string_view name = "PartialMouse";
    static constexpr Field<PartialMouse> fields[] = {
        field<&PartialMouse::context, Str>("context"),
        field<&PartialMouse::button, U8>("button"),
        field<&PartialMouse::mods, Str>("mods"),
        field<&PartialMouse::action, Str>("action"),
    };
};

template <>
struct Desc<PartialWindowRule> {
    static constexpr std::string_view name = "PartialWindowRule";
    static constexpr Field<PartialWindowRule> fields[] = {
        field<&PartialWindowRule::class_, Str>("class"),
        field<&PartialWindowRule::name, Str>("name"),
        field<&PartialWindowRule::title, Str>("title"),
        field<&PartialWindowRule::desktop, Usize>("desktop"),
        field<&PartialWindowRule::sticky, Bool>("sticky"),
        field<&PartialWindowRule::maximized, Bool>("maximized"),
        field<&PartialWindowRule::shaded, Bool>("shaded"),
        field<&PartialWindowRule::above, Bool>("above"),
        field<&PartialWindowRule::skip_grouping, Bool>("skip-grouping"),
        field<&PartialWindowRule::decor, Str>("decor"),
        field<&PartialWindowRule::fullscreen, Str>("fullscreen"),
        field<&PartialWindowRule::x, I16>("x"),
        field<&PartialWindowRule::y, I16>("y"),
        field<&PartialWindowRule::width, U16>("width"),
        field<&PartialWindowRule::height, U16>("height"),
    };
};

template <>
struct Desc<PartialSlit> {
    static constexpr std::string_view name = "PartialSlit";
    static constexpr Field<PartialSlit> fields[] = {
        field<&PartialSlit::edge, Str>("edge"),
        field<&PartialSlit::size, U16>("size"),
    };
};

template <>
struct Desc<PartialSlitRule> {
    static constexpr std::string_view name = "PartialSlitRule";
    static constexpr Field<PartialSlitRule> fields[] = {
        field<&PartialSlitRule::class_, Str>("class"),
        field<&PartialSlitRule::slit, Usize>("slit"),
        field<&PartialSlitRule::slits, ListOf<Usize>>("slits"),
    };
};

template <>
struct Desc<PartialMenuItem> {
    static constexpr std::string_view name = "PartialMenuItem";
    static constexpr Field<PartialMenuItem> fields[] = {
        field<&PartialMenuItem::label, Str>("label"),
        field<&PartialMenuItem::command, Str>("command"),
        field<&PartialMenuItem::icon, Str>("icon"),
        field<&PartialMenuItem::submenu, MenuList>("submenu"),
    };
};

template <>
struct Desc<PartialConfig> {
    static constexpr std::string_view name = "PartialConfig";
    static constexpr Field<PartialConfig> fields[] = {
        field<&PartialConfig::border_width, U16>("border-width"),
        field<&PartialConfig::border_color, Color>("border-color"),
        field<&PartialConfig::border_color_focused, Color>("border-color-focused"),
        field<&PartialConfig::desktop_color, Color>("desktop-color"),
        field<&PartialConfig::mod_key, ModKey>("mod-key"),
        field<&PartialConfig::focus, Enum<FocusModel>>("focus"),
        field<&PartialConfig::placement, Enum<Placement>>("placement"),
        field<&PartialConfig::workspaces, Record<PartialWorkspaces>>("workspaces"),
        field<&PartialConfig::pager, Bool>("pager"),
        field<&PartialConfig::menu, MenuList>("menu"),
        field<&PartialConfig::tab_click, Enum<TabClick>>("tab-click"),
        field<&PartialConfig::auto_group_same_class, Bool>("auto-group-same-class"),
        field<&PartialConfig::auto_group, Enum<AutoGroup>>("auto-group"),
        field<&PartialConfig::confirm_quit, Bool>("confirm-quit"),
        field<&PartialConfig::fullscreen, Enum<FullscreenMode>>("fullscreen"),
        field<&PartialConfig::cycle_minimized, Bool>("cycle-minimized"),
        field<&PartialConfig::slit, ListOf<Record<PartialSlit>>>("slit"),
        field<&PartialConfig::slit_rule, ListOf<Record<PartialSlitRule>>>("slit-rule"),
        field<&PartialConfig::snap, Record<PartialSnap>>("snap"),
        field<&PartialConfig::gaps, Record<PartialGaps>>("gaps"),
        field<&PartialConfig::grips, Record<PartialGrips>>("grips"),
        field<&PartialConfig::corners, Record<PartialCorners>>("corners"),
        field<&PartialConfig::window_rule, ListOf<Record<PartialWindowRule>>>("window-rule"),
        field<&PartialConfig::mouse, ListOf<Record<PartialMouse>>>("mouse"),
        field<&PartialConfig::titlebar, Record<PartialTitlebar>>("titlebar"),
        field<&PartialConfig::menu_style, Record<PartialMenuStyle>>("menu-style"),
        field<&PartialConfig::keys, StringMapKind>("keys"),
        field<&PartialConfig::chords, StringMapKind>("chords"),
        field<&PartialConfig::chord_leader, Str>("chord-leader"),
        field<&PartialConfig::argument_key, Str>("argument-key"),
        field<&PartialConfig::chord_leader_u, Str>("chord-leader-u"),
        field<&PartialConfig::chords_u, StringMapKind>("chords-u"),
        field<&PartialConfig::theme, Str>("theme"),
    };
};

static_assert(std::size(Desc<PartialConfig>::fields) == 33);
static_assert(std::size(Desc<PartialTitlebar>::fields) == 16);
static_assert(std::size(Desc<PartialWindowRule>::fields) == 15);

}  // namespace

// ---------------------------------------------------------------- entry points

std::expected<PartialConfig, ReadError> read_document_detailed(std::string_view text) {
    auto parsed = toml_syntax::parse(text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    Positions pos(text);
    Reader rd{pos};
    return Record<PartialConfig>::visit_map(rd, parsed->root);
}

Result<PartialConfig> read_document(std::string_view text) {
    auto r = read_document_detailed(text);
    if (!r) return fail(Error{display(r.error(), text)});
    return std::move(*r);
}

Result<uint32_t> parse_color(std::string_view text) {
    std::string_view s = utf8::trim(text);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    while (s.starts_with("0x")) s.remove_prefix(2);
    auto bad = [&](std::string_view reason) { return fail("bad color '{}': {}", text, reason); };
    if (s.empty()) return bad("cannot parse integer from empty string");
    if (s.size() == 1 && (s[0] == '+' || s[0] == '-')) return bad("invalid digit found in string");
    if (s[0] == '+') s.remove_prefix(1);
    uint64_t v = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return bad("invalid digit found in string");
        v = v * 16 + d;
        if (v > 0xFFFFFFFFu) return bad("number too large to fit in target type");
    }
    return static_cast<uint32_t>(v);
}

Result<uint16_t> parse_mod_key(std::string_view text) {
    std::string w = utf8::ascii_lower(text);
    if (w == "super" || w == "win" || w == "windows" || w == "mod4") return uint16_t{0x40};
    if (w == "alt" || w == "mod1") return uint16_t{0x08};
    if (w == "control" || w == "ctrl") return uint16_t{0x04};
    if (w == "shift") return uint16_t{0x01};
    return fail("unknown mod-key '{}'", w);
}

}  // namespace halvane::config
