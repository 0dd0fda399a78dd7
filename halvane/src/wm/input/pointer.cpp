// Button presses: one road decides who gets each press (the lock's shields,
// the banner, an open menu, the root, the pager, the slits, then a client
// and its frame), the mouse bindings and what they run, clicks on title bars
// with the double click, and the button grabs for modifier bindings.
#include "log.h"
#include "render/renderer.h"
#include "wm/model/drags.h"
#include "wm/model/tabs.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
using MK = config::MouseAction::Kind;

// A click on the root: the monitor set under it becomes the active one, then
// its root binding runs.
Result<void> root_click(Wm& wm, const x::InputEvent& ev) {
    size_t set = wm.monitor_set_at(ev.root_x, ev.root_y);
    if (set != wm.active_set) {
        wm.active_set = set;
        if (auto r = wm.publish_current_desktop(); !r) return r;
    }
    auto action = wm.config.mouse_action(config::MouseContext::Root, ev.detail, 0);
    if (!action) return {};
    return wm.execute_mouse_action(*action, std::nullopt, ev.root_x, ev.root_y);
}

// A press that belongs to a managed client or its frame.
Result<void> client_press(Wm& wm, const x::InputEvent& ev, uint16_t mods) {
    std::optional<Window> target = ev.child ? wm.managed_client_of(ev.child) : std::nullopt;
    if (!target) target = wm.managed_client_of(ev.event);
    if (!target) return {};
    const Window t = *target;
    const Group* g = wm.group_of_window(t);
    const bool on_frame = g && ev.event == g->frame;
    const std::optional<GroupId> gid = wm.group_id_of(t);
    const bool was_focused = wm.focused && gid && wm.group_id_of(*wm.focused) == gid;
    // Copied now: the focus change repaints the frame and replaces them.
    const TabRects rects = wm.tab_bar_hit_rects(t);
    if (auto r = wm.focus_window(t, FocusCause::Click); !r) return r;
    if (auto r = wm.raise_group(t); !r) return r;

    if (mods != 0) {
        auto action = wm.config.mouse_action(config::MouseContext::Window, ev.detail, mods);
        if (!action) return {};
        if (action->kind == MK::Move) {
            auto handled = wm.tab_drag_snapshot(t, ev.root_x, ev.root_y, rects);
            if (!handled) return fail(handled.error());
            if (*handled) return {};
        }
        return wm.execute_mouse_action(*action, t, ev.root_x, ev.root_y);
    }
    // A plain click inside the client came through the click-to-focus grab:
    // the replay hands it on.
    if (!on_frame) return {};
    g = wm.group_of_window(t);
    if (!g) return {};
    const FrameStyle style = frame_style(wm.config);
    const bool in_bar = input::in_titlebar(frame_facts(*g), style, ev.event_x, ev.event_y);
    const bool has_bar = g->decor.titlebar && style.titlebar_height > 0;
    auto titlebar_binding = [&]() -> Result<void> {
        auto action = wm.config.mouse_action(config::MouseContext::Titlebar, ev.detail, 0);
        if (!action) return {};
        return wm.run_titlebar_binding(*action, t, ev, rects);
    };
    if (ev.detail == x::button::LEFT) {
        if (auto edges = wm.grip_edges_at(t, ev.event_x, ev.event_y))
            return wm.begin_drag(t, ev.root_x, ev.root_y, *edges);
        if (in_bar) return wm.titlebar_click(t, ev, was_focused, rects);
        // A window with a border only is moved by its border.
        if (!has_bar) return titlebar_binding();
        if (auto edges = wm.border_edges_at(t, ev.event_x, ev.event_y))
            return wm.begin_drag(t, ev.root_x, ev.root_y, *edges);
        return {};
    }
    if (ev.detail == x::button::RIGHT && in_bar) {
        if (auto i = render::nonempty_rect_at(rects.icons, ev.event_x, ev.event_y); i && *i < g->windows.size())
            return wm.open_tab_menu(g->windows[*i], ev.root_x, ev.root_y);
    }
    return titlebar_binding();
}

