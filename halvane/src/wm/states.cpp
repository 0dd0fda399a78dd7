// Window states of a group: iconify and show-desktop, maximize, shade,
// fullscreen and the skip flags (rules in model/states.h). Each changes the
// model first, then sends its requests and republishes what it changed.
#include "common/debug.h"
#include "icccm.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

std::optional<FullscreenNow> fullscreen_now(const Group* g) {
    if (!g || !g->fullscreen) return std::nullopt;
    return FullscreenNow{g->fullscreen->mode, g->fullscreen->promoted};
}

// Where a group leaves fullscreen. A maximized one goes back to what its
// maximize keeps; any other is held to the size its client asks for now.
Rect leaving_fullscreen_rect(const Wm& wm, const Group& g) {
    const FullscreenState& fs = *g.fullscreen;
    if (g.maximized) return fs.saved;
    const std::optional<Window> active = g.active_window();
    const auto c = active ? wm.clients.find(*active) : wm.clients.end();
    const int32_t gravity = c != wm.clients.end() ? win_gravity(c->second.size_hints) : gravity::NORTH_WEST;
    return fullscreen_leave_rect(fs.saved, frame_insets(wm.config, fs.saved_decor), fs.asked, wm.fitting_rect(fs.saved),
                                 gravity, active ? wm.size_constraint(*active) : SizeConstraint{});
}

// The group's client window while it is mapped, before a change that may
// hide it.
std::optional<Window> mapped_member(const Group& g) {
    auto w = g.active_window();
    return w && g.member_mapped(*w) ? w : std::nullopt;
}
}  // namespace

// ---- Iconify, deiconify and show-desktop.

bool Wm::group_is_shown(const Group& g) const { return desktop_is_shown(g.desktop); }

Result<void> Wm::iconify_group(Window w) {
    auto refused = lock_refuses("minimize");
    if (!refused) return fail(refused.error());
    if (*refused) return {};
    Group* g = group_of_window(w);
    // The desktop is what shows when every window is minimized: a desktop
    // window is never minimized itself.
    if (!g || g->iconified || holds_desktop_window(*this, *g)) return {};
    // Its dialogs go with it.
    std::vector<GroupId> ids{clients.at(w).group};
    for (GroupId t : transient_groups(ids[0]))
        if (!groups.at(t).iconified) ids.push_back(t);
    for (GroupId id : ids) {
        Group& each = groups.at(id);
        // The client is unmapped with its frame, as the ICCCM has it for the
        // Iconic state: it learns it is minimized, and maps its window to
        // come back. The frame goes first, so the client's unmap exposes
        // nothing.
        std::optional<Window> mapped = mapped_member(each);
        each.iconified = true;
        if (auto r = hide_frame(each.frame); !r) return r;
        if (mapped)
            if (auto r = conn->unmap_window(*mapped); !r) return r;
        if (auto r = publish_iconic(id, true); !r) return r;
    }
    if (auto r = focus_fallback(); !r) return r;
    for (GroupId id : ids) log::debug(TARGET, "group {} iconified", id);
    return {};
}

Result<void> Wm::deiconify_group(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end() || !it->second.iconified) return {};
    // Its dialogs come back with it.
    std::vector<GroupId> ids{id};
    for (GroupId t : transient_groups(id))
        if (groups.at(t).iconified) ids.push_back(t);
    for (GroupId each : ids) {
        Group& g = groups.at(each);
        g.iconified = false;
        Window frame = g.frame;
        bool shown = group_is_shown(g);
        std::optional<Window> client = mapped_member(g);
        if (auto r = publish_iconic(each, false); !r) return r;
        // The client first, inside a frame not yet shown.
        if (client)
            if (auto r = map_member(*client); !r) return r;
        if (shown && lock_permits_group(each))
            if (auto r = conn->map_window(frame); !r) return r;
        log::debug(TARGET, "group {} deiconified", each);
    }
    return end_show_desktop_by(id);
}

Result<void> Wm::publish_iconic(GroupId id, bool iconic) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    for (Window m : std::vector<Window>(it->second.windows))
        if (auto r = icccm::set_wm_state(*conn, atoms, m, iconic ? icccm::ICONIC_STATE : icccm::NORMAL_STATE); !r)
            return r;
    return write_net_wm_state(id);
}

namespace {
Result<void> publish_showing_desktop(Wm& wm) {
    const uint32_t v = wm.showing_desktop ? 1 : 0;
    return wm.conn->change_property32(x::PropMode::Replace, wm.root, wm.atoms.NET_SHOWING_DESKTOP, x::atom::CARDINAL,
                                      std::span(&v, 1));
}
}  // namespace

