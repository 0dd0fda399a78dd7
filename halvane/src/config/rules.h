#pragma once
// Mouse bindings and window rules as the resolved configuration holds them, and
// the lookups the core makes on them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "config/schema.h"
#include "config/types.h"

namespace halvane::config {

enum class MouseContext : uint8_t { Root = 0, Titlebar = 1, Window = 2 };

struct MouseAction {
    enum class Kind : uint8_t {
        Move,
        Resize,
        Group,
        Raise,
        Lower,
        Shade,
        Maximize,
        Minimize,
        Close,
        WindowMenu,
        WindowList,
        RootMenu,
        NextTab,
        PrevTab,
        Spawn,
        None,
    };
    Kind kind = Kind::None;
    std::string command;  // Spawn only; may be empty

    static MouseAction of(Kind k) { return {k, {}}; }
    static MouseAction spawn(std::string command) { return {Kind::Spawn, std::move(command)}; }

    // "spawn:" is recognised before trimming and with case; the other words after
    // trimming and without ASCII case.
    static std::optional<MouseAction> parse(std::string_view text);

    bool operator==(const MouseAction& o) const {
        return kind == o.kind && (kind != Kind::Spawn || command == o.command);
    }
};

struct MouseBinding {
    MouseAction action;
    uint16_t mods = 0;  // exact mask of Shift, Control, Mod1, Mod4
    MouseContext context = MouseContext::Root;
    uint8_t button = 1;
    friend bool operator==(const MouseBinding&, const MouseBinding&) = default;
};

struct ButtonGrab {
    uint8_t button = 0;
    uint16_t mods = 0;
    friend bool operator==(const ButtonGrab&, const ButtonGrab&) = default;
};

// What a press does: the last binding equal in context, button and mask wins,
// and a winning `none` binding means nothing.
std::optional<MouseAction> mouse_action(std::span<const MouseBinding> bindings, MouseContext context, uint8_t button,
                                        uint16_t mods);

// The distinct (button, mask) pairs to grab on client windows, in first-seen
// order: window bindings with a mask and an action other than `none`.
std::vector<ButtonGrab> mouse_grabs(std::span<const MouseBinding> bindings);

struct Decor {
    bool titlebar = true;
    bool border = true;

    // "normal", "border", "none" in any ASCII case; not trimmed.
    static std::optional<Decor> parse(std::string_view word);
    friend bool operator==(const Decor&, const Decor&) = default;
};
// Debug form for log lines: Decor { titlebar: true, border: false }.
std::string debug_form(const Decor& d);

struct WindowRule {
    // Matchers
    std::optional<std::string> class_;  // WM_CLASS class, whole, ASCII case ignored
    std::optional<std::string> name;    // WM_CLASS instance, whole, ASCII case ignored
    std::optional<std::string> title;   // part of the title, ASCII case ignored
    // Settings
    std::optional<uint64_t> desktop;  // 0-based
    std::optional<bool> sticky;
    std::optional<bool> maximized;
    std::optional<bool> shaded;
    std::optional<bool> above;
    std::optional<bool> skip_grouping;
    std::optional<Decor> decor;
    std::optional<FullscreenMode> fullscreen;
    std::optional<int16_t> x;
    std::optional<int16_t> y;
    std::optional<uint16_t> width;
    std::optional<uint16_t> height;

    // Every matcher the rule gives must match; a rule without matchers matches all.
    bool matches(std::string_view window_class, std::string_view instance, std::string_view window_title) const;
    friend bool operator==(const WindowRule&, const WindowRule&) = default;
};

// One rule per entry, in order; unknown decor/fullscreen words leave the setting unset.
std::vector<WindowRule> collect_window_rules(std::span<const PartialWindowRule> entries);

}  // namespace halvane::config

template <>
struct fmt::formatter<halvane::config::Decor> : fmt::formatter<std::string_view> {
    auto format(const halvane::config::Decor& d, fmt::format_context& ctx) const {
        return fmt::formatter<std::string_view>::format(halvane::config::debug_form(d), ctx);
    }
};
