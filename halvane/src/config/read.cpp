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
#include "tomlreader/reader.h"

namespace halvane::config {

namespace {

using namespace tomlreader;

// Deepest `submenu` nesting read; the reader recurses once per level.
constexpr int MAX_MENU_DEPTH = 64;

// Each record's description, specialised below.
template <class R>
struct Desc;
// Binds each record type to its description in this file.
template <class R>
using Record = tomlreader::Record<R, Desc<R>>;

struct Color {
    using type = uint32_t;
    // Reads a string and converts it with parse_color, passing on that function's message as the
    // read error.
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
    // Reads a string and turns the modifier word into its mask through parse_mod_key.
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
    // Accepts one string or an array whose entries are all strings; a mixed array or any other
    // type fails with the same message.
    static Read<OneOrMany> read(Reader&, const toml::node& n) {
        // value_exact takes only a TOML string, with no conversion from other types.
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
    // Each EnumWords specialisation lists the accepted words of one enum; tomlreader::Enum does
    // the lookup over them.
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
    // "movie" is a second word for Cover.
    static constexpr std::array<std::pair<std::string_view, FullscreenMode>, 3> words{
        {{"cover", FullscreenMode::Cover}, {"movie", FullscreenMode::Cover}, {"fill", FullscreenMode::Fill}}};
};
template <>
struct EnumWords<TabUnfocused> {
    static constexpr std::array<std::pair<std::string_view, TabUnfocused>, 2> words{
        {{"equal", TabUnfocused::Equal}, {"active-half", TabUnfocused::ActiveHalf}}};
};

template <class E>
using Enum = tomlreader::Enum<E, EnumWords<E>>;

// ---------------------------------------------------------------- kinds of this schema

// Button word (unchecked) and its images, in the order of first mention.
struct ButtonMapKind {
    using type = std::vector<std::pair<std::string, PartialButtonImages>>;
    // Entries keep the table's iteration order; a failing entry's error takes the key's span when
    // it has none and gets the key put at the front of its path.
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
    // rd.depth counts the nesting and is checked before the increment, so lists at depths 0..63
    // are read and the next level down fails.
    static Read<type> read(Reader& rd, const toml::node& n) {
        if (rd.depth >= MAX_MENU_DEPTH)
            return err(fmt::format("menu nesting is deeper than {} levels", MAX_MENU_DEPTH));
        ++rd.depth;
        auto r = ListOf<Record<PartialMenuItem>>::read(rd, n);
        // The depth is restored on failure too, because r is returned only after the decrement.
        --rd.depth;
        return r;
    }
};

template <>
struct Desc<PartialGaps> {
    // Each Desc gives the record's name and its keys in declaration order, each key bound to a
    // member and the kind that reads it.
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
    // edges is a free word here; Config::apply turns it into the top and bottom flags.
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
    // count may be left out; merge_monitor_blocks then takes 4.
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
    // hidden is the 1-based list that merge_workspaces turns into indices.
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
    // font takes one name or a list, and buttons is a map kept in the table's order.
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
    // button is read as an 8-bit number; merge_mouse then limits it to 1..=5.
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
    // When slits is non-empty it wins over slit; see to_slit_rules.
    static constexpr Field<PartialSlitRule> fields[] = {
        field<&PartialSlitRule::class_, Str>("class"),
        field<&PartialSlitRule::slit, Usize>("slit"),
        field<&PartialSlitRule::slits, ListOf<Usize>>("slits"),
    };
};

template <>
struct Desc<PartialMenuItem> {
    static constexpr std::string_view name = "PartialMenuItem";
    // submenu is read through MenuList, so its depth is bounded like that of menu itself.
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
    // The strings are the TOML keys; auto-group-same-class and auto-group are both read, and
    // Config::apply orders them.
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

// Each check fails to compile if its description's field count differs from this number.
static_assert(std::size(Desc<PartialConfig>::fields) == 33);
static_assert(std::size(Desc<PartialTitlebar>::fields) == 16);
static_assert(std::size(Desc<PartialWindowRule>::fields) == 15);

}  // namespace

// ---------------------------------------------------------------- entry points

std::expected<PartialConfig, ReadError> read_document_detailed(std::string_view text) {
    // Reads the whole document against PartialConfig's description, returning the first error with
    // its position and path.
    return tomlreader::read_document<PartialConfig, Desc<PartialConfig>>(text);
}

Result<PartialConfig> read_document(std::string_view text) {
    auto r = read_document_detailed(text);
    // The detailed error is flattened into one message by display, which is also given the text.
    if (!r) return fail(Error{display(r.error(), text)});
    return std::move(*r);
}

// Accepts hex after trimming, with any number of leading '#' and "0x" prefixes and one optional
// '+'. The value is checked after each digit, so a long input fails as soon as it passes 32 bits.
// Example: "#ff8800" gives 0xff8800, and "0x1FFFFFFFF" fails as too large.
Result<uint32_t> parse_color(std::string_view text) {
    std::string_view s = utf8::trim(text);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    while (s.starts_with("0x")) s.remove_prefix(2);
    auto bad = [&](std::string_view reason) { return fail("bad color '{}': {}", text, reason); };
    if (s.empty()) return bad("cannot parse integer from empty string");
    // A lone sign gets the invalid-digit message; a '-' before digits also fails later as an
    // invalid digit.
    if (s.size() == 1 && (s[0] == '+' || s[0] == '-')) return bad("invalid digit found in string");
    // Only one '+' is removed, so "++1" fails on the second.
    if (s[0] == '+') s.remove_prefix(1);
    uint64_t v = 0;
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return bad("invalid digit found in string");
        // v is 64-bit and at most 0xFFFFFFFF before this step, so v * 16 + d cannot overflow
        // before the check.
        v = v * 16 + d;
        if (v > 0xFFFFFFFFu) return bad("number too large to fit in target type");
    }
    return static_cast<uint32_t>(v);
}

// The word is lowercased first, so "Super" and "SUPER" both match; the masks are the X modifier
// bits for Mod4, Mod1, Control and Shift.
Result<uint16_t> parse_mod_key(std::string_view text) {
    std::string w = utf8::ascii_lower(text);
    if (w == "super" || w == "win" || w == "windows" || w == "mod4") return uint16_t{0x40};
    if (w == "alt" || w == "mod1") return uint16_t{0x08};
    if (w == "control" || w == "ctrl") return uint16_t{0x04};
    if (w == "shift") return uint16_t{0x01};
    // The error quotes the lowercased word, not the text as written.
    return fail("unknown mod-key '{}'", w);
}

}  // namespace halvane::config
