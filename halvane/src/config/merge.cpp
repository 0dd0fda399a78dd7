// Folding one read configuration file into the resolved record.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/debug.h"
#include "common/utf8.h"
#include "config/config.h"
#include "keys/keys.h"
#include "log.h"

namespace halvane::config {

namespace {

constexpr std::string_view TARGET = "halvane::config";
// Every desktop count is clamped into 1..=64, and so is the total across monitor blocks.
constexpr uint64_t MAX_DESKTOPS = 64;

uint64_t clamp_count(uint64_t n) { return std::clamp<uint64_t>(n, 1, MAX_DESKTOPS); }

// Cuts `v` to n entries or fills it up with fill(position).
template <class F>
void fit(std::vector<std::string>& v, uint64_t n, F fill) {
    // Example: names {"a"} fitted to 3 with the numbering fill gives {"a", "2", "3"}.
    if (v.size() > n) v.resize(n);
    while (v.size() < n) v.push_back(fill(v.size()));
}

std::string empty_text(size_t) { return {}; }

// NaN becomes 1 because std::max would return the NaN unchanged.
float at_least_one(float v) { return std::isnan(v) ? 1.0f : std::max(v, 1.0f); }

// Monitor blocks add desktops after the primary monitor's count, and each accepted block takes the
// next range of indices. Example: count 4 with block A (count 3) and block B (no count) gives A
// indices 4..6, B indices 7..10 and a total count of 11.
void merge_monitor_blocks(DesktopLayout& d, std::vector<PartialMonitorSet> blocks) {
    const uint64_t primary = d.count;
    std::vector<MonitorSet> accepted;
    std::vector<std::string> names, backgrounds;
    std::vector<uint64_t> hidden;
    uint64_t next = primary;
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto& b = blocks[i];
        // Blocks with no output or a blank one are skipped; a repeated output keeps the earlier
        // block.
        if (!b.output || utf8::trim(*b.output).empty()) {
            log::warn(TARGET, "[[workspaces.monitor]] #{} has no output name; ignored", i + 1);
            continue;
        }
        const std::string& output = *b.output;
        if (std::any_of(accepted.begin(), accepted.end(), [&](const MonitorSet& s) { return s.output == output; })) {
            log::warn(TARGET, "[[workspaces.monitor]] output {} listed twice; later block ignored",
                      debug::str(output));
            continue;
        }
        uint64_t n = clamp_count(b.count.value_or(4));
        // k is the part of the block that still fits under 64, so a block near the limit is cut
        // rather than dropped. Example: next 62 and count 5 give k 2.
        uint64_t k = next >= MAX_DESKTOPS ? 0 : std::min(n, MAX_DESKTOPS - next);
        if (k == 0) {
            log::warn(TARGET, "[[workspaces.monitor]] {}: desktop limit (64) reached; ignored", output);
            continue;
        }
        auto block_names = b.names.value_or(std::vector<std::string>{});
        // Missing names are the 1-based desktop numbers, continuing from the blocks before.
        fit(block_names, k, [&](size_t pos) { return std::to_string(next + pos + 1); });
        names.insert(names.end(), block_names.begin(), block_names.end());
        if (b.hidden) hidden_indices(hidden, *b.hidden, k, next);
        auto block_backgrounds = b.backgrounds.value_or(std::vector<std::string>{});
        fit(block_backgrounds, k, empty_text);
        backgrounds.insert(backgrounds.end(), block_backgrounds.begin(), block_backgrounds.end());
        accepted.push_back({output, next, k});
        next += k;
    }
    // With no accepted block the layout, including any earlier monitor sets, is left as it was.
    if (accepted.empty()) return;

