#pragma once
// The resolved configuration: built-in values, the layered load of the X
// resources and the configuration files, the merge of one file, and the checks
// run over the finished record.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "config/rules.h"
#include "config/schema.h"
#include "config/types.h"

namespace halvane::config {

// One accepted `[[workspaces.monitor]]` block: its desktops are the global
// indices first .. first + count - 1.
struct MonitorSet {
    std::string output;
    uint64_t first = 0;
    uint64_t count = 0;
    friend bool operator==(const MonitorSet&, const MonitorSet&) = default;
};

// Desktops of every desktop set, indexed by global 0-based desktop number.
// While monitor_sets is not empty, names and backgrounds hold exactly count
// entries; otherwise they are as the files gave them and a missing entry means
// no name or no background.
struct DesktopLayout {
    std::vector<std::string> names{"1", "2", "3", "4"};
    std::vector<uint64_t> hidden;
    std::vector<std::string> backgrounds;
    std::vector<MonitorSet> monitor_sets;
    uint64_t count = 4;  // 1..64
    friend bool operator==(const DesktopLayout&, const DesktopLayout&) = default;
};

// One root-menu entry. A non-empty submenu wins over the command.
struct MenuItem {
    std::string label;
    std::string command;
    std::vector<MenuItem> submenu;
    std::optional<std::string> icon;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// Routes dock applications of one WM_CLASS class to slits (0-based, never empty).
struct SlitRule {
    std::string class_;
    std::vector<uint64_t> slits;
    friend bool operator==(const SlitRule&, const SlitRule&) = default;
};

// `[menu-style]` as resolved: unset fields follow the title bar.
struct MenuStyle {
    std::optional<std::vector<std::string>> font;
    std::optional<float> font_size;
    friend bool operator==(const MenuStyle&, const MenuStyle&) = default;
};

struct Corners {
    uint16_t radius = 8;
    bool top = true;
    bool bottom = true;
    friend bool operator==(const Corners&, const Corners&) = default;
};

struct Gaps {
    uint16_t screen = 0;
    uint16_t window = 0;
    friend bool operator==(const Gaps&, const Gaps&) = default;
};

struct Snap {
    uint16_t gap = 0;
    uint16_t distance = 12;
    bool edges = true;
    bool windows = true;
    friend bool operator==(const Snap&, const Snap&) = default;
};

struct Grips {
    uint16_t width = 8;  // never below 2
    uint16_t corner = 28;
    bool top = false;
    bool bottom = true;
    friend bool operator==(const Grips&, const Grips&) = default;
};

// (combo or chord key text, action text) pairs, in binding order.
using BindingPairs = std::vector<std::pair<std::string, std::string>>;

// Owned copies of constant text pairs, in order.
BindingPairs clone_pairs(std::span<const std::pair<std::string_view, std::string_view>> pairs);

// What the window manager knows of its desktops at one moment, as far as the
// published desktop count depends on it.
struct DesktopFacts {
    // set_present[i]: the monitor of Config.desktops.monitor_sets[i] is connected
    // and is not the primary monitor. Missing entries count as absent.
    std::vector<bool> set_present;
    // occupied[d]: some group lies on global desktop d. Missing entries: none.
    std::vector<bool> occupied;
};

// The bands above and below a frame's client area: the title bar with the top
// border (and a top grip), and the bottom border or grip. The window manager's
// frame insets use the same rule.
struct FrameBands {
    uint16_t top = 0, bottom = 0;
};
FrameBands frame_bands(uint16_t titlebar_height, uint16_t border_width, const Grips& grips, bool titlebar_shown,
                       bool border_shown);

// The vertical layout of a frame.
struct FrameInset {
    uint16_t client_height = 1;
    uint16_t top = 0;
    friend bool operator==(const FrameInset&, const FrameInset&) = default;
};

// What each configuration file gave at its last successful reading, by file
// name ("theme" for the theme config.toml names). A file that cannot be read
// or parsed at a reload leaves this in force instead of dropping out: a typo
// must not move windows off desktops or drop the user's keys. The text is
// kept so that a restart can hand it to the new image (config/handover.h).
struct LastGood {
    struct File {
        PartialConfig record;
        std::string text;
    };
    std::map<std::string, File, std::less<>> files;
    // How many files the last load took from here, having failed.
    size_t kept = 0;
};

// One file's part in a load: the record to merge (the file's own, or its last
// good one when it failed) and the user-facing problem, if any.
struct Layer {
    std::optional<PartialConfig> file;
    std::optional<std::string> problem;
};

struct Config {
    DesktopLayout desktops;
    std::vector<MenuItem> menu;
    std::vector<SlitSpec> slits;
    std::vector<SlitRule> slit_rules;
    std::vector<std::string> slitlist;  // WM_CLASS classes, the dock order
    // Whole-file read and parse problems of the load, in order, joined by "; ".
    std::optional<std::string> warnings;
    std::vector<WindowRule> window_rules;
    std::vector<MouseBinding> mouse;
    Titlebar titlebar;
    MenuStyle menu_style;
    BindingPairs keys;
    BindingPairs chords;
    std::string chord_leader = "Super+x";
    std::string argument_key = "Super+u";
    Corners corners;
    uint32_t border_color = 0x555555;
    uint32_t border_color_focused = 0x4488cc;
    uint32_t desktop_color = 0x2e3440;
    std::optional<Gaps> gaps;
    Snap snap;
    Grips grips;
    uint16_t border_width = 2;
    uint16_t mod_mask = 0x40;
    bool pager = true;
    TabClick tab_click = TabClick::FocusAndTab;
    bool confirm_quit = true;
    FullscreenMode fullscreen = FullscreenMode::Cover;
    bool cycle_minimized = true;
    FocusModel focus = FocusModel::Click;
    Placement placement = Placement::Center;
    AutoGroup auto_group = AutoGroup::Off;

