// Monitors: moving groups between them (by target, by desktop, by dragging
// past the outer edge), and following RandR changes: the desktop geometry, the
// work area, and folding the desktops of a vanished output into the primary
// set (unfolding them when it returns). The rules are model/monitors.h.
#include <algorithm>

#include <fmt/ranges.h>

#include "ewmh.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::workspace";

std::string describe(const std::vector<monitor::Monitor>& monitors) {
    std::vector<std::string> parts;
    parts.reserve(monitors.size());
    for (const auto& m : monitors)
        parts.push_back(fmt::format("{}{} {}x{}+{}+{}", m.name, m.primary ? "*" : "", m.width, m.height, m.x, m.y));
    return fmt::format("{}", fmt::join(parts, ", "));
}
}  // namespace

std::optional<Rect> Wm::resolve_monitor_target(const MonitorTarget& target, int16_t x, int16_t y) const {
    auto areas = monitor_areas(*this);
    if (auto i = wm::resolve_monitor_target(areas, target, x, y)) return areas[*i].rect;
    return std::nullopt;
}

Result<void> Wm::move_to_monitor(Window w, const MonitorTarget& target) {
    auto id = group_id_of(w);
    if (!id || !groups.contains(*id)) return {};
    const Group& g = groups.at(*id);
    auto [cx, cy] = rect_centre(g.frame_rect());
    Rect from = monitor_at(monitor_areas(*this), cx, cy);
    auto to = resolve_monitor_target(target, cx, cy);
    if (!to) {
        log::debug(TARGET, "move-to-monitor: no such monitor {}", target);
        return {};
    }
    if (*to == from) return {};
    // Maximized and fullscreen sizes belong to the old monitor.
    if (g.fullscreen)
        if (auto r = set_fullscreen(w, false); !r) return r;
    if (auto it = groups.find(*id); it != groups.end() && it->second.maximized)
        if (auto r = toggle_maximize(w); !r) return r;
    if (auto r = move_group_to_monitor(*id, from, *to); !r) return r;
    if (auto r = adopt_set_desktop(*id); !r) return r;
    if (auto r = raise_group(w); !r) return r;
    return warp_pointer_to_group(*id);
}

Result<void> Wm::move_group_to_monitor(GroupId id, const Rect& from, const Rect& to, bool onto_work_area) {
    // The monitor it comes to may stand where the one that went stood: the
    // frame still needs a place on its work area.
    if (from == to && !onto_work_area) return {};
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    Group& g = it->second;
    std::optional<Rect> wa;
    if (onto_work_area) {
        auto [cx, cy] = rect_centre(to);
        wa = work_area_at(cx, cy);
    }
    auto carry = [&](const Rect& r) {
        return wa ? carry_onto_work_area(r, from, to, *wa) : carry_position(r, from, to);
    };
    // Placed by the height it unshades to, it fits there once unshaded too.
    std::tie(g.x, g.y) = carry(unshaded_geometry(g.x, g.y, g.width, g.height, g.shaded, g.unshaded_height));
    // The geometries it returns to travel along; a fullscreen frame is made
    // to cover the new monitor when the work areas are fitted again.
    if (g.maximized) std::tie(g.maximized->x, g.maximized->y) = carry(*g.maximized);
    if (g.fullscreen) std::tie(g.fullscreen->saved.x, g.fullscreen->saved.y) = carry(g.fullscreen->saved);
    if (g.maximized && !g.fullscreen) {
        // The maximized size is the new monitor's.
        return move_resize_group(id, maximized_rect(id, g.frame_rect(), g.maximized_axes));
    }
    return place_frame(id);
}