    // Top-level hidden entries past the primary monitor are dropped, because those indices now
    // belong to monitor blocks.
    std::erase_if(d.hidden, [&](uint64_t h) {
        if (h < primary) return false;
        log::warn(TARGET,
                  "[workspaces] hidden lists desktop {} but the primary monitor only has {}; ignored (hide a "
                  "[[workspaces.monitor]] desktop with that block's own `hidden`)",
                  h + 1, primary);
        return true;
    });
    // The primary's names and backgrounds are brought to exactly primary entries, so the block
    // entries start at index primary.
    fit(d.names, primary, [](size_t pos) { return std::to_string(pos + 1); });
    fit(d.backgrounds, primary, empty_text);
    d.names.insert(d.names.end(), names.begin(), names.end());
    d.backgrounds.insert(d.backgrounds.end(), backgrounds.begin(), backgrounds.end());
    d.hidden.insert(d.hidden.end(), hidden.begin(), hidden.end());
    d.count = next;
    // The accepted blocks replace any monitor sets of an earlier layer.
    d.monitor_sets = std::move(accepted);
}

// A later layer's count can leave the monitor sets of an earlier one reaching
// past the last desktop; the core indexes names, backgrounds and desktops by
// them, so cut them back to what exists. Names and backgrounds of a layout
// with monitor sets stay exactly count long.
void clip_monitor_sets(DesktopLayout& d) {
    if (d.monitor_sets.empty()) return;
    std::erase_if(d.monitor_sets, [&](MonitorSet& s) {
        // s.first >= count is checked first, so d.count - s.first below cannot wrap around.
        if (s.first >= d.count) {
            log::warn(TARGET, "[[workspaces.monitor]] {}: no desktop left below the desktop count {}; ignored",
                      s.output, d.count);
            return true;
        }
        if (s.count > d.count - s.first) {
            s.count = d.count - s.first;
            log::warn(TARGET, "[[workspaces.monitor]] {}: cut to {} desktops to fit the desktop count {}", s.output,
                      s.count, d.count);
        }
        return false;
    });
    fit(d.names, d.count, [](size_t pos) { return std::to_string(pos + 1); });
    fit(d.backgrounds, d.count, empty_text);
}

// Only the keys the file sets replace the layout's; a set count is clamped before the monitor
// blocks are merged, so those blocks start after it.
void merge_workspaces(DesktopLayout& d, PartialWorkspaces w) {
    if (w.count) d.count = clamp_count(*w.count);
    if (w.names) d.names = std::move(*w.names);
    if (w.hidden) {
        d.hidden.clear();
        // hidden is 1-based in the file and 0-based in the layout; 0 and 1 both become index 0.
        for (uint64_t n : *w.hidden) d.hidden.push_back(n == 0 ? 0 : n - 1);
    }
    if (w.backgrounds) d.backgrounds = std::move(*w.backgrounds);
    if (w.monitor) merge_monitor_blocks(d, std::move(*w.monitor));
    // Clipping runs after every workspaces layer, because a smaller count on its own can leave
    // earlier sets past the last desktop.
    clip_monitor_sets(d);
}

// Mouse bindings are appended to those of earlier layers rather than replacing them; an entry
// failing any check is skipped with a warning.
void merge_mouse(std::vector<MouseBinding>& out, const std::vector<PartialMouse>& entries) {
    for (const auto& e : entries) {
        std::optional<std::string> context;
        // The context is matched without regard to case; a missing one matches none of the words
        // and is skipped.
        if (e.context) context = utf8::ascii_lower(*e.context);
        MouseContext ctx;
        if (context == "root") ctx = MouseContext::Root;
        else if (context == "titlebar") ctx = MouseContext::Titlebar;
        else if (context == "window") ctx = MouseContext::Window;
        else {
            log::warn(TARGET, "[[mouse]] entry has unknown context {}; skipped", debug::opt(context));
            continue;
        }
        if (!e.button || *e.button < 1 || *e.button > 5) {
            log::warn(TARGET, "[[mouse]] entry needs button 1..=5; skipped");
            continue;
        }
        std::optional<MouseAction> action;
        if (e.action) action = MouseAction::parse(*e.action);
        if (!action) {
            log::warn(TARGET, "[[mouse]] entry has missing/unknown action; skipped");
            continue;
        }
        // An entry with no mods binds with mask 0.
        uint16_t mask = 0;
        if (e.mods) {
            auto m = keys::parse_mods(*e.mods);
            if (!m) {
                log::warn(TARGET, "[[mouse]] entry has an unknown modifier in {}; skipped", debug::str(*e.mods));
                continue;
            }
            mask = *m;
        }
        out.push_back({std::move(*action), mask, ctx, *e.button});
    }
}

// Accepts finite values in 0.0..=4.0 and leaves the field as it was otherwise.
void merge_tab_dim(float& field, std::optional<float> value, std::string_view key) {
    if (!value) return;
    float v = *value;
    if (std::isfinite(v) && v >= 0.0f && v <= 4.0f) {
        // Maps -0.0 to +0.0, since the comparison is true for both.
        field = v == 0.0f ? 0.0f : v;
        return;
    }
    log::warn(TARGET, "[titlebar] {} = {} is out of range (0.0..=4.0); ignored", key, debug::f32_display(v));
}

void merge_titlebar(Titlebar& t, PartialTitlebar p) {
    if (p.height) t.height = *p.height;
    if (p.tab_min_width) t.tab_min_width = *p.tab_min_width;
    if (p.tab_unfocused) t.tab_unfocused = *p.tab_unfocused;
    merge_tab_dim(t.tab_dim, p.tab_dim, "tab-dim");
    merge_tab_dim(t.tab_dim_focused, p.tab_dim_focused, "tab-dim-focused");
    if (p.bg) t.bg = *p.bg;
    if (p.bg_focused) t.bg_focused = *p.bg_focused;
    if (p.fg) t.fg = *p.fg;
    // These optional colours are set only when given, so a later layer can replace one but never
    // clear it.
    if (p.bg_to) t.bg_to = p.bg_to;
    if (p.bg_focused_to) t.bg_focused_to = p.bg_focused_to;
    if (p.fg_unfocused) t.fg_unfocused = p.fg_unfocused;
    // An empty font list leaves the current font.
    if (p.font && !p.font->empty()) t.font = std::move(*p.font);
    if (p.font_size) t.font_size = at_least_one(*p.font_size);
    if (p.left) t.left = collect_buttons(*p.left);
    if (p.right) t.right = collect_buttons(*p.right);
    if (p.buttons) {
        // Entries in file order: of two words naming one kind, the later wins.
        for (auto& [word, images] : *p.buttons) {
            // Unknown button words and entries without an image are skipped.
            auto kind = ButtonKind::parse(word);
            if (!kind || !images.image) continue;
            t.buttons[*kind] = ButtonImages{std::move(*images.image), std::move(images.focus),
                                            std::move(images.pressed)};
        }
    }
}

}  // namespace