    // Every built-in value: 4 desktops, the built-in key bindings, chords, mouse
    // bindings, the "Terminal" menu entry and four automatic slits.
    Config();
    static Config make_default() { return Config(); }

    // Built-in values, then the X resources (the RESOURCE_MANAGER text of the root
    // window; nothing when it could not be fetched), then theme.toml, the theme
    // config.toml names, config.toml, keys.toml, menu.toml and the slitlist of
    // config_dir (each file skipped when config_dir is absent), then the checks.
    // Never fails: problems are logged, and whole-file ones land in `warnings`.
    // With `last_good`, each file read is remembered there, and a file that
    // fails takes its remembered record instead (a file that is gone is
    // forgotten).
    static Config load(const std::optional<std::filesystem::path>& config_dir,
                       std::optional<std::string_view> resource_text, LastGood* last_good = nullptr);
    // The same over the running edition's configuration directory.
    static Config load(std::optional<std::string_view> resource_text, LastGood* last_good = nullptr);
    // Whether a load now would need `last_good`: a file it holds cannot be
    // read or parsed now.
    static bool needs_last_good(const std::optional<std::filesystem::path>& config_dir, const LastGood& last_good);

    // Folds one read file into this record; refused values are logged at WARN
    // and keep their earlier value.
    void apply(PartialConfig file);

    // Logs references past what the record defines. Changes nothing.
    void validate() const;

    // Appends one user-facing problem, "; "-separated.
    static void warn(std::optional<std::string>& warnings, std::string_view message);

    // The desktop count published to other clients: the count less the trailing
    // desktops nobody else is shown, at least 1.
    uint32_t usable_desktops(const DesktopFacts& facts) const;

    FrameInset frame_inset(uint16_t frame_height, bool titlebar_shown, bool border_shown) const;

    // What a press does under `mouse` (the last equal binding wins).
    std::optional<MouseAction> mouse_action(MouseContext context, uint8_t button, uint16_t mods) const {
        return config::mouse_action(mouse, context, button, mods);
    }
    // The (button, mask) pairs to grab on every client window.
    std::vector<ButtonGrab> mouse_grabs() const { return config::mouse_grabs(mouse); }

    friend bool operator==(const Config&, const Config&) = default;
};

// The title-bar style with the `[menu-style]` font and size laid over it: what
// menus and the size readout are drawn with.
Titlebar menu_style(const Config& config);

// A desktop the configuration hides from cycling and the pager.
bool desktop_is_hidden(uint64_t d, const DesktopLayout& layout);
// A desktop of a monitor set that is absent, with no group on it.
bool desktop_is_dormant(uint64_t d, const DesktopLayout& layout, const DesktopFacts& facts);

// Counts, from end - 1 down to first, the desktops that other clients are not
// shown: hidden ones, and desktops of an absent monitor set that hold no group.
// Stops at the first desktop that does not count.
uint64_t trailing_unpublished_desktops(uint64_t first, uint64_t end, const Config& config,
                                       const DesktopFacts& facts);

// Lays the three border resources of a resource-manager text over `config`.
void apply_resources(Config& config, std::string_view resource_text);

// Reads one optional layer: nothing when the file does not exist, else the
// record or the user-facing problem (with the last good record, when there
// is one). `name` is the bare file name used in messages and `last_good`.
Layer load_partial_file(const std::filesystem::path& path, std::string_view name, LastGood* last_good = nullptr);

// The theme that config.toml names: a value with "/" is a path, else
// themes/<value>.toml of config_dir. Problems are logged and come back as
// their user-facing text (with the last good theme, when there is one).
Layer load_theme(const std::optional<std::filesystem::path>& config_dir, std::string_view value,
                 LastGood* last_good = nullptr);

// `[[menu]]` entries to items; entries without a label go with their submenu.
std::vector<MenuItem> to_menu_items(const std::vector<PartialMenuItem>& entries);

// `[[slit-rule]]` entries to rules; entries without a class are dropped.
std::vector<SlitRule> to_slit_rules(const std::vector<PartialSlitRule>& entries);

// Logs menu entries that cannot do what they say, depth first.
void validate_menu(const std::vector<MenuItem>& items);

}  // namespace halvane::config
