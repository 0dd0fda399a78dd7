// Struts: reading them from the windows that claim them, and publishing the
// work area they leave. A mapped unmanaged window is looked at for struts.
#include <algorithm>

#include "ewmh.h"
#include "wm/wm.h"

namespace halvane::wm {

Extent strut_extent(const Wm& wm) {
    std::vector<Rect> rects;
    rects.reserve(wm.monitors.size());
    for (const auto& m : wm.monitors) rects.push_back(Rect{m.x, m.y, m.width, m.height});
    return screen_extent(rects);
}

// The reads of read_struts and claims_struts; keep them in step.
void Wm::send_strut_reads(Window w) {
    conn->read_ahead_property(w, atoms.NET_WM_STRUT_PARTIAL, x::atom::ANY, 0, 12);
    conn->read_ahead_property(w, atoms.NET_WM_STRUT, x::atom::ANY, 0, 4);
    if (!clients.contains(w)) conn->read_ahead_attributes(w);
}

namespace {
// A panel that unmaps itself gives its edge back: only a managed client
// (whose frame decides where it shows) or a mapped window reserves one.
bool claims_struts(Wm& wm, Window w) {
    if (wm.clients.contains(w)) return true;
    auto a = wm.conn->get_window_attributes(w);
    return a && a->map_state != x::map_state::UNMAPPED;
}
}  // namespace

void Wm::read_struts(Window w, int32_t width, int32_t height, std::vector<Strut>& out) {
    if (auto p = get_property_u32_list(w, atoms.NET_WM_STRUT_PARTIAL, 12); p && struts_from_partial(*p, out)) return;
    if (auto s = get_property_u32_list(w, atoms.NET_WM_STRUT, 4)) struts_from_plain(*s, Extent{width, height}, out);
}

bool struts_ignored(const Wm& wm, Window w) {
    if (w == wm.root || w == wm.menu_window || w == wm.banner_window || w == wm.check_window ||
        w == wm.selection_window || wm.frames.contains(w) || wm.dockapp_slits.contains(w) || wm.slit_of_window(w))
        return true;
    return wm.is_pager_strip(w);
}

namespace {
// A panel nobody manages (override-redirect) may change its strut later;
// only its property changes tell.
Result<void> follow_unmanaged_owner(Wm& wm, Window w) {
    if (wm.clients.contains(w) || wm.strut_owners.contains(w)) return {};
    x::WindowAttributes attrs;
    attrs.event_mask = x::mask::PROPERTY_CHANGE;
    return wm.conn->change_window_attributes(w, attrs);
}

// Whether the struts changed.
Result<bool> publish_struts(Wm& wm) {
    const std::vector<Strut> before = std::exchange(wm.struts, {});
    for (const auto& [w, mine] : wm.strut_owners) wm.struts.insert(wm.struts.end(), mine.begin(), mine.end());
    Rect area = free_screen_area(wm.struts, strut_extent(wm));
    uint64_t total = wm.config.desktops.count;
    if (auto r = ewmh::set_workarea(*wm.conn, wm.atoms, wm.root, area, uint32_t(std::min<uint64_t>(total, UINT32_MAX)));
        !r)
        return fail(r.error());
    // The pager strips sit inside the work area the struts leave.
    if (wm.struts == before) return false;
    if (auto r = wm.redraw_pager(); !r) return fail(r.error());
    return true;
}

// A panel that came, changed or went: the windows that fill the work area
// make room for it, or take the room it left, and those a monitor change
// carried keep their title bars clear of it.
Result<void> publish_and_refit(Wm& wm, bool refit) {
    auto changed = publish_struts(wm);
    if (!changed) return fail(changed.error());
    if (!*changed || !refit) return {};
    if (auto r = wm.refit_to_work_area(); !r) return r;
    return wm.hold_carried_on_work_area();
}
}  // namespace

Result<void> Wm::update_struts(Window w) {
    Extent e = strut_extent(*this);
    std::vector<Strut> mine;
    send_strut_reads(w);
    if (claims_struts(*this, w)) read_struts(w, e.w, e.h, mine);
    auto it = strut_owners.find(w);
    if (mine.empty()) {
        if (it == strut_owners.end()) return {};
        strut_owners.erase(it);
    } else {
        if (it != strut_owners.end() && it->second == mine) return {};
        if (auto r = follow_unmanaged_owner(*this, w); !r) return r;
        strut_owners[w] = std::move(mine);
    }
    return publish_and_refit(*this, true);
}

Result<void> Wm::rescan_struts(bool refit) {
    Extent e = strut_extent(*this);
    std::map<Window, std::vector<Strut>> owners;
    auto tree = conn->query_tree(root);
    // Every window's reads go out before the first reply is taken.
    for (const auto& [w, c] : clients) send_strut_reads(w);
    if (tree)
        for (Window w : tree->children)
            if (!clients.contains(w) && !struts_ignored(*this, w)) send_strut_reads(w);
    auto read = [&](Window w) {
        std::vector<Strut> mine;
        if (claims_struts(*this, w)) read_struts(w, e.w, e.h, mine);
        if (!mine.empty()) owners[w] = std::move(mine);
    };
    for (const auto& [w, c] : clients) read(w);
    if (tree) {
        for (Window w : tree->children) {
            if (clients.contains(w) || struts_ignored(*this, w)) continue;
            read(w);
            if (owners.contains(w))
                if (auto r = follow_unmanaged_owner(*this, w); !r) return r;
        }
    }
    strut_owners = std::move(owners);
    return publish_and_refit(*this, refit);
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
    // The manager's own windows carry no struts, and the slits' count
    // through work_area_at: no reads for them.
    if (clients.contains(ev.window) || struts_ignored(*this, ev.window)) return {};
    return update_struts(ev.window);
}

}  // namespace halvane::wm
