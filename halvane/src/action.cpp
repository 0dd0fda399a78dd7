/*
 * Turns binding text into Action values, builds them through named constructors, compares them by
 * the payload their kind uses, and adapts them to a pending universal argument. Action::parse
 * trims the text and tries the colon-prefixed forms first (spawn, send, desktop, move and nudge,
 * monitor, slit), then the center words, then the exact words of WORDS. Once a prefix matches, a
 * bad argument yields nullopt instead of falling through to later forms. apply_count takes a
 * parsed action and a UniversalArgument and returns the action to run with a repeat count.
 * kind_name, edge_name and debug_form render values for logs and back the fmt formatters in the
 * header.
 */
#include "action.h"

#include <algorithm>
#include <limits>

#include "common/debug.h"
#include "common/numeric.h"
#include "common/utf8.h"
#include "keys/keys.h"

namespace halvane {

namespace {

// Unsigned decimal: one optional "+", then only digits; must fit in 64 bits.
std::optional<uint64_t> parse_u64(std::string_view s) {
    // Only one leading plus is stripped, and that happens before the empty check, so "+" alone is
    // refused; "++5" fails on its second plus at the digit test.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // Each step computes v*10+digit with both operations checked. For example,
        // "18446744073709551616" passes the multiply at 18446744073709551610 and fails on adding
        // 6, while one less is the largest value accepted.
        if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<uint64_t>(c - '0'), &v))
            return std::nullopt;
    }
    return v;
}

// 1-based desktop number to its 0-based index; 0 is refused.
std::optional<uint64_t> desktop_index(std::string_view rest) {
    // Surrounding whitespace is trimmed first. "3" gives index 2, while "0" and non-digit text
    // give nullopt, so "desktop:0" parses to nothing.
    auto n = parse_u64(utf8::trim(rest));
    if (!n || *n == 0) return std::nullopt;
    return *n - 1;
}

// A move distance must be at least 1, so zero, negative numbers and anything keys::parse_i32
// rejects yield nullopt. The direction of a move comes only from its prefix.
std::optional<int32_t> distance(std::string_view rest) {
    auto n = keys::parse_i32(utf8::trim(rest));
    if (!n || *n < 1) return std::nullopt;
    return *n;
}

struct Word {
    std::string_view text;
    Action::Kind kind;
};

using K = Action::Kind;

// Exact texts of the payload-free actions. Center and the colon forms are
// handled before this table is consulted.
constexpr Word WORDS[] = {
    {"close", K::Close},
    {"kill", K::Kill},
    {"quit", K::Quit},
    {"exit", K::Quit},
    {"reload", K::Reconfigure},
    {"reconfig", K::Reconfigure},
    {"reconfigure", K::Reconfigure},
    {"restart", K::Restart},
    {"next-tab", K::NextTab},
    {"prev-tab", K::PrevTab},
    {"move-tab-left", K::MoveTabLeft},
    {"move-tab-right", K::MoveTabRight},
    {"next-window", K::NextWindow},
    {"next-window:all", K::NextWindow},
    {"focus-next", K::NextWindow},
    {"prev-window", K::PrevWindow},
    {"prev-window:all", K::PrevWindow},
    {"focus-prev", K::PrevWindow},
    {"next-window:monitor", K::NextWindowOnMonitor},
    {"focus-next:monitor", K::NextWindowOnMonitor},
    {"prev-window:monitor", K::PrevWindowOnMonitor},
    {"focus-prev:monitor", K::PrevWindowOnMonitor},
    {"last-window", K::LastWindow},
    {"focus-last", K::LastWindow},
    {"detach", K::Detach},
    {"desktop-next", K::DesktopNext},
    {"desktop-prev", K::DesktopPrev},
    {"toggle-sticky", K::ToggleSticky},
    {"toggle-above", K::ToggleAbove},
    {"picture-in-picture", K::ToggleAbove},
    {"iconify", K::Iconify},
    {"minimize", K::Iconify},
    {"maximize", K::ToggleMaximize},
    {"toggle-maximize", K::ToggleMaximize},
    {"fullscreen", K::ToggleFullscreen},
    {"toggle-fullscreen", K::ToggleFullscreen},
    {"movie", K::FullscreenCover},
    {"movie-mode", K::FullscreenCover},
    {"toggle-movie", K::FullscreenCover},
    {"fullscreen-cover", K::FullscreenCover},
    {"fill", K::FullscreenFill},
    {"fullscreen-fill", K::FullscreenFill},
    {"shade", K::Shade},
    {"toggle-shade", K::Shade},
    {"cancel", K::Cancel},
    {"show-desktop", K::ShowDesktop},
    {"toggle-show-desktop", K::ShowDesktop},
    {"root-menu", K::RootMenu},
    {"window-menu", K::WindowMenu},
    {"window-list", K::WindowList},
    {"window-list-menu", K::WindowList},
    {"lock", K::ToggleLock},
    {"lock-window", K::ToggleLock},
    {"stay-focused", K::ToggleLock},
};