Result<void> Wm::hold_carried_on_work_area() {
    for (auto it = carried_places.begin(); it != carried_places.end();) {
        auto git = groups.find(it->first);
        Group* g = git == groups.end() ? nullptr : &git->second;
        // Moved or sized since, by its user or its client, or fitted to the
        // work area anyway: the place is no longer the one the change gave.
        if (!g || g->maximized || g->fullscreen || g->frame_rect() != it->second) {
            it = carried_places.erase(it);
            continue;
        }
        const Rect whole = unshaded_geometry(g->x, g->y, g->width, g->height, g->shaded, g->unshaded_height);
        const auto pos = onto_work_area({g->x, g->y}, Size{whole.w, whole.h}, fitting_rect(whole));
        if (pos != std::pair{g->x, g->y}) {
            std::tie(g->x, g->y) = pos;
            it->second = g->frame_rect();
            if (auto r = place_frame(it->first); !r) return r;
        }
        ++it;
    }
    return {};
}

Result<void> Wm::adopt_set_desktop(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    const Group& g = it->second;
    // A sticky group is on every desktop already, its set the one it lies on;
    // without monitor blocks every monitor shows the one set.
    auto w = g.active_window();
    if (w && g.desktop != STICKY && !config.desktops.monitor_sets.empty()) {
        const size_t home = set_of_desktop(g.desktop);
        const size_t lies_on = set_frame_lies_on(g.frame_rect(), g.desktop);
        if (lies_on != home) {
            uint64_t d = desktop_shown_by(lies_on);
            log::debug(TARGET, "group {} moved onto set {}: adopting desktop {}", id, lies_on, d);
            if (auto r = move_group_to_desktop(*w, uint32_t(d)); !r) return r;
        }
    }
    return active_set_follows(id);
}

Result<void> Wm::warp_pointer_to_group(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    const Group& g = it->second;
    auto [cx, cy] = rect_centre(g.frame_rect());
    return conn->warp_pointer(x::NONE, root, 0, 0, 0, 0, cx, cy);
}

Result<bool> Wm::drag_to_adjacent_desktop(Window w, int16_t px, int16_t py, bool forward) {
    auto id = group_id_of(w);
    // A desktop window is on every desktop already.
    if (!id || !groups.contains(*id) || holds_desktop_window(*this, groups.at(*id))) return false;
    Group& g = groups.at(*id);
    // The pointer decides, which is on the monitor: the frame dragged to the
    // outer edge may hang off it (its middle too, when held near its left end).
    size_t s = monitor_set_at(px, py);
    uint64_t current = s < set_desktops.size() ? set_desktops[s] : 0;
    auto d = next_visible_desktop(desktops_of_set(s), current, forward);
    if (!d) return false;
    g.x = adjacent_desktop_entry_x(monitor_at(monitor_areas(*this), px, py), g.width, forward);
    x::WindowChanges ch;
    ch.x = g.x;
    if (auto r = conn->configure_window(g.frame, ch); !r) return fail(r.error());
    if (auto r = send_synthetic_configure(*id); !r) return fail(r.error());
    if (auto r = move_group_to_desktop(w, uint32_t(*d)); !r) return fail(r.error());
    if (auto r = switch_desktop(*d); !r) return fail(r.error());
    return true;
}

Result<void> Wm::refresh_monitors() {
    const x::Screen& s = conn->screen();
    auto now = monitor::enumerate(*conn, root, extensions.randr, s.width, s.height);
    if (now == monitors) return {};
    std::vector<monitor::Monitor> previous = std::exchange(monitors, std::move(now));
    auto [width, height] = desktop_geometry(monitor_areas(*this));
    if (auto r = ewmh::set_desktop_geometry(*conn, atoms, root, width, height); !r) return r;
    log::info("halvane::wm", "monitors ({}): {}", monitors.size(), describe(monitors));
    if (auto r = relayout_slits(false); !r) return r;
    if (auto r = rescan_struts(false); !r) return r;
    if (auto r = refresh_monitor_sets(previous); !r) return r;
    // Each monitor's work area may be another now: the windows that fill
    // one fit it again, once the windows of a monitor that went have moved.
    return refit_to_work_area();
}

