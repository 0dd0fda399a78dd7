// The action executor: the one road from a key, a chord, an argument's
// repetition or a menu row to the operation an action names, past the window
// lock. Its rules are model/executor.h.
#include "log.h"
#include "wm/model/executor.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::input";
using K = Action::Kind;

// Whether a group counts as shown on its monitor for the focus-monitor search.
bool shown_on(const Wm& wm, const Group& g, const Rect& monitor) {
    if (g.iconified || !wm.desktop_is_shown(g.desktop)) return false;
    auto [cx, cy] = rect_centre(g.frame_rect());
    return monitor.contains(cx, cy);
}

// An action that needs the focused window says so when there is none: its
// "action:" line alone would read as work done.
Result<void> nothing_focused(const Action& action) {
    log::debug(TARGET, "no focused window for {}; nothing done", action);
    return {};
}

// RootMenu, WindowMenu, WindowList from a key: at the pointer, the window menu
// at the focused frame's corner.
Result<void> open_menu_from_key(Wm& wm, Action::Kind kind) {
    auto pointer = wm.conn->query_pointer(wm.root);
    if (!pointer) return fail(Error(pointer.error()));
    int16_t x = pointer->root_x, y = pointer->root_y;
    if (kind == K::WindowMenu) {
        if (const Group* g = wm.group_of_window(*wm.focused)) {
            x = Rect::clamp_coord(int32_t(g->x) + 8);
            y = Rect::clamp_coord(int32_t(g->y) + 8);
        }
    }
    Result<void> opened = kind == K::RootMenu     ? wm.open_root_menu(x, y)
                          : kind == K::WindowMenu ? wm.open_window_menu(*wm.focused, x, y)
                                                  : wm.open_window_list(x, y);
    if (!opened) return opened;
    // Opened from the keyboard, a menu starts on its first row.
    if (wm.menu && !wm.menu->rows.empty() && wm.menu->highlighted != size_t{0}) {
        wm.menu->highlighted = 0;
        return wm.redraw_menu();
    }
    return {};
}

// The focused group's centre, else the centre of the monitor under the pointer.
Result<void> focus_monitor(Wm& wm, const MonitorTarget& target) {
    const Group* g = wm.focused ? wm.group_of_window(*wm.focused) : nullptr;
    auto from = g ? rect_centre(g->frame_rect()) : rect_centre(wm.monitor_at_pointer());
    auto monitor = wm.resolve_monitor_target(target, from.first, from.second);
    if (!monitor) {
        log::debug("halvane::wm::workspace", "focus-monitor: no such monitor {}", target);
        return {};
    }
    auto [px, py] = rect_centre(*monitor);
    size_t set = wm.monitor_set_at(px, py);
    if (set != wm.active_set) {
        wm.active_set = set;
        if (auto r = wm.publish_current_desktop(); !r) return r;
    }
    auto tree = wm.conn->query_tree(wm.root);
    // As a fallback picks: a desktop window only when nothing else there takes the focus.
    std::optional<Window> found = wm.fallback_pick(
        tree ? &tree->children : nullptr, [&](GroupId, const Group& g) { return shown_on(wm, g, *monitor); });
    if (found) {
        if (auto r = wm.focus_window(*found, FocusCause::Fallback); !r) return r;
        if (auto r = wm.raise_group(*found); !r) return r;
        if (auto id = wm.group_id_of(*found); id && wm.clients.contains(*found)) return wm.warp_pointer_to_group(*id);
        return {};
    }
    if (auto r = wm.focus_none(); !r) return r;
    return wm.conn->warp_pointer(x::NONE, wm.root, 0, 0, 0, 0, px, py);
}

}  // namespace