// The braced flags are {horizontal, vertical, free} in CenterFlags field order; for example,
// "center-free-vertical" is {false, true, true}.
struct CenterWord {
    std::string_view text;
    Action::CenterFlags flags;
};

constexpr CenterWord CENTER_WORDS[] = {
    {"center", {true, true, false}},
    {"center-both", {true, true, false}},
    {"center-horizontal", {true, false, false}},
    {"center-vertical", {false, true, false}},
    {"center-free", {true, true, true}},
    {"center-free-both", {true, true, true}},
    {"center-free-horizontal", {true, false, true}},
    {"center-free-vertical", {false, true, true}},
};

// Direction of each move prefix, as the sign of dx and dy.
struct MovePrefix {
    std::string_view prefix;
    int sx, sy;
};

// Move and nudge prefixes are synonyms. Each includes its colon, and bare "move-left" is neither
// here nor in WORDS, so it is refused.
constexpr MovePrefix MOVE_PREFIXES[] = {
    {"move-left:", -1, 0},  {"move-right:", 1, 0},  {"move-up:", 0, -1},  {"move-down:", 0, 1},
    {"nudge-left:", -1, 0}, {"nudge-right:", 1, 0}, {"nudge-up:", 0, -1}, {"nudge-down:", 0, 1},
};

// Indexed by the numeric value of Action::Kind, so the names must follow the enum's declaration
// order. The static_assert below checks only the count, not the order.
constexpr std::string_view KIND_NAMES[] = {
    "Spawn",         "SendKeys",         "Close",           "Kill",
    "Quit",          "Reconfigure",      "Restart",         "Center",
    "NextTab",       "PrevTab",          "MoveTabLeft",     "MoveTabRight",
    "NextWindow",    "PrevWindow",       "NextWindowOnMonitor", "PrevWindowOnMonitor",
    "LastWindow",    "Detach",           "GoToDesktop",     "DesktopNext",
    "DesktopPrev",   "MoveToDesktop",    "ToggleSticky",    "ToggleAbove",
    "Iconify",       "ToggleMaximize",   "ToggleFullscreen", "FullscreenCover",
    "FullscreenFill", "Shade",           "Cancel",          "ShowDesktop",
    "MoveBy",        "MoveToMonitor",    "FocusMonitor",    "RootMenu",
    "WindowMenu",    "WindowList",       "FocusSlit",       "ToggleLock",
};
static_assert(std::size(KIND_NAMES) == Action::KIND_COUNT);