std::vector<std::pair<GroupId, Window>> Wm::shown_group_tabs() const {
    std::vector<std::pair<GroupId, Window>> out;
    for (const auto& [id, g] : groups) {
        if (g.iconified || !group_is_shown(g)) continue;
        auto w = g.active_window();
        // The panel's own button must still be there to show the windows again.
        if (!w || part_of_desktop(*this, *w)) continue;
        out.emplace_back(id, *w);
    }
    return out;
}

// The desktop is no longer what shows, and a panel's button must say so; the
// windows it minimized come back one by one, as any minimized window does.
// A window no one works in (a panel, a desktop window, a notification) shows
// without ending it.
Result<void> Wm::end_show_desktop_by(GroupId id) {
    if (!showing_desktop) return {};
    auto it = groups.find(id);
    if (it == groups.end() || it->second.iconified || !group_is_shown(it->second) || !lock_permits_group(id))
        return {};
    auto w = it->second.active_window();
    auto c = w ? clients.find(*w) : clients.end();
    if (c == clients.end() || c->second.dock_type || c->second.desktop_type || c->second.notification_type) return {};
    showing_desktop = false;
    show_desktop_groups.clear();
    show_desktop_focus.reset();
    log::debug(TARGET, "group {} shown: show-desktop ends", id);
    return publish_showing_desktop(*this);
}

// Every group changes as one batch: its frames hidden or shown together in
// the order that costs the server least, then the states published, and the
// focus settled once rather than after each group.
Result<void> Wm::set_show_desktop(bool on) {
    if (on == showing_desktop) return {};
    auto refused = lock_refuses("show-desktop");
    if (!refused) return fail(refused.error());
    if (*refused) return {};
    showing_desktop = on;
    std::vector<GroupId> changed;
    std::vector<FrameShown> frames;
    // Their clients, unmapped after the frames and mapped before them, so
    // that none of it exposes anything.
    std::vector<Window> members;
    if (on) {
        show_desktop_focus = focused;
        show_desktop_groups.clear();
        for (const auto& [id, w] : shown_group_tabs()) {
            Group& g = groups.at(id);
            if (auto m = mapped_member(g)) members.push_back(*m);
            g.iconified = true;
            show_desktop_groups.push_back(id);
            frames.push_back({g.frame, false});
        }
        changed = show_desktop_groups;
    } else {
        for (GroupId id : std::exchange(show_desktop_groups, {})) {
            auto it = groups.find(id);
            if (it == groups.end() || !it->second.iconified) continue;
            it->second.iconified = false;
            changed.push_back(id);
            if (auto m = mapped_member(it->second)) members.push_back(*m);
            if (group_is_shown(it->second) && lock_permits_group(id)) frames.push_back({it->second.frame, true});
        }
        for (Window m : members)
            if (auto r = map_member(m); !r) return r;
    }
    std::optional<x::Reply<x::TreeReply>> tree;
    if (!frames.empty()) {
        tree = conn->query_tree(root);
        if (auto r = show_and_hide_frames(frames, *tree); !r) return r;
    }
    if (on)
        for (Window m : members)
            if (auto r = conn->unmap_window(m); !r) return r;
    for (GroupId id : changed) {
        if (auto r = publish_iconic(id, on); !r) return r;
        log::debug(TARGET, "group {} {}", id, on ? "iconified" : "deiconified");
    }
    // Showing them again focuses nothing by itself: the window that had the
    // focus gets it back, else the top one shown.
    std::optional<Window> had = on ? std::nullopt : std::exchange(show_desktop_focus, std::nullopt);
    const Group* back = had ? group_of_window(*had) : nullptr;
    if (back && !back->iconified && group_is_shown(*back)) {
        if (auto r = focus_window(*had, FocusCause::InPlace); !r) return r;
    } else if (auto r = focus_fallback(tree ? &*tree : nullptr); !r) {
        return r;
    }
    return publish_showing_desktop(*this);
}

// ---- Maximize and shade.

Result<void> Wm::set_maximized(Window w, bool on) { return set_maximized_axes(w, on ? BOTH_AXES : NO_AXES); }