Result<void> Wm::refresh_monitor_sets(const std::vector<monitor::Monitor>& previous) {
    const auto& blocks = config.desktops.monitor_sets;
    SetState state{set_desktops, set_present, active_set};
    SetsPlan plan = plan_monitor_sets(state, config.desktops, monitor_areas(*this), monitor_areas(previous, blocks));
    for (size_t s : plan.not_present)
        log::info(TARGET, "[[workspaces.monitor]] {}: output not present; its desktops fold into the primary",
                  blocks[s - 1].output);
    set_desktops = std::move(state.set_desktops);
    set_present = std::move(state.set_present);
    active_set = state.active_set;
    // A monitor that moved takes its windows along, one that shrank takes
    // back those now past its edge, and those of a monitor that went, in any
    // state and on any desktop, come onto one left;
    // those of a set that folds or unfolds move with it below.
    // Panels and desktop windows are put on a monitor by their own clients,
    // which follow the monitors themselves: they stay where they are.
    auto placed_by_client = [&](const Group& g) {
        auto w = g.active_window();
        return w && part_of_desktop(*this, *w);
    };
    auto before = monitor_areas(previous, blocks), now = monitor_areas(*this);
    std::vector<std::pair<GroupId, MonitorCarry>> carried;
    for (const auto& [id, g] : groups) {
        if (placed_by_client(g)) continue;
        bool folding = g.desktop != STICKY && std::ranges::any_of(plan.changes, [&](const SetChange& c) {
            return g.desktop >= c.lo && g.desktop < c.hi;
        });
        if (folding) continue;
        // A monitor mirroring another shares its rectangle: the window goes
        // with the monitor its desktop set is shown on.
        std::string_view home = g.desktop == STICKY ? "" : output_of_set(set_of_desktop(g.desktop), blocks, before);
        if (auto m = carried_monitor_of(g.frame_rect(), before, now, home))
            carried.emplace_back(id, *m);
    }
    // Off an output that went, where they land the manager chose: their
    // title bars go on the work area there, under no panel, as a new
    // window's do. A monitor that moved or came back keeps its windows'
    // offsets on it. What an earlier change placed stays held through this
    // one: a panel may lay itself out only once a layout's last step is done.
    auto carry = [&](GroupId id, const Rect& from, const Rect& to, bool gone) -> Result<void> {
        auto held = carried_places.find(id);
        const bool still_held = held != carried_places.end() && groups.at(id).frame_rect() == held->second;
        if (auto r = move_group_to_monitor(id, from, to, gone); !r) return r;
        const auto g = groups.find(id);
        if (g != groups.end() && (gone || still_held))
            carried_places[id] = g->second.frame_rect();
        else if (held != carried_places.end())
            carried_places.erase(held);
        return {};
    };
    for (const auto& [id, m] : carried)
        if (auto r = carry(id, m.from, m.to, m.gone); !r) return r;
    for (const SetChange& c : plan.changes) {
        for (GroupId id : groups_on_desktops(c.lo, c.hi))
            if (!placed_by_client(groups.at(id)))
                if (auto r = carry(id, c.from, c.to, c.gone); !r) return r;
        const std::string& output = blocks[c.set - 1].output;
        if (c.unfold)
            log::info(TARGET, "[[workspaces.monitor]] {}: output present; desktops {}-{} now independent", output,
                      c.lo + 1, c.hi);
        else
            log::info(TARGET, "[[workspaces.monitor]] {}: output gone; desktops {}-{} folded into the primary",
                      output, c.lo + 1, c.hi);
    }
    if (auto r = apply_desktop_visibility(); !r) return r;
    if (auto r = focus_after_monitor_change(); !r) return r;
    if (config.pager)
        if (auto r = create_pager_windows(); !r) return r;
    if (auto r = redraw_pager(); !r) return r;
    if (auto r = publish_desktop_count(); !r) return r;
    if (auto r = publish_current_desktop(); !r) return r;
    (void)apply_root_background(std::nullopt);
    return write_client_list();
}

Result<void> Wm::handle_randr(const x::RandrEvent&) { return refresh_monitors(); }

}  // namespace halvane::wm