Result<void> press_road(Wm& wm, const x::InputEvent& ev) {
    log::trace("halvane::wm", "button press event=0x{:x} child=0x{:x} button={} state=0x{:x} root=({},{})", ev.event,
               ev.child, ev.detail, ev.state, ev.root_x, ev.root_y);
    // A shield over a slit under the window lock: the press reaches nothing.
    if (wm.is_lock_shield(ev.event) || (ev.child && wm.is_lock_shield(ev.child))) return wm.show_lock_banner();
    auto hidden = wm.hide_banner();
    if (!hidden) return fail(hidden.error());
    if (*hidden) return {};
    if (wm.menu) return wm.handle_menu_press(ev.detail, ev.root_x, ev.root_y);
    const uint16_t mods = ev.state & KEY_MOD_MASK;
    if (ev.event == wm.root && mods == 0) return root_click(wm, ev);
    if (auto d = workspace::pager_cell_at(wm.pager_windows, ev.event, ev.event_x, ev.event_y))
        return wm.switch_desktop(*d);
    // The menu button on a slit opens the slit menu for the dock application
    // under the pointer, or for the slit alone; other buttons do nothing.
    if (auto slit = wm.slit_of_window(ev.event)) {
        if (ev.detail != x::button::RIGHT) return {};
        return wm.open_slit_menu(*slit, wm.dockapp_at(*slit, ev.event_x, ev.event_y), ev.root_x, ev.root_y);
    }
    return client_press(wm, ev, mods);
}

}  // namespace

// Click-to-focus grabs the pointer synchronously; replaying the press hands it
// to the client and lets the pointer go again, whatever happened before. A
// modifier binding's press over a frame, through the root's grab, is ours: the
// pointer is let go with the grab kept for the drag it may start.
Result<void> Wm::handle_button_press(const x::InputEvent& ev) {
    const bool via_root = ev.event == root && (ev.state & KEY_MOD_MASK) != 0;
    const bool binding = via_root && group_of_frame(*this, ev.child);
    // Over another window the press is that window's: it is handled where the
    // replay takes it, not twice. The banner and an open menu select no press
    // of their own, so theirs come back to the root and stay on the road.
    if (via_root && !binding && ev.child != 0 && ev.child != banner_window && !menu)
        return conn->allow_events(x::Allow::ReplayPointer, x::CURRENT_TIME);
    auto r = press_road(*this, ev);
    // A click that focused a window reaches it after the focus does.
    if (r) r = settle_focus();
    auto allowed = conn->allow_events(binding ? x::Allow::AsyncPointer : x::Allow::ReplayPointer, x::CURRENT_TIME);
    return r ? allowed : r;
}

Result<void> Wm::execute_mouse_action(const config::MouseAction& action, std::optional<Window> w, int16_t x,
                                      int16_t y) {
    auto start = [&](Drag::Kind kind, ResizeEdges edges) -> Result<void> {
        const Group* g = w ? group_of_window(*w) : nullptr;
        if (!g) return {};
        Drag d;
        d.kind = kind;
        d.edges = edges;
        d.window = *w;
        d.start_x = x;
        d.start_y = y;
        d.start_rect = g->frame_rect();
        return change_active_pointer_grab(d);
    };
    auto on_window = [&](auto&& op) -> Result<void> { return w ? op(*w) : Result<void>{}; };
    switch (action.kind) {
    case MK::Move: return start(Drag::Kind::Move, {});
    case MK::Resize: return start(Drag::Kind::Resize, ResizeEdges{false, true, false, true});
    case MK::Group: {
        // The desktop's own group merges with none: no drag that could only be refused.
        const Group* g = w ? group_of_window(*w) : nullptr;
        if (!g || holds_desktop_window(*this, *g)) return {};
        Drag d;
        d.kind = Drag::Kind::Group;
        d.window = *w;
        return change_active_pointer_grab(d);
    }
    case MK::Raise: return on_window([&](Window v) { return raise_group(v); });
    case MK::Lower:
        return on_window([&](Window v) -> Result<void> {
            const Group* g = group_of_window(v);
            if (!g) return {};
            return restack_layers({{g->frame, StackMode::Below}});
        });
    case MK::Shade: return on_window([&](Window v) { return toggle_shade(v); });
    case MK::Maximize: return on_window([&](Window v) { return toggle_maximize(v); });
    case MK::Minimize: return on_window([&](Window v) { return iconify_group(v); });
    case MK::Close: return on_window([&](Window v) { return close_window(v); });
    case MK::WindowMenu: return on_window([&](Window v) { return open_window_menu(v, x, y); });
    case MK::WindowList: return open_window_list(x, y);
    case MK::RootMenu: return open_root_menu(x, y);
    case MK::NextTab: return cycle_tab(true);
    case MK::PrevTab: return cycle_tab(false);
    case MK::Spawn: {
        auto refused = lock_refuses("spawn");
        if (!refused) return fail(refused.error());
        if (*refused) return {};
        return exec_command(action.command);
    }
    case MK::None: return {};
    }
    return {};
}

Result<void> Wm::run_titlebar_binding(const config::MouseAction& action, Window w, const x::InputEvent& ev,
                                      const TabRects& rects) {
    if (action.kind == MK::WindowMenu) {
        const Group* g = group_of_window(w);
        if (auto i = group::hit_index(rects.tabs, ev.event_x, ev.event_y); g && i && *i < g->windows.size())
            return open_window_menu(g->windows[*i], ev.root_x, ev.root_y);
    }
    return execute_mouse_action(action, w, ev.root_x, ev.root_y);
}