Result<void> Wm::set_maximized_axes(Window w, MaxAxes axes) {
    auto id = group_id_of(w);
    if (!id || !groups.contains(*id)) return {};
    if (!axes.any() && !groups.at(*id).maximized) return {};
    // Its size cannot change, so maximized it would only move: it stays
    // where it is, as its allowed actions say.
    if (axes.any() && !groups.at(*id).maximized && shows_fixed_size(groups.at(*id))) return {};
    // The state sets the frame: a drag of it ends here, not where the
    // pointer takes it next.
    if (auto r = end_drag_of(*id); !r) return r;
    Group& g = groups.at(*id);
    Rect current = g.restorable_geometry();
    MaxAxes now = g.maximized ? g.maximized_axes : NO_AXES;
    MaximizePlan plan = maximize_plan(g.maximized.value_or(current), now, current, axes);
    Rect target = plan.frame;
    if (axes.any()) {
        g.maximized = plan.saved;
        g.maximized_axes = axes;
        target = maximized_rect(*id, plan.frame, axes);
    } else {
        g.maximized.reset();
    }
    // A fullscreen group keeps covering its monitor: the change lands in the
    // geometry that leaving fullscreen restores.
    if (g.fullscreen) {
        g.fullscreen->saved = target;
        return write_net_wm_state(*id);
    }
    if (auto r = move_resize_group(*id, target); !r) return r;
    return shape_frame_corners(*id);
}

Result<void> Wm::toggle_maximize(Window w) {
    Group* g = group_of_window(w);
    if (!g) return set_maximized(w, true);
    Rect e = g->restorable_geometry();
    MaxAxes axes = g->maximized ? g->maximized_axes : BOTH_AXES;
    switch (maximize_toggle_step(g->maximized.has_value(), e, maximized_rect(clients.at(w).group, e, axes))) {
    case MaximizeStep::Restore: return set_maximized(w, false);
    case MaximizeStep::Maximize:
    case MaximizeStep::Refit: return set_maximized_axes(w, axes);
    }
    return {};
}

Result<void> Wm::refit_group(GroupId id) {
    const Group* g = groups.contains(id) ? &groups.at(id) : nullptr;
    const auto w = g ? g->active_window() : std::nullopt;
    if (!w) return {};
    if (g->maximized && maximized_rect(id, g->restorable_geometry(), g->maximized_axes) != g->restorable_geometry())
        if (auto r = set_maximized_axes(*w, g->maximized_axes); !r) return r;
    return refit_fullscreen(id);
}

Result<void> Wm::refit_fullscreen(GroupId id) {
    const auto it = groups.find(id);
    if (it == groups.end() || !it->second.fullscreen) return {};
    const Group* g = &it->second;
    // A covering frame carried onto a monitor of another size covers that one.
    const Rect filled = fullscreen_rect(*g, g->fullscreen->mode);
    if (filled == g->frame_rect()) return {};
    if (auto r = end_drag_of(id); !r) return r;
    return move_resize_group(id, filled);
}

Result<void> Wm::refit_to_work_area() {
    std::vector<GroupId> ids;
    ids.reserve(groups.size());
    for (const auto& entry : groups) ids.push_back(entry.first);
    for (GroupId id : ids)
        if (auto r = refit_group(id); !r) return r;
    return {};
}

Result<void> Wm::clear_maximized_on_drag(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end() || !it->second.maximized) return {};
    it->second.maximized.reset();
    if (auto r = write_net_wm_state(id); !r) return r;
    if (auto r = shape_frame_corners(id); !r) return r;
    if (auto w = active_window_of_group(id)) return redraw_group_frame(*w);
    return {};
}

Result<void> Wm::toggle_shade(Window w) {
    Group* g = group_of_window(w);
    if (!g || config.titlebar.height == 0 || !g->decor.titlebar) return {};
    GroupId id = clients.at(w).group;
    bool shading = !g->shaded;
    // Rolled up, it ends a drag of it: a resize going on would make the
    // shaded frame taller than its title bar.
    if (shading) {
        if (auto r = end_drag_of(id); !r) return r;
        g = group_of_window(w);
        if (!g) return {};
    }
    std::optional<Window> active = g->active_window();
    std::optional<Window> was_mapped = mapped_member(*g);
    if (shading) {
        g->shaded = true;
        g->unshaded_height = g->height;
        g->height = frame_insets(config, g->decor).top;
    } else {
        g->shaded = false;
        g->height = g->unshaded_height;
    }
    x::WindowChanges ch;
    ch.height = g->height;
    if (auto r = conn->configure_window(g->frame, ch); !r) return r;
    // A minimized group's client stays unmapped either way.
    std::optional<Window> mapped = mapped_member(*g);
    if (was_mapped && !mapped) {
        if (auto r = conn->unmap_window(*was_mapped); !r) return r;
    } else if (mapped && !was_mapped) {
        if (auto r = map_member(*mapped); !r) return r;
    }
    if (auto r = write_net_wm_state(id); !r) return r;
    bool focused_here = focused && group_id_of(*focused) == id;
    if (!shading && active && focused_here) {
        if (auto r = focus_window(*active, FocusCause::InPlace); !r) return r;
    } else {
        if (auto r = redraw_group_frame(w); !r) return r;
    }
    log::debug(TARGET, "group {} {}", id, shading ? "shaded" : "unshaded");
    return {};
}

