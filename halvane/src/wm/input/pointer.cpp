// Button presses: a press while the banner shows only hides it, an open menu
// takes every press, a plain root click runs its root binding (the menus so
// far), a click on a pager cell switches to its desktop, and the menu button
// on a slit opens the slit menu. Title-bar clicks and the other mouse
// bindings join here.
#include "wm/wm.h"

namespace halvane::wm {

namespace {

Result<void> root_click(Wm& wm, const x::InputEvent& ev) {
    auto action = wm.config.mouse_action(config::MouseContext::Root, ev.detail, 0);
    if (!action) return {};
    switch (action->kind) {
    case config::MouseAction::Kind::RootMenu: return wm.open_root_menu(ev.root_x, ev.root_y);
    case config::MouseAction::Kind::WindowList: return wm.open_window_list(ev.root_x, ev.root_y);
    default: return {};
    }
}

Result<void> press_road(Wm& wm, const x::InputEvent& ev) {
    auto hidden = wm.hide_banner();
    if (!hidden) return fail(hidden.error());
    if (*hidden) return {};
    if (wm.menu) return wm.handle_menu_press(ev.root_x, ev.root_y);
    if (ev.event == wm.root && (ev.state & KEY_MOD_MASK) == 0) return root_click(wm, ev);
    if (auto d = workspace::pager_cell_at(wm.pager_windows, ev.event, ev.event_x, ev.event_y))
        return wm.switch_desktop(*d);
    // The menu button on a slit opens the slit menu for the dock application
    // under the pointer, or for the slit alone.
    if (auto slit = wm.slit_of_window(ev.event)) {
        if (ev.detail != x::button::RIGHT) return {};
        return wm.open_slit_menu(*slit, wm.dockapp_at(*slit, ev.event_x, ev.event_y), ev.root_x, ev.root_y);
    }
    return {};
}

}  // namespace

// Click-to-focus grabs the pointer synchronously; replaying the press hands it
// to the client and lets the pointer go again, whatever happened before.
// A press on a lock shield only brings the lock banner back.
Result<void> Wm::handle_button_press(const x::InputEvent& ev) {
    const bool shielded = is_lock_shield(ev.event) || (ev.child != 0 && is_lock_shield(ev.child));
    auto r = shielded ? show_lock_banner() : press_road(*this, ev);
    auto replayed = conn->allow_events(x::Allow::ReplayPointer, x::CURRENT_TIME);
    return r ? replayed : r;
}

}  // namespace halvane::wm
