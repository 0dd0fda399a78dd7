#pragma once
// What the readers hand to the writers and the report: the converted values,
// and per input file what was taken over, what changed meaning and what was left.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvane::import {

struct ButtonImages {
    std::string button;  // the name written under [titlebar.buttons]
    std::string image;
    std::optional<std::string> focus;
    std::optional<std::string> pressed;
    friend bool operator==(const ButtonImages&, const ButtonImages&) = default;
};

struct ThemeValues {
    std::optional<uint16_t> height;
    std::optional<std::string> bg, bg_to, bg_focused, bg_focused_to, fg, fg_unfocused;  // "#rrggbb"
    std::optional<std::string> font;
    std::optional<float> font_size;
    std::optional<std::vector<std::string>> left, right;
    std::vector<ButtonImages> buttons;
    std::optional<uint16_t> border_width;
    std::optional<std::string> border_color, border_color_focused;
    friend bool operator==(const ThemeValues&, const ThemeValues&) = default;
};

struct KeyBinding {
    std::string combo;
    std::string action;
    friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

// A [[mouse]] entry.
struct MouseBinding {
    std::string context;  // "root", "titlebar" or "window"
    uint8_t button = 0;   // 1 to 5
    std::string mods;     // "Alt", "Super+Shift", ...; empty for none
    std::string action;
    friend bool operator==(const MouseBinding&, const MouseBinding&) = default;
};

struct MenuEntry {
    std::string label;
    std::string command;
    std::optional<std::string> icon = std::nullopt;  // a PNG file
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct WindowRule {
    std::optional<std::string> class_, name, title;
    std::optional<uint32_t> desktop;  // 1-based
    std::optional<bool> sticky, maximized, shaded;
    std::optional<std::string> decor;  // "normal", "none" or "border"
    std::optional<int16_t> x, y;
    std::optional<uint16_t> width, height;
    friend bool operator==(const WindowRule&, const WindowRule&) = default;
};

// Desktops when the init file sets none: Fluxbox's default, and halvane's.
inline constexpr uint32_t DEFAULT_DESKTOPS = 4;

struct ImportedConfig {
    std::optional<uint32_t> workspace_count;  // 1..64
    std::optional<std::vector<std::string>> workspace_names;
    std::optional<std::string> focus;  // "click", "sloppy" or "follows-mouse"
    std::optional<uint16_t> snap_distance;
    std::optional<std::string> slit_edge;  // "top", "bottom", "left" or "right"
    ThemeValues theme;
    std::optional<std::string> theme_name;
    std::vector<KeyBinding> key_bindings;
    std::vector<MouseBinding> mouse_bindings;
    // Bindings to desktops beyond the desktop count: kept in keys.toml as
    // comments, for a user who adds desktops.
    std::vector<KeyBinding> commented_bindings;
    // Set when the bindings take the built-in chord leader or argument key:
    // a free combination for each, so that the user's binding runs.
    std::optional<std::string> chord_leader, argument_key;
    std::vector<MenuEntry> menu_entries;
    std::vector<std::string> slit_names;
    std::vector<WindowRule> window_rules;
    // The window manager's startup script: the programs of Fluxbox's; empty
    // when it starts none.
    std::string startup;
};

struct ConversionReport {
    std::vector<std::pair<std::string, std::string>> sources;  // (input file, status)
    std::vector<std::string> notes;                            // converted with a changed meaning
    std::vector<std::string> skipped;                          // not carried over
};

}  // namespace halvane::import