// Gives -1, 0 or 1. apply_count uses it to keep a MoveBy direction while replacing its size.
int sign(int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

// ---- MonitorTarget, SlitTarget ----

std::optional<MonitorTarget> MonitorTarget::parse(std::string_view text) {
    // Words are matched case-sensitively, so "Next" becomes a Named target. Digits are tried
    // before the name fallback, so "0" is refused rather than named.
    text = utf8::trim(text);
    if (text.empty()) return std::nullopt;
    if (text == "next" || text == "right") return next();
    if (text == "prev" || text == "previous" || text == "left") return prev();
    if (auto n = parse_u64(text)) {
        if (*n == 0) return std::nullopt;
        return at(*n - 1);
    }
    // Any other non-empty text becomes a Named target, including digits too long for 64 bits,
    // because parse_u64 refuses those.
    return named(std::string(text));
}

// Only the field the kind uses is compared, so two Next targets are equal whatever index or name
// they carry.
bool MonitorTarget::operator==(const MonitorTarget& o) const {
    if (kind != o.kind) return false;
    if (kind == Kind::Index) return index == o.index;
    if (kind == Kind::Named) return name == o.name;
    return true;
}

std::optional<SlitTarget> SlitTarget::parse(std::string_view text) {
    text = utf8::trim(text);
    if (text.empty()) return std::nullopt;
    // Lowercased so "TOP" or "Next" also match. Unlike monitors and desktops, numbers here stay
    // 0-based, so "0" is a valid index.
    std::string w = utf8::ascii_lower(text);
    if (w == "next") return next();
    if (w == "prev" || w == "previous") return prev();
    if (w == "top") return on(SlitEdge::Top);
    if (w == "bottom") return on(SlitEdge::Bottom);
    if (w == "left") return on(SlitEdge::Left);
    if (w == "right") return on(SlitEdge::Right);
    if (auto n = parse_u64(w)) return at(*n);
    return std::nullopt;
}

bool SlitTarget::operator==(const SlitTarget& o) const {
    if (kind != o.kind) return false;
    if (kind == Kind::Index) return index == o.index;
    if (kind == Kind::Edge) return edge == o.edge;
    return true;
}

// ---- Action ----

Action Action::of(Kind k) {
    // Every factory starts here, so payload fields a kind does not use keep their member defaults;
    // operator== ignores them anyway.
    Action a;
    a.kind = k;
    return a;
}

Action Action::spawn(std::string command) {
    Action a = of(Kind::Spawn);
    a.text = std::move(command);
    return a;
}

Action Action::send_keys(std::string combo) {
    Action a = of(Kind::SendKeys);
    a.text = std::move(combo);
    return a;
}

Action Action::center_on(bool horizontal, bool vertical, bool free) {
    Action a = of(Kind::Center);
    a.center = {horizontal, vertical, free};
    return a;
}

Action Action::go_to_desktop(uint64_t index) {
    Action a = of(Kind::GoToDesktop);
    a.desktop = index;
    return a;
}

Action Action::move_to_desktop(uint64_t index) {
    Action a = of(Kind::MoveToDesktop);
    a.desktop = index;
    return a;
}

Action Action::move_by(int32_t dx, int32_t dy) {
    Action a = of(Kind::MoveBy);
    a.dx = dx;
    a.dy = dy;
    return a;
}

Action Action::move_to_monitor(MonitorTarget t) {
    Action a = of(Kind::MoveToMonitor);
    a.monitor = std::move(t);
    return a;
}

Action Action::focus_monitor(MonitorTarget t) {
    Action a = of(Kind::FocusMonitor);
    a.monitor = std::move(t);
    return a;
}

Action Action::focus_slit(SlitTarget t) {
    Action a = of(Kind::FocusSlit);
    a.slit = t;
    return a;
}

std::optional<Action> Action::parse(std::string_view text) {
    text = utf8::trim(text);
    // Yields the text after the prefix. An empty remainder still counts as a match, so the caller
    // decides whether it is acceptable.
    auto rest_after = [&](std::string_view prefix) -> std::optional<std::string_view> {
        if (!text.starts_with(prefix)) return std::nullopt;
        return text.substr(prefix.size());
    };

    // The trimmed remainder is kept as written and is not checked, so "spawn:" yields a Spawn with
    // an empty command.
    if (auto r = rest_after("spawn:")) return spawn(std::string(utf8::trim(*r)));
    if (auto r = rest_after("send:")) return send_keys(std::string(utf8::trim(*r)));
    // Because this returns on a bad number, "desktop:x" is refused outright; no later form is
    // tried.
    if (auto r = rest_after("desktop:")) {
        if (auto i = desktop_index(*r)) return go_to_desktop(*i);
        return std::nullopt;
    }
    if (auto r = rest_after("move-to-desktop:")) {
        if (auto i = desktop_index(*r)) return move_to_desktop(*i);
        return std::nullopt;
    }
    for (const auto& m : MOVE_PREFIXES) {
        if (auto r = rest_after(m.prefix)) {
            auto n = distance(*r);
            if (!n) return std::nullopt;
            // The prefix sign scales the distance; for example, "nudge-up:15" becomes move_by(0,
            // -15).
            return move_by(m.sx * *n, m.sy * *n);
        }
    }
    if (auto r = rest_after("move-to-monitor:")) {
        if (auto t = MonitorTarget::parse(*r)) return move_to_monitor(std::move(*t));
        return std::nullopt;
    }
    if (auto r = rest_after("focus-monitor:")) {
        if (auto t = MonitorTarget::parse(*r)) return focus_monitor(std::move(*t));
        return std::nullopt;
    }
    if (auto r = rest_after("focus-slit:")) {
        if (auto t = SlitTarget::parse(*r)) return focus_slit(*t);
        return std::nullopt;
    }
    // Bare "focus-slit" means the next slit, whereas "focus-slit:" with nothing after it is
    // refused by SlitTarget::parse.
    if (text == "focus-slit") return focus_slit(SlitTarget::next());
    // Matching is exact after trimming, so case matters here too: "Center" or "Close" find nothing
    // and end in nullopt.
    for (const auto& c : CENTER_WORDS)
        if (text == c.text) return center_on(c.flags.horizontal, c.flags.vertical, c.flags.free);
    for (const auto& w : WORDS)
        if (text == w.text) return of(w.kind);
    return std::nullopt;
}

uint64_t UniversalArgument::factor() const {
    switch (mode) {
    // A typed value is returned as is, including 0; apply_count decides what 0 means for each
    // kind.
    case Mode::Digits: return value;
    // 1 press 4, 2 presses 16, ... at most 65536.
    case Mode::Presses: return uint64_t{1} << (2 * std::min<uint32_t>(value, 8));
    case Mode::None: return 1;
    }
    return 1;
}

std::pair<Action, uint32_t> Action::apply_count(UniversalArgument arg) const {
    // With no argument pending the action runs once as it is.
    if (arg.mode == UniversalArgument::Mode::None) return {*this, 1};
    const bool typed = arg.mode == UniversalArgument::Mode::Digits;
    const uint64_t n = arg.factor();
    Action out = *this;
    switch (kind) {
    case Kind::NextTab:
    case Kind::PrevTab:
    case Kind::MoveTabLeft:
    case Kind::MoveTabRight:
    case Kind::NextWindow:
    case Kind::PrevWindow:
    case Kind::NextWindowOnMonitor:
    case Kind::PrevWindowOnMonitor:
    case Kind::DesktopNext:
    case Kind::DesktopPrev:
        // Stepping kinds repeat rather than change, with the count clamped to 1 to 64. A typed 0
        // runs once, 2 presses (16) run 16 times, and a typed 500 runs 64 times.
        return {out, static_cast<uint32_t>(std::clamp<uint64_t>(n, 1, 64))};
    case Kind::GoToDesktop:
    case Kind::MoveToDesktop:
        // Typed digits choose the desktop directly and are 1-based like parse: typed 3 selects
        // index 2. Presses or a typed 0 leave the bound desktop unchanged, and the action runs
        // once.
        if (typed && arg.value >= 1) out.desktop = arg.value - 1;
        return {out, 1};
    case Kind::MoveToMonitor:
    case Kind::FocusMonitor:
        // Typed digits replace any bound target, whether Next, Prev, Index or Named, with a
        // 1-based index, the same way as for desktops.
        if (typed && arg.value >= 1) out.monitor = MonitorTarget::at(arg.value - 1);
        return {out, 1};
    case Kind::MoveBy:
        if (typed) {
            // The typed number replaces both sizes; a typed 0 therefore moves by nothing.
            const int32_t size = sat_cast<int32_t>(arg.value);
            // For example, "move-left:20" with a typed 5 becomes dx = -5 and dy = 0.
            out.dx = sign(dx) * size;
            out.dy = sign(dy) * size;
        } else {
            // Presses multiply the bound distance: "move-left:20" with 2 presses (16) becomes dx =
            // -320. Widening to 64 bits first keeps the product exact before sat_cast narrows it.
            const auto factor = static_cast<int64_t>(n);
            out.dx = sat_cast<int32_t>(int64_t{dx} * factor);
            out.dy = sat_cast<int32_t>(int64_t{dy} * factor);
        }
        return {out, 1};
    // All other kinds ignore the argument and run once unchanged.
    default:
        return {out, 1};
    }
}

bool Action::operator==(const Action& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case Kind::Spawn:
    case Kind::SendKeys: return text == o.text;
    case Kind::Center: return center == o.center;
    case Kind::GoToDesktop:
    case Kind::MoveToDesktop: return desktop == o.desktop;
    case Kind::MoveBy: return dx == o.dx && dy == o.dy;
    case Kind::MoveToMonitor:
    case Kind::FocusMonitor: return monitor == o.monitor;
    case Kind::FocusSlit: return slit == o.slit;
    default: return true;
    }
}