// Builds menu items recursively; an item without a label is dropped along with its submenu, and a
// missing command becomes an empty string.
std::vector<MenuItem> to_menu_items(const std::vector<PartialMenuItem>& entries) {
    std::vector<MenuItem> out;
    for (const auto& e : entries) {
        if (!e.label) continue;
        MenuItem item;
        item.label = *e.label;
        item.command = e.command.value_or("");
        if (e.submenu) item.submenu = to_menu_items(*e.submenu);
        item.icon = e.icon;
        out.push_back(std::move(item));
    }
    return out;
}

// A rule needs a class; a non-empty slits list wins over slit, and with neither the rule goes to
// slit 0.
std::vector<SlitRule> to_slit_rules(const std::vector<PartialSlitRule>& entries) {
    std::vector<SlitRule> out;
    for (const auto& e : entries) {
        if (!e.class_) continue;
        SlitRule rule{*e.class_, {}};
        if (e.slits && !e.slits->empty()) rule.slits = *e.slits;
        else rule.slits = {e.slit.value_or(0)};
        out.push_back(std::move(rule));
    }
    return out;
}

// Folds one file over the current record: each key the file sets replaces the value, and unset
// keys keep what earlier layers gave. Lists such as menu, window rules and slits are replaced
// whole, while mouse bindings are appended.
void Config::apply(PartialConfig f) {
    if (f.border_width) border_width = *f.border_width;
    if (f.border_color) border_color = *f.border_color;
    if (f.border_color_focused) border_color_focused = *f.border_color_focused;
    if (f.desktop_color) desktop_color = *f.desktop_color;
    if (f.mod_key) mod_mask = *f.mod_key;
    if (f.focus) focus = *f.focus;
    if (f.placement) placement = *f.placement;

    if (f.workspaces) merge_workspaces(desktops, std::move(*f.workspaces));

    if (f.pager) pager = *f.pager;
    if (f.menu) menu = to_menu_items(*f.menu);
    if (f.tab_click) tab_click = *f.tab_click;

    // The older boolean first, so an `auto-group` of the same file wins.
    if (f.auto_group_same_class) auto_group = *f.auto_group_same_class ? AutoGroup::SameClass : AutoGroup::Off;
    if (f.auto_group) auto_group = *f.auto_group;

    if (f.confirm_quit) confirm_quit = *f.confirm_quit;
    if (f.fullscreen) fullscreen = *f.fullscreen;
    if (f.cycle_minimized) cycle_minimized = *f.cycle_minimized;

    if (f.gaps) {
        // Gaps start from a default Gaps the first time any layer sets them; after that only the
        // given sides change.
        Gaps g = gaps.value_or(Gaps{});
        if (f.gaps->screen) g.screen = *f.gaps->screen;
        if (f.gaps->window) g.window = *f.gaps->window;
        gaps = g;
    }

    if (f.grips) {
        if (f.grips->edges) {
            // Any word other than both, top or bottom turns off both grips.
            std::string word = utf8::ascii_lower(*f.grips->edges);
            grips.top = word == "both" || word == "top";
            grips.bottom = word == "both" || word == "bottom";
        }
        // The grip width is kept at 2 or more.
        if (f.grips->width) grips.width = std::max<uint16_t>(*f.grips->width, 2);
        if (f.grips->corner) grips.corner = *f.grips->corner;
    }

    if (f.corners) {
        if (f.corners->radius) corners.radius = *f.corners->radius;
        if (f.corners->top) corners.top = *f.corners->top;
        if (f.corners->bottom) corners.bottom = *f.corners->bottom;
    }

    if (f.window_rule) window_rules = collect_window_rules(*f.window_rule);
    if (f.mouse) merge_mouse(mouse, *f.mouse);
    if (f.slit) slits = collect_slits(*f.slit);
    if (f.slit_rule) slit_rules = to_slit_rules(*f.slit_rule);

    // The tables are byte-ordered maps, so the pairs come out sorted by key.
    if (f.keys) keys.assign(f.keys->begin(), f.keys->end());
    if (f.chords) chords.assign(f.chords->begin(), f.chords->end());

    if (f.chord_leader) chord_leader = std::move(*f.chord_leader);
    if (f.argument_key) argument_key = std::move(*f.argument_key);
    // chord-leader-u is applied after argument-key, so it wins over argument-key in the same file.
    if (f.chord_leader_u) {
        log::warn(TARGET, "chord-leader-u is deprecated: use argument-key (Super+u is now the universal argument)");
        argument_key = std::move(*f.chord_leader_u);
    }
    // chords-u is still read, so a file using it parses, but it is never applied.
    if (f.chords_u) {
        log::warn(TARGET,
                  "[chords-u] is no longer supported (Super+u is the universal argument, see halvane(1) UNIVERSAL "
                  "ARGUMENT); ignored");
    }

    if (f.snap) {
        if (f.snap->edges) snap.edges = *f.snap->edges;
        if (f.snap->windows) snap.windows = *f.snap->windows;
        if (f.snap->gap) snap.gap = *f.snap->gap;
        if (f.snap->distance) snap.distance = *f.snap->distance;
    }

    if (f.titlebar) merge_titlebar(titlebar, std::move(*f.titlebar));

    if (f.menu_style) {
        if (f.menu_style->font_size) menu_style.font_size = at_least_one(*f.menu_style->font_size);
        if (f.menu_style->font && !f.menu_style->font->empty()) menu_style.font = std::move(*f.menu_style->font);
    }
    // `theme` is only looked at in config.toml, by the loader.
}

}  // namespace halvane::config
