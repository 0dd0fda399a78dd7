// Menu actions: the menu is closed first, so whatever the row runs never meets
// the menu's grabs; then the row's action runs.
#include "config/files.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {

constexpr std::string_view TARGET = "halvane::wm::menu";

// Each window op goes to the Wm method for `a.window`; `a.flag`, `a.desktop` and `a.target` are
// read only by the ops that use them.
Result<void> run_window_op(Wm& wm, const MenuAction& a) {
    const Window w = a.window;
    switch (a.op) {
    case WindowOp::Close: return wm.close_window(w);
    case WindowOp::Center: return wm.center_window(w, true, true, a.flag);
    case WindowOp::ToggleSticky: return wm.toggle_sticky(w);
    case WindowOp::ToggleAbove: return wm.toggle_above(w);
    case WindowOp::Minimize: return wm.iconify_group(w);
    case WindowOp::ToggleMaximize: return wm.toggle_maximize(w);
    case WindowOp::ToggleFullscreen: {
        // The toggle asks for fullscreen when the window has no group or its group is not
        // fullscreen, and leaves fullscreen otherwise.
        const Group* g = wm.group_of_window(w);
        return wm.set_fullscreen(w, !g || !g->fullscreen);
    }
    case WindowOp::ToggleMovie: return wm.toggle_fullscreen_cover(w);
    case WindowOp::ToggleShade: return wm.toggle_shade(w);
    case WindowOp::ToDesktop: return wm.move_group_to_desktop(w, a.desktop);
    case WindowOp::MergeWindow: return wm.merge_window_into(w, a.target);
    case WindowOp::MergeGroup: return wm.merge_group_into(w, a.target);
    case WindowOp::Detach: return wm.detach_window(w);
    case WindowOp::MoveTab: return wm.move_tab_step(w, a.flag);
    case WindowOp::Kill: return wm.force_kill(w);
    }
    // Reached only for an op value outside the listed cases; it does nothing.
    return {};
}

// Each submenu opens at the activation point. GroupWith and MergeGroupWith share open_group_menu
// and differ only in the op their rows will carry.
Result<void> open_submenu(Wm& wm, const SubmenuSource& s, int16_t x, int16_t y) {
    switch (s.kind) {
    case SubmenuSource::Kind::Path: return wm.open_path_menu(s.path, x, y);
    case SubmenuSource::Kind::Themes: return wm.open_theme_menu(x, y);
    case SubmenuSource::Kind::GroupWith: return wm.open_group_menu(s.window, WindowOp::MergeWindow, x, y);
    case SubmenuSource::Kind::MergeGroupWith: return wm.open_group_menu(s.window, WindowOp::MergeGroup, x, y);
    case SubmenuSource::Kind::SendToDesktop: return wm.open_desktop_menu(s.window, x, y);
    }
    return {};
}

Result<void> select_theme(Wm& wm, const std::string& name) {
    // A theme that cannot be selected is logged and reported as success, so no reconfigure follows
    // and the running theme stays.
    if (auto r = config::select_theme(name); !r) {
        log::warn(TARGET, "could not set theme {}: {}", name, r.error().message);
        return {};
    }
    log::info(TARGET, "theme set to {}", name);
    return wm.reconfigure();
}

}  // namespace

// A `row` of nullopt, such as a press outside the rows, or past the closed menu's rows, only
// closes the menu.
Result<void> Wm::activate_menu_row(std::optional<size_t> row, int16_t x, int16_t y, bool by_key) {
    auto closed = close_menu();
    if (!closed) return fail(closed.error());
    // An empty optional from close_menu means no menu was open, so there is no row to run.
    if (!*closed || !row || *row >= (*closed)->rows.size()) return {};
    // The action is moved out before the closed record is dropped, so it outlives the menu record
    // it came from.
    const MenuAction action = std::move((*closed)->rows[*row].action);
    closed->reset();

    switch (action.kind) {
    case MenuAction::Kind::Action: return execute_action(action.action);
    case MenuAction::Kind::Exec: return exec_command(action.text);
    case MenuAction::Kind::Activate: return activate_window(action.window);
    case MenuAction::Kind::Desktop: return switch_desktop(action.desktop);
    case MenuAction::Kind::Window: return run_window_op(*this, action);
    case MenuAction::Kind::Submenu: {
        if (auto r = open_submenu(*this, action.submenu, x, y); !r) return r;
        // From the keyboard a submenu starts on its first row; from a click,
        // on the row under the pointer.
        if (by_key && menu) return set_menu_highlight(0);
        return {};
    }
    case MenuAction::Kind::SlitEdge: return set_slit_edge(action.slit, action.edge);
    case MenuAction::Kind::MoveDockapp: return move_dockapp(action.slit, action.window, action.up);
    case MenuAction::Kind::SendDockapp: return send_dockapp(action.slit, action.window);
    case MenuAction::Kind::Theme: return select_theme(*this, action.text);
    case MenuAction::Kind::Quit:
        // Quit only clears `running`; nothing else is torn down here.
        running = false;
        return {};
    case MenuAction::Kind::Nothing: return {};
    }
    return {};
}

}  // namespace halvane::wm
