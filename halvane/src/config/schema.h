#pragma once
// The schema of a configuration file: what one TOML document holds. Every field is
// optional; an absent key leaves the earlier layer's value in force. Fields are
// declared in the order of their keys (the order of positional reading and of the
// key lists in error messages); the reader in config/read.cpp holds that order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/types.h"

namespace halvane::config {

// Maps of strings (`keys`, `chords`, `chords-u`): ordered by byte-wise key text.
using StringMap = std::map<std::string, std::string>;

struct PartialGaps {
    std::optional<uint16_t> screen;
    std::optional<uint16_t> window;
    friend bool operator==(const PartialGaps&, const PartialGaps&) = default;
};

struct PartialSnap {
    std::optional<bool> edges;
    std::optional<bool> windows;
    std::optional<uint16_t> gap;
    std::optional<uint16_t> distance;
    friend bool operator==(const PartialSnap&, const PartialSnap&) = default;
};

struct PartialGrips {
    std::optional<std::string> edges;
    std::optional<uint16_t> width;
    std::optional<uint16_t> corner;
    friend bool operator==(const PartialGrips&, const PartialGrips&) = default;
};

struct PartialCorners {
    std::optional<uint16_t> radius;
    std::optional<bool> top;
    std::optional<bool> bottom;
    friend bool operator==(const PartialCorners&, const PartialCorners&) = default;
};

// One `[[workspaces.monitor]]` block.
struct PartialMonitorSet {
    std::optional<std::string> output;
    std::optional<uint64_t> count;
    std::optional<std::vector<std::string>> names;
    std::optional<std::vector<uint64_t>> hidden;  // 1-based within the block
    std::optional<std::vector<std::string>> backgrounds;
    friend bool operator==(const PartialMonitorSet&, const PartialMonitorSet&) = default;
};

struct PartialWorkspaces {
    std::optional<uint64_t> count;
    std::optional<std::vector<std::string>> names;
    std::optional<std::vector<uint64_t>> hidden;  // 1-based
    std::optional<std::vector<std::string>> backgrounds;
    std::optional<std::vector<PartialMonitorSet>> monitor;
    friend bool operator==(const PartialWorkspaces&, const PartialWorkspaces&) = default;
};

// One entry of `[titlebar.buttons]`.
struct PartialButtonImages {
    std::optional<std::string> image;
    std::optional<std::string> focus;
    std::optional<std::string> pressed;
    friend bool operator==(const PartialButtonImages&, const PartialButtonImages&) = default;
};

struct PartialTitlebar {
    std::optional<uint16_t> height;
    std::optional<uint32_t> bg;
    std::optional<uint32_t> bg_focused;
    std::optional<uint32_t> bg_to;
    std::optional<uint32_t> bg_focused_to;
    std::optional<uint32_t> fg;
    std::optional<uint32_t> fg_unfocused;
    std::optional<OneOrMany> font;
    std::optional<float> font_size;
    std::optional<std::vector<std::string>> left;   // button words, unchecked
    std::optional<std::vector<std::string>> right;  // button words, unchecked
    std::optional<uint16_t> tab_min_width;
    std::optional<TabUnfocused> tab_unfocused;
    std::optional<float> tab_dim;
    std::optional<float> tab_dim_focused;
    // (button word as written, unchecked; its images), in the order of the
    // file, so that of two words naming one kind the later one wins.
    std::optional<std::vector<std::pair<std::string, PartialButtonImages>>> buttons;
    friend bool operator==(const PartialTitlebar&, const PartialTitlebar&) = default;
};

struct PartialMenuStyle {
    std::optional<float> font_size;
    std::optional<OneOrMany> font;
    friend bool operator==(const PartialMenuStyle&, const PartialMenuStyle&) = default;
};

// One `[[mouse]]` entry, as written; the merge checks the words.
struct PartialMouse {
    std::optional<std::string> context;
    std::optional<uint8_t> button;
    std::optional<std::string> mods;
    std::optional<std::string> action;
    friend bool operator==(const PartialMouse&, const PartialMouse&) = default;
};

// One `[[window-rule]]` entry, as written.
struct PartialWindowRule {
    std::optional<std::string> class_;  // key `class`
    std::optional<std::string> name;
    std::optional<std::string> title;
    std::optional<uint64_t> desktop;  // 1-based
    std::optional<bool> sticky;
    std::optional<bool> maximized;
    std::optional<bool> shaded;
    std::optional<bool> above;
    std::optional<bool> skip_grouping;
    std::optional<std::string> decor;
    std::optional<std::string> fullscreen;
    std::optional<int16_t> x;
    std::optional<int16_t> y;
    std::optional<uint16_t> width;
    std::optional<uint16_t> height;
    friend bool operator==(const PartialWindowRule&, const PartialWindowRule&) = default;
};

struct PartialSlit {
    std::optional<std::string> edge;
    std::optional<uint16_t> size;
    friend bool operator==(const PartialSlit&, const PartialSlit&) = default;
};

struct PartialSlitRule {
    std::optional<std::string> class_;  // key `class`
    std::optional<uint64_t> slit;
    std::optional<std::vector<uint64_t>> slits;
    friend bool operator==(const PartialSlitRule&, const PartialSlitRule&) = default;
};

// One `[[menu]]` entry; `submenu` nests (the reader bounds the depth).
struct PartialMenuItem {
    std::optional<std::string> label;
    std::optional<std::string> command;
    std::optional<std::string> icon;
    std::optional<std::vector<PartialMenuItem>> submenu;
    friend bool operator==(const PartialMenuItem&, const PartialMenuItem&) = default;
};

// The root table of a configuration file: 33 keys.
struct PartialConfig {
    std::optional<uint16_t> border_width;
    std::optional<uint32_t> border_color;
    std::optional<uint32_t> border_color_focused;
    std::optional<uint32_t> desktop_color;
    std::optional<uint16_t> mod_key;  // X modifier mask
    std::optional<FocusModel> focus;
    std::optional<Placement> placement;
    std::optional<PartialWorkspaces> workspaces;
    std::optional<bool> pager;
    std::optional<std::vector<PartialMenuItem>> menu;
    std::optional<TabClick> tab_click;
    std::optional<bool> auto_group_same_class;
    std::optional<AutoGroup> auto_group;
    std::optional<bool> confirm_quit;
    std::optional<FullscreenMode> fullscreen;
    std::optional<bool> cycle_minimized;
    std::optional<std::vector<PartialSlit>> slit;
    std::optional<std::vector<PartialSlitRule>> slit_rule;
    std::optional<PartialSnap> snap;
    std::optional<PartialGaps> gaps;
    std::optional<PartialGrips> grips;
    std::optional<PartialCorners> corners;
    std::optional<std::vector<PartialWindowRule>> window_rule;
    std::optional<std::vector<PartialMouse>> mouse;
    std::optional<PartialTitlebar> titlebar;
    std::optional<PartialMenuStyle> menu_style;
    std::optional<StringMap> keys;
    std::optional<StringMap> chords;
    std::optional<std::string> chord_leader;
    std::optional<std::string> argument_key;
    std::optional<std::string> chord_leader_u;
    std::optional<StringMap> chords_u;
    std::optional<std::string> theme;
    friend bool operator==(const PartialConfig&, const PartialConfig&) = default;
};

// Pure conversions of read records used by the merge.

// Button words to kinds through ButtonKind::parse; unknown words are dropped
// silently, order and duplicates stay.
std::vector<ButtonKind> collect_buttons(const std::vector<std::string>& words);

// One `[[slit]]` entry to a slit: the edge word (absent: "right") matched ASCII
// case-insensitively, untrimmed; a size is raised to at least 8. An unknown edge
// word gives nothing.
std::optional<SlitSpec> slit_spec(const PartialSlit& slit);

// A file's `[[slit]]` list: only the first four entries count; an entry that
// slit_spec refuses is dropped but still uses up its place.
std::vector<SlitSpec> collect_slits(const std::vector<PartialSlit>& slits);

// Appends, for each 1-based number h of a monitor block's `hidden` with
// 1 <= h <= count, the global index first + h - 1; other numbers are dropped.
void hidden_indices(std::vector<uint64_t>& out, const std::vector<uint64_t>& hidden, uint64_t count,
                    uint64_t first);

}  // namespace halvane::config
