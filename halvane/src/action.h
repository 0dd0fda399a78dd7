#pragma once
// The action vocabulary of key bindings and chords ("close", "desktop:3",
// "move-left:20", "spawn:xterm"), its two argument types and the universal
// argument rule that scales or repeats an action.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "config/types.h"

namespace halvane {

// Argument of the monitor actions. Words are case-sensitive, numbers 1-based,
// anything else is taken as an output name.
struct MonitorTarget {
    enum class Kind : uint8_t { Next, Prev, Index, Named };
    Kind kind = Kind::Next;
    uint64_t index = 0;  // Index: 0-based
    std::string name;    // Named: as written

    static MonitorTarget next() { return {Kind::Next, 0, {}}; }
    static MonitorTarget prev() { return {Kind::Prev, 0, {}}; }
    static MonitorTarget at(uint64_t i) { return {Kind::Index, i, {}}; }
    static MonitorTarget named(std::string n) { return {Kind::Named, 0, std::move(n)}; }

    static std::optional<MonitorTarget> parse(std::string_view text);
    bool operator==(const MonitorTarget& o) const;
};

using config::SlitEdge;

// Argument of focus-slit. Words ignore ASCII case, numbers are 0-based, other
// words are refused.
struct SlitTarget {
    enum class Kind : uint8_t { Next, Prev, Index, Edge };
    Kind kind = Kind::Next;
    uint64_t index = 0;             // Index
    SlitEdge edge = SlitEdge::Top;  // Edge

    static SlitTarget next() { return {Kind::Next, 0, SlitEdge::Top}; }
    static SlitTarget prev() { return {Kind::Prev, 0, SlitEdge::Top}; }
    static SlitTarget at(uint64_t i) { return {Kind::Index, i, SlitEdge::Top}; }
    static SlitTarget on(SlitEdge e) { return {Kind::Edge, 0, e}; }

    static std::optional<SlitTarget> parse(std::string_view text);
    bool operator==(const SlitTarget& o) const;
};

// The universal argument: typed digits with their value, a number of bare
// presses of the argument key, or none. The key machine keeps it in
// Wm.argument; Action::apply_count reads it.
struct UniversalArgument {
    enum class Mode : uint8_t { Digits = 0, Presses = 1, None = 2 };
    Mode mode = Mode::None;
    uint32_t value = 0;

    static UniversalArgument digits(uint32_t n) { return {Mode::Digits, n}; }
    static UniversalArgument presses(uint32_t k) { return {Mode::Presses, k}; }

    // What it stands for: 4^min(k, 8) for k presses, the typed value for
    // digits, 1 for none.
    uint64_t factor() const;
    bool operator==(const UniversalArgument&) const = default;
};

// A tagged value: `kind` says which payload fields mean anything; equality
// compares only those.
struct Action {
    enum class Kind : uint8_t {
        Spawn,
        SendKeys,
        Close,
        Kill,
        Quit,
        Reconfigure,
        Restart,
        Center,
        NextTab,
        PrevTab,
        MoveTabLeft,
        MoveTabRight,
        NextWindow,
        PrevWindow,
        NextWindowOnMonitor,
        PrevWindowOnMonitor,
        LastWindow,
        Detach,
        GoToDesktop,
        DesktopNext,
        DesktopPrev,
        MoveToDesktop,
        ToggleSticky,
        ToggleAbove,
        Iconify,
        ToggleMaximize,
        ToggleFullscreen,
        FullscreenCover,
        FullscreenFill,
        Shade,
        Cancel,
        ShowDesktop,
        MoveBy,
        MoveToMonitor,
        FocusMonitor,
        RootMenu,
        WindowMenu,
        WindowList,
        FocusSlit,
        ToggleLock,
    };
    static constexpr int KIND_COUNT = 40;

    struct CenterFlags {
        bool horizontal = false;
        bool vertical = false;
        bool free = false;
        bool operator==(const CenterFlags&) const = default;
    };

    Kind kind = Kind::Cancel;
    std::string text;        // Spawn: command; SendKeys: combination text
    CenterFlags center;      // Center
    uint64_t desktop = 0;    // GoToDesktop, MoveToDesktop: 0-based index
    int32_t dx = 0, dy = 0;  // MoveBy
    MonitorTarget monitor;   // MoveToMonitor, FocusMonitor
    SlitTarget slit;         // FocusSlit

    // Payload-free actions: Action::of(Action::Kind::Close).
    static Action of(Kind k);
    static Action spawn(std::string command);
    static Action send_keys(std::string combo);
    static Action center_on(bool horizontal, bool vertical, bool free);
    static Action go_to_desktop(uint64_t index);
    static Action move_to_desktop(uint64_t index);
    static Action move_by(int32_t dx, int32_t dy);
    static Action move_to_monitor(MonitorTarget t);
    static Action focus_monitor(MonitorTarget t);
    static Action focus_slit(SlitTarget t);

    // Trimmed, then matched exactly and case-sensitively; nullopt for any text
    // outside the vocabulary.
    static std::optional<Action> parse(std::string_view text);

    // The action to run under a pending universal argument and how many times
    // (1 to 64).
    std::pair<Action, uint32_t> apply_count(UniversalArgument arg) const;

    bool operator==(const Action& o) const;
};

// Variant name of a kind ("GoToDesktop").
std::string_view kind_name(Action::Kind k);
std::string_view edge_name(SlitEdge e);

// Debug forms for log lines: Spawn("xterm"), GoToDesktop(2),
// Center { horizontal: true, vertical: false, free: false },
// MoveToMonitor(Named("HDMI-1")), FocusSlit(Edge(Top)).
std::string debug_form(const MonitorTarget& t);
std::string debug_form(const SlitTarget& t);
std::string debug_form(const Action& a);

}  // namespace halvane

template <>
struct fmt::formatter<halvane::MonitorTarget> : fmt::formatter<std::string_view> {
    auto format(const halvane::MonitorTarget& t, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(halvane::debug_form(t), ctx);
    }
};
template <>
struct fmt::formatter<halvane::SlitTarget> : fmt::formatter<std::string_view> {
    auto format(const halvane::SlitTarget& t, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(halvane::debug_form(t), ctx);
    }
};
template <>
struct fmt::formatter<halvane::Action> : fmt::formatter<std::string_view> {
    auto format(const halvane::Action& a, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(halvane::debug_form(a), ctx);
    }
};