Result<void> Wm::set_skip_flags(Window w, std::optional<bool> skip_taskbar, std::optional<bool> skip_pager) {
    auto id = group_id_of(w);
    if (!id) return {};
    if (auto it = groups.find(*id); it != groups.end()) {
        if (skip_taskbar) it->second.skip_taskbar = *skip_taskbar;
        if (skip_pager) it->second.skip_pager = *skip_pager;
    }
    return write_net_wm_state(*id);
}

// ---- Fullscreen.

Result<void> Wm::set_fullscreen(Window w, bool on) {
    if (!clients.contains(w)) return {};
    const Group* g = group_of_window(w);
    config::FullscreenMode rule = g && g->fullscreen_rule ? *g->fullscreen_rule : config.fullscreen;
    return set_fullscreen_mode(w, fullscreen_set_request(on, rule));
}

Result<void> Wm::toggle_fullscreen_fill(Window w) {
    if (!clients.contains(w)) return {};
    return set_fullscreen_mode(w, fullscreen_fill_toggle_request(fullscreen_now(group_of_window(w))));
}

Result<void> Wm::toggle_fullscreen_cover(Window w) {
    if (!clients.contains(w)) return {};
    return set_fullscreen_mode(w, fullscreen_cover_toggle_request(fullscreen_now(group_of_window(w))));
}

Result<void> Wm::set_fullscreen_mode(Window w, std::optional<config::FullscreenMode> requested) {
    using Kind = FullscreenChange::Kind;
    Group* g = group_of_window(w);
    if (!g) return {};
    GroupId id = clients.at(w).group;
    FullscreenChange change = fullscreen_change(fullscreen_now(g), requested);
    if (change.kind == Kind::None) return {};
    // The state sets the frame: a drag of it ends here, not where the
    // pointer takes it next.
    if (auto r = end_drag_of(id); !r) return r;
    g = group_of_window(w);
    if (!g) return {};
    if (change.kind == Kind::Leave) {
        Rect back = leaving_fullscreen_rect(*this, *g);
        g->decor = g->fullscreen->saved_decor;
        g->x = back.x;
        g->y = back.y;
        g->width = back.w;
        g->height = back.h;
        g->fullscreen.reset();
    } else {
        // A shaded group is saved at the height it unshades to, or leaving
        // fullscreen would bring back a frame one title bar tall.
        Rect current = unshaded_geometry(g->x, g->y, g->width, g->height, g->shaded, g->unshaded_height);
        FullscreenState fs = change.kind == Kind::Enter
                                 ? FullscreenState{g->decor, current, change.mode, false, std::nullopt}
                                 : *g->fullscreen;
        fs.mode = change.mode;
        if (change.kind == Kind::Switch) fs.promoted = change.promoted;
        Rect target = fullscreen_rect(*g, change.mode);
        g->decor = config::Decor{false, false};
        g->x = target.x;
        g->y = target.y;
        g->width = target.w;
        g->height = target.h;
        g->fullscreen = fs;
        g->shaded = false;
    }
    const Group& now = *g;
    Window frame = now.frame;
    std::optional<Window> active = now.active_window();
    bool cover = now.fullscreen && now.fullscreen->mode == config::FullscreenMode::Cover;
    bool is_fullscreen = now.fullscreen.has_value();

    x::WindowChanges fch;
    fch.x = now.x;
    fch.y = now.y;
    fch.width = now.width;
    fch.height = now.height;
    if (auto r = conn->configure_window(frame, fch); !r) return r;
    if (auto r = place_members(*this, now, client_area(now.width, now.height, frame_insets(config, now.decor))); !r)
        return r;
    if (is_fullscreen) {
        // Unshaded by it; a minimized group's client stays unmapped.
        if (active && now.member_mapped(*active))
            if (auto r = map_member(*active); !r) return r;
        // Raised over the panels and slits while it has the focus, or the
        // focus is on another monitor; else among the ordinary windows.
        if (cover) {
            covering.insert(id);
            if (auto r = restack_layers({{frame, StackMode::Above}}); !r) return r;
        }
    }
    if (auto r = write_net_wm_state(id); !r) return r;
    if (auto r = publish_frame_extents(id); !r) return r;
    if (auto r = send_synthetic_configure(id); !r) return r;
    if (auto r = shape_frame_corners(id); !r) return r;
    if (auto r = redraw_group_frame(w); !r) return r;
    log::debug(TARGET, "group {} fullscreen={}", id,
               debug::opt(requested, [](config::FullscreenMode m) { return std::string(m.fmt()); }));
    return {};
}

}  // namespace halvane::wm
