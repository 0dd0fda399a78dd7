// Geometry operations and the work area: which monitor a point or the pointer
// is on, and the area a window may fill there (by the rules of
// model/monitors.h, model/geometry.h and model/struts.h).
#include <algorithm>
#include <tuple>

#include "common/numeric.h"
#include "icccm.h"
#include "wm/wm.h"

namespace halvane::wm {

// Each call rebuilds the areas from the current monitor list and the configured monitor sets, so
// every lookup in this file sees the latest layout and there is no cache to refresh.
std::vector<MonitorArea> monitor_areas(const Wm& wm) {
    return monitor_areas(wm.monitors, wm.config.desktops.monitor_sets);
}

// This costs a server round-trip for the pointer position. If the query yields nothing, the
// monitor comes from monitor_fallback over the same areas instead of from a point.
Rect Wm::monitor_at_pointer() {
    auto areas = monitor_areas(*this);
    if (auto p = conn->query_pointer(root)) return monitor_at(areas, p->root_x, p->root_y);
    return monitor_fallback(areas);
}

// The monitor is chosen for the whole rectangle by monitor_of_rect's rules, not by where its
// origin lies.
Rect Wm::monitor_rect_of(const Rect& r) const { return monitor_of_rect(monitor_areas(*this), r); }

namespace {
// Only mapped slits cut into the work area, so a hidden slit gives its edge back to windows. Slits
// keep their order in wm.slits.
std::vector<SlitCut> slit_cuts(const Wm& wm) {
    std::vector<SlitCut> cuts;
    for (const auto& s : wm.slits)
        if (s.mapped) cuts.push_back({s.rect, s.edge});
    return cuts;
}
}  // namespace

// The point picks the monitor, and that monitor's rectangle is then reduced by the mapped slits,
// by the struts limited to strut_extent, and by the configured screen gap.
Rect Wm::work_area_at(int16_t px, int16_t py) const {
    Rect m = monitor_at(monitor_areas(*this), px, py);
    return work_area(m, slit_cuts(*this), struts, strut_extent(*this), screen_gap(config));
}

// The slit cuts, the strut extent and the gap are computed once and applied to each monitor. Entry
// i of the result belongs to monitors[i], and an empty span gives an empty vector.
std::vector<Rect> work_areas(const Wm& wm, std::span<const MonitorArea> monitors) {
    const std::vector<SlitCut> cuts = slit_cuts(wm);
    const Extent extent = strut_extent(wm);
    const int32_t gap = screen_gap(wm.config);
    std::vector<Rect> out;
    out.reserve(monitors.size());
    for (const MonitorArea& m : monitors) out.push_back(work_area(m.rect, cuts, wm.struts, extent, gap));
    return out;
}

// The monitor is chosen for the whole rectangle, and its centre is then used as the point for
// work_area_at. The work area therefore belongs to that monitor even when the rectangle's own
// corner lies on another one.
Rect Wm::fitting_rect(const Rect& geometry) const {
    auto [cx, cy] = rect_centre(monitor_rect_of(geometry));
    return work_area_at(cx, cy);
}

// An unknown window, or one without size hints, gets an empty constraint. Otherwise the lambda
// captures a copy of the hints, so hints the client changes later do not affect a constraint
// already handed out.
SizeConstraint Wm::size_constraint(Window w) const {
    auto it = clients.find(w);
    if (it == clients.end() || !it->second.size_hints) return {};
    return [hints = *it->second.size_hints](Size s, SizeLead lead) {
        auto [cw, ch] = icccm::constrain_size(hints, s.w, s.h, lead);
        return Size{cw, ch};
    };
}

// Without hints, or with hints that give no gravity, the ICCCM default of north-west applies.
int32_t win_gravity(const std::optional<icccm::SizeHints>& hints) {
    return hints && hints->gravity ? *hints->gravity : gravity::NORTH_WEST;
}

// Only the min and max sizes matter; a missing bound is passed on as nullopt for has_fixed_size to
// judge.
bool fixed_size(const std::optional<icccm::SizeHints>& hints) {
    std::optional<SizePair> mn, mx;
    if (hints && hints->min) mn = SizePair{hints->min->width, hints->min->height};
    if (hints && hints->max) mx = SizePair{hints->max->width, hints->max->height};
    return has_fixed_size(mn, mx);
}

// Only the active tab is judged. A group without an active window, or whose active window is not a
// known client, does not count as fixed size.
bool Wm::shows_fixed_size(const Group& g) const {
    auto w = g.active_window();
    auto it = w ? clients.find(*w) : clients.end();
    return it != clients.end() && fixed_size(it->second.size_hints);
}

// An unknown group gets the bare axis mix of geometry and work area, with no frame insets and no
// size hints. A known group has its client fitted inside the frame insets and then the active
// window's hints.
Rect Wm::maximized_rect(GroupId id, const Rect& geometry, MaxAxes axes) const {
    // An axis it is not maximized on keeps the extent it has.
    Rect area = take_axes(geometry, fitting_rect(geometry), axes);
    auto it = groups.find(id);
    if (it == groups.end()) return area;
    const Group& g = it->second;
    // Fullscreen, it is the decoration it gets back that frames it maximized.
    config::Decor decor = g.fullscreen ? g.fullscreen->saved_decor : g.decor;
    auto active = g.active_window();
    Rect filled = fill_area(area, frame_insets(config, decor), active ? size_constraint(*active) : SizeConstraint{});
    // Fitting to hints may also change the axis that is not maximized, so take_axes is applied
    // again to restore that axis from geometry.
    return take_axes(geometry, filled, axes);
}

// The monitor is chosen from the frame's rectangle. Cover ignores struts, slits and the gap, while
// the other mode uses the work area at the monitor's centre with no insets, since a fullscreen
// frame has no decoration.
Rect Wm::fullscreen_rect(const Group& g, config::FullscreenMode mode) const {
    Rect monitor = monitor_rect_of(g.frame_rect());
    if (mode == config::FullscreenMode::Cover) return monitor;
    // Cover shows a movie exactly as large as the monitor; fill is a window
    // like any other, held to its hints.
    auto [cx, cy] = rect_centre(monitor);
    std::optional<Window> active = g.active_window();
    return fill_area(work_area_at(cx, cy), Insets{}, active ? size_constraint(*active) : SizeConstraint{});
}

// The index found among the areas is used directly on monitors, so monitor_areas must give one
// area per monitor in the same order. A point on no area gives nullptr.
const monitor::Monitor* Wm::monitor_at_point(int16_t px, int16_t py) const {
    auto i = monitor_index_at(monitor_areas(*this), px, py);
    return i ? &monitors[*i] : nullptr;
}

// An unknown id returns success with nothing done. The new rectangle is stored before any request
// is sent, so if a step fails the later steps are skipped while the group keeps the new values.
Result<void> Wm::move_resize_group(GroupId id, const Rect& r) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    Group& g = it->second;
    g.x = r.x;
    g.y = r.y;
    g.width = r.w;
    // A shaded frame stays rolled up: the new height is the one it unshades to.
    if (g.shaded) g.unshaded_height = r.h;
    else g.height = r.h;
    x::WindowChanges fch;
    fch.x = g.x;
    fch.y = g.y;
    fch.width = g.width;
    fch.height = g.height;
    if (auto res = conn->configure_window(g.frame, fch); !res) return res;
    // The members are sized from r.h rather than g.height, so while the frame is shaded they keep
    // the size they will show at when it unrolls.
    if (auto res = place_members(*this, g, client_area(g.width, r.h, frame_insets(config, g.decor))); !res)
        return res;
    if (auto res = write_net_wm_state(id); !res) return res;
    if (auto res = send_synthetic_configure(id); !res) return res;
    if (auto w = active_window_of_group(id)) return redraw_group_frame(*w);
    return {};
}