Result<void> Wm::run_titlebar_click_binding(Window w, const x::InputEvent& ev, const TabRects& rects) {
    auto action = config.mouse_action(config::MouseContext::Titlebar, x::button::LEFT, 0);
    if (!action) return {};
    return run_titlebar_binding(*action, w, ev, rects);
}

Result<void> Wm::titlebar_click(Window w, const x::InputEvent& ev, bool was_focused, const TabRects& rects) {
    const bool double_click = input::is_double_click(last_titlebar_click, w, ev.time);
    last_titlebar_click = {w, ev.time};
    auto gid = group_id_of(w);
    if (!gid || !groups.contains(*gid)) return {};
    Group& g = groups.at(*gid);
    for (const render::ButtonHit& b : g.buttons) {
        if (!b.rect.contains(ev.event_x, ev.event_y)) continue;
        // The button acts on release, and only over itself.
        g.pressed = b.kind;
        Drag d;
        d.kind = Drag::Kind::TitlebarButton;
        d.button = b.kind;
        d.window = w;
        d.button_rect = b.rect;
        drag = d;
        return redraw_group_frame(w);
    }
    if (auto i = render::nonempty_rect_at(rects.icons, ev.event_x, ev.event_y); i && *i < g.windows.size())
        return open_window_menu(g.windows[*i], ev.root_x, ev.root_y);
    auto i = group::hit_index(rects.tabs, ev.event_x, ev.event_y);
    if (!i || *i >= g.windows.size()) {
        if (double_click) return toggle_shade(w);
        return run_titlebar_click_binding(w, ev, rects);
    }
    if (double_click && *i == g.active) return toggle_shade(w);
    Window target = w;
    if (g.windows.size() >= 2 && *i != g.active &&
        !(config.tab_click == config::TabClick::KeepTab && !was_focused)) {
        target = g.windows[*i];
        if (auto r = select_tab(*gid, *i); !r) return r;
    }
    return run_titlebar_click_binding(target, ev, rects);
}

Result<void> Wm::titlebar_button_action(Window w, config::ButtonKind kind, int16_t x, int16_t y) {
    switch (kind) {
    case config::ButtonKind::Close: return close_window(w);
    case config::ButtonKind::Maximize: return toggle_maximize(w);
    case config::ButtonKind::Minimize: return iconify_group(w);
    case config::ButtonKind::Shade: return toggle_shade(w);
    case config::ButtonKind::Stick: return toggle_sticky(w);
    case config::ButtonKind::Menu: return open_window_menu(w, x, y);
    }
    return {};
}

TabRects Wm::tab_bar_hit_rects(Window w) const {
    auto gid = group_id_of(w);
    auto it = gid ? groups.find(*gid) : groups.end();
    if (it == groups.end()) return {};
    return {it->second.tabs, it->second.icons};
}

// Only window bindings with a modifier: a plain button belongs to the client
// (button 1 reaches us through the click-to-focus grab and is replayed). They
// are grabbed once, on the root, and the pointer waits for our answer: a press
// over a frame is the binding's, any other goes on to the window under it.
// Grabbed on every frame instead, they cost the server a few kilobytes each.
Result<void> Wm::grab_mouse_bindings() {
    constexpr uint16_t MASK = x::mask::BUTTON_PRESS | x::mask::BUTTON_RELEASE | x::mask::POINTER_MOTION;
    if (auto r = conn->ungrab_button(x::button::ANY, root, x::modmask::ANY); !r) return r;
    // No lock may matter: Caps Lock, Num Lock, Scroll Lock.
    const std::vector<uint16_t> locks = input::lock_combinations(keymap.lock_mods());
    for (const config::ButtonGrab& g : config.mouse_grabs()) {
        if (g.button < 1 || g.button > 5) continue;
        for (uint16_t extra : locks)
            if (auto r = conn->grab_button(false, root, MASK, x::GrabMode::Sync, x::GrabMode::Async, x::NONE, x::NONE,
                                           g.button, uint16_t(g.mods | extra));
                !r)
                return r;
    }
    return {};
}

Result<void> Wm::grab_click_to_focus(Window w) {
    for (uint16_t mods : input::lock_combinations(keymap.lock_mods()))
        if (auto r = conn->grab_button(true, w, x::mask::BUTTON_PRESS, x::GrabMode::Sync, x::GrabMode::Async, x::NONE,
                                       x::NONE, x::button::LEFT, mods);
            !r)
            return r;
    return {};
}

}  // namespace halvane::wm
