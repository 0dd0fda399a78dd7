// Struts: reading them from the windows that claim them, and publishing the
// work area they leave. A mapped unmanaged window is looked at for struts.
#include <algorithm>
#include <set>

#include "ewmh.h"
#include "wm/wm.h"

namespace halvane::wm {

Extent strut_extent(const Wm& wm) {
    std::vector<Rect> rects;
    rects.reserve(wm.monitors.size());
    for (const auto& m : wm.monitors) rects.push_back(Rect{m.x, m.y, m.width, m.height});
    return screen_extent(rects);
}

// The reads of read_struts; keep the two in step.
void Wm::send_strut_reads(Window w) {
    conn->read_ahead_property(w, atoms.NET_WM_STRUT_PARTIAL, x::atom::ANY, 0, 12);
    conn->read_ahead_property(w, atoms.NET_WM_STRUT, x::atom::ANY, 0, 4);
}

void Wm::read_struts(Window w, int32_t width, int32_t height, std::vector<Strut>& out) {
    if (auto p = get_property_u32_list(w, atoms.NET_WM_STRUT_PARTIAL, 12); p && struts_from_partial(*p, out)) return;
    if (auto s = get_property_u32_list(w, atoms.NET_WM_STRUT, 4)) struts_from_plain(*s, Extent{width, height}, out);
}

Result<void> Wm::rescan_struts() {
    Extent e = strut_extent(*this);
    std::set<Window> skip{root, menu_window, banner_window, check_window, selection_window};
    for (const auto& [id, g] : groups) skip.insert(g.frame);
    for (const auto& s : slits) skip.insert(s.window);
    for (const auto& p : pager_windows) skip.insert(p.window);

    std::vector<Strut> found;
    std::set<Window> owners;
    auto tree = conn->query_tree(root);
    // Every window's reads go out before the first reply is taken.
    for (const auto& [w, c] : clients) send_strut_reads(w);
    if (tree)
        for (Window w : tree->children)
            if (!skip.contains(w) && !clients.contains(w)) send_strut_reads(w);
    for (const auto& [w, c] : clients) {
        size_t before = found.size();
        read_struts(w, e.w, e.h, found);
        if (found.size() > before) owners.insert(w);
    }
    if (tree) {
        for (Window w : tree->children) {
            if (skip.contains(w) || clients.contains(w)) continue;
            size_t before = found.size();
            read_struts(w, e.w, e.h, found);
            if (found.size() == before) continue;
            owners.insert(w);
            // A panel nobody manages (override-redirect) may change its strut
            // later; only its property changes tell.
            if (!strut_owners.contains(w)) {
                x::WindowAttributes attrs;
                attrs.event_mask = x::mask::PROPERTY_CHANGE;
                if (auto r = conn->change_window_attributes(w, attrs); !r) return r;
            }
        }
    }
    struts = std::move(found);
    strut_owners = std::move(owners);
    Rect area = free_screen_area(struts, strut_extent(*this));
    uint64_t total = config.desktops.count;
    return ewmh::set_workarea(*conn, atoms, root, area, uint32_t(std::min<uint64_t>(total, UINT32_MAX)));
}

void Wm::shrink_to_free_area(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    Area a{x, y, w, h};
    wm::shrink_to_free_area(struts, strut_extent(*this), a);
    x = a.x;
    y = a.y;
    w = a.w;
    h = a.h;
}

Result<void> Wm::handle_map_notify(const x::MapNotifyEvent& ev) {
    // Frames are the manager's own and carry no struts: no reads for them.
    if (clients.contains(ev.window) || frames.contains(ev.window)) return {};
    // Nor are the slits (their struts count through work_area_at) and the
    // dock applications inside them.
    if (dockapp_slits.contains(ev.window) || slit_of_window(ev.window)) return {};
    std::vector<Strut> scratch;
    read_struts(ev.window, 0, 0, scratch);
    if (!scratch.empty()) return rescan_struts();
    return {};
}

}  // namespace halvane::wm