std::string_view kind_name(Action::Kind k) {
    auto i = static_cast<size_t>(k);
    // A value outside the table gives "Unknown" instead of reading past its end.
    return i < std::size(KIND_NAMES) ? KIND_NAMES[i] : "Unknown";
}

std::string_view edge_name(SlitEdge e) {
    switch (e) {
    case SlitEdge::Top: return "Top";
    case SlitEdge::Bottom: return "Bottom";
    case SlitEdge::Left: return "Left";
    case SlitEdge::Right: return "Right";
    }
    return "Top";
}

std::string debug_form(const MonitorTarget& t) {
    switch (t.kind) {
    case MonitorTarget::Kind::Next: return "Next";
    case MonitorTarget::Kind::Prev: return "Prev";
    case MonitorTarget::Kind::Index: return fmt::format("Index({})", t.index);
    case MonitorTarget::Kind::Named: return fmt::format("Named({})", debug::str(t.name));
    }
    return "Next";
}

std::string debug_form(const SlitTarget& t) {
    switch (t.kind) {
    case SlitTarget::Kind::Next: return "Next";
    case SlitTarget::Kind::Prev: return "Prev";
    case SlitTarget::Kind::Index: return fmt::format("Index({})", t.index);
    case SlitTarget::Kind::Edge: return fmt::format("Edge({})", edge_name(t.edge));
    }
    return "Next";
}

std::string debug_form(const Action& a) {
    const std::string_view name = kind_name(a.kind);
    switch (a.kind) {
    case Action::Kind::Spawn:
    // The text goes through debug::str before formatting, and doubled braces in the Center and
    // MoveBy formats are fmt escapes for literal braces.
    case Action::Kind::SendKeys: return fmt::format("{}({})", name, debug::str(a.text));
    case Action::Kind::Center:
        return fmt::format("Center {{ horizontal: {}, vertical: {}, free: {} }}", a.center.horizontal,
                           a.center.vertical, a.center.free);
    case Action::Kind::GoToDesktop:
    case Action::Kind::MoveToDesktop: return fmt::format("{}({})", name, a.desktop);
    case Action::Kind::MoveBy: return fmt::format("MoveBy {{ dx: {}, dy: {} }}", a.dx, a.dy);
    case Action::Kind::MoveToMonitor:
    case Action::Kind::FocusMonitor: return fmt::format("{}({})", name, debug_form(a.monitor));
    case Action::Kind::FocusSlit: return fmt::format("FocusSlit({})", debug_form(a.slit));
    default: return std::string(name);
    }
}

}  // namespace halvane