Result<void> Wm::execute_action(Action action) {
    log::debug(TARGET, "action: {}", action);
    if (!input::lock_exempt(action.kind)) {
        auto refused = lock_refuses("action");
        if (!refused) return fail(refused.error());
        if (*refused) return {};
    }
    // Most actions act on the focused window and do nothing without one.
    const std::optional<Window> w = focused;
    auto on_focus = [&](auto&& op) -> Result<void> { return w ? op(*w) : nothing_focused(action); };
    switch (action.kind) {
    case K::Spawn: return exec_command(action.text);
    case K::SendKeys: {
        auto combo = halvane::keys::parse_combo(action.text, config.mod_mask);
        return combo ? send_keys(combo->mask, combo->keysym) : Result<void>{};
    }
    case K::Close: return on_focus([&](Window f) { return close_window(f); });
    case K::Kill: return on_focus([&](Window f) { return force_kill(f); });
    case K::Quit:
        if (config.confirm_quit) return open_logout_menu();
        running = false;
        return {};
    case K::Reconfigure: return reconfigure();
    case K::Restart: return request_restart();
    case K::Center:
        return on_focus([&](Window f) {
            return center_window(f, action.center.horizontal, action.center.vertical, action.center.free);
        });
    case K::NextTab: return cycle_tab(true);
    case K::PrevTab: return cycle_tab(false);
    case K::MoveTabLeft: return on_focus([&](Window f) { return move_tab_step(f, false); });
    case K::MoveTabRight: return on_focus([&](Window f) { return move_tab_step(f, true); });
    case K::NextWindow: return cycle_windows(true, false);
    case K::PrevWindow: return cycle_windows(false, false);
    case K::NextWindowOnMonitor: return cycle_windows(true, true);
    case K::PrevWindowOnMonitor: return cycle_windows(false, true);
    case K::LastWindow:
        // A window that takes no keys alone in its group (it had them only
        // from its own program) is passed over.
        if (prev_focus && clients.contains(*prev_focus) && may_take_focus(prev_focus, FocusCause::Activation)) {
            if (!focused || *focused != *prev_focus) return activate_window(*prev_focus);
        }
        return cycle_windows(true, false);
    case K::Detach: return on_focus([&](Window f) { return detach_window(f); });
    case K::GoToDesktop: return switch_desktop(action.desktop);
    case K::DesktopNext: return cycle_desktop(true);
    case K::DesktopPrev: return cycle_desktop(false);
    case K::MoveToDesktop:
        return on_focus([&](Window f) { return move_group_to_desktop(f, static_cast<uint32_t>(action.desktop)); });
    case K::ToggleSticky: return on_focus([&](Window f) { return toggle_sticky(f); });
    case K::ToggleAbove: return on_focus([&](Window f) { return toggle_above(f); });
    case K::Iconify: return on_focus([&](Window f) { return iconify_group(f); });
    case K::ToggleMaximize: return on_focus([&](Window f) { return toggle_maximize(f); });
    case K::ToggleFullscreen:
        return on_focus([&](Window f) {
            const Group* g = group_of_window(f);
            return set_fullscreen(f, !g || !g->fullscreen);
        });
    case K::FullscreenCover: return on_focus([&](Window f) { return toggle_fullscreen_cover(f); });
    case K::FullscreenFill: return on_focus([&](Window f) { return toggle_fullscreen_fill(f); });
    case K::Shade: return on_focus([&](Window f) { return toggle_shade(f); });
    case K::Cancel: return {};
    case K::ShowDesktop: return set_show_desktop(!showing_desktop);
    case K::MoveBy: return on_focus([&](Window f) { return move_group_by(f, action.dx, action.dy); });
    case K::MoveToMonitor: return on_focus([&](Window f) { return move_to_monitor(f, action.monitor); });
    case K::FocusMonitor: return focus_monitor(*this, action.monitor);
    case K::WindowMenu:
        if (!w) return nothing_focused(action);
        return open_menu_from_key(*this, action.kind);
    case K::RootMenu:
    case K::WindowList: return open_menu_from_key(*this, action.kind);
    case K::FocusSlit: return focus_slit(action.slit);
    case K::ToggleLock: return toggle_lock();
    }
    return {};
}

}  // namespace halvane::wm