// Only the position is sent, so the frame keeps its size. Moving the parent gives the client no
// real ConfigureNotify, so a synthetic one tells it its new root position.
Result<void> Wm::place_frame(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    x::WindowChanges ch;
    ch.x = it->second.x;
    ch.y = it->second.y;
    if (auto r = conn->configure_window(it->second.frame, ch); !r) return r;
    return send_synthetic_configure(id);
}

// Maximized and fullscreen groups are left where they are. The sums are formed in 64 bits so that
// adding a large delta cannot overflow before sat_cast brings each value back to int16_t.
Result<void> Wm::move_group_by(Window w, int32_t dx, int32_t dy) {
    auto cit = clients.find(w);
    if (cit == clients.end()) return {};
    GroupId id = cit->second.group;
    auto it = groups.find(id);
    if (it == groups.end() || it->second.maximized || it->second.fullscreen) return {};
    Group& g = it->second;
    g.x = sat_cast<int16_t>(int64_t(g.x) + dx);
    g.y = sat_cast<int16_t>(int64_t(g.y) + dy);
    if (auto r = place_frame(id); !r) return r;
    if (auto r = adopt_set_desktop(id); !r) return r;
    return conn->flush();
}

// With free the frame is centred in the work area; otherwise it is centred in the whole monitor
// rectangle, and nothing happens when there are no monitor areas. In both cases the frame's centre
// picks the area.
Result<void> Wm::center_window(Window w, bool horizontal, bool vertical, bool free) {
    Group* g = group_of_window(w);
    if (!g) return {};
    Rect frame{g->x, g->y, g->width, g->height};
    auto [px, py] = rect_centre(frame);
    Rect area;
    if (free) {
        area = work_area_at(px, py);
    } else {
        auto areas = monitor_areas(*this);
        if (areas.empty()) return {};
        area = monitor_at(areas, px, py);
    }
    std::tie(g->x, g->y) = centred_position(frame, area, horizontal, vertical);
    return place_frame(*group_id_of(w));
}

}  // namespace halvane::wm
