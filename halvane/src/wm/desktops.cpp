// Which monitor set a desktop or a point belongs to, whether a desktop is
// shown, the published desktop count, and moving a group to a desktop.
#include "ewmh.h"
#include "wm/wm.h"

namespace halvane::wm {

// Desktop d belongs to the first block whose range [first, first+count) holds it, and block i maps
// to set i+1; set 0 takes the rest, including a block whose set is not present. Example: a block
// {first 4, count 2} at index 0 puts desktop 5 in set 1 if set_present[1], otherwise in 0.
size_t Wm::set_of_desktop(uint64_t d) const {
    const auto& blocks = config.desktops.monitor_sets;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (d >= blocks[i].first && d < blocks[i].first + blocks[i].count)
            return i + 1 < set_present.size() && set_present[i + 1] ? i + 1 : 0;
    return 0;
}

bool Wm::desktop_is_shown(uint32_t d) const {
    if (d == STICKY) return true;
    size_t s = set_of_desktop(d);
    // Shown means d is the desktop its set currently displays; a set index past set_desktops
    // counts as not shown.
    return s < set_desktops.size() && set_desktops[s] == d;
}

// Uses the monitor under the point, else the primary one, and returns the present set whose block
// names that monitor's output; 0 when there is no monitor or no match.
size_t Wm::monitor_set_at(int16_t x, int16_t y) const {
    const monitor::Monitor* hit = nullptr;
    for (const auto& m : monitors)
        if (Rect{m.x, m.y, m.width, m.height}.contains(x, y)) {
            hit = &m;
            break;
        }
    if (!hit)
        for (const auto& m : monitors)
            if (m.primary) {
                hit = &m;
                break;
            }
    if (!hit) return 0;
    const auto& blocks = config.desktops.monitor_sets;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i + 1 < set_present.size() && set_present[i + 1] && blocks[i].output == hit->name) return i + 1;
    return 0;
}

Result<void> Wm::publish_desktop_count() {
    uint32_t n = config.usable_desktops(desktop_facts());
    // Only a changed count is written to the root.
    if (n == published_desktop_count) return {};
    published_desktop_count = n;
    return ewmh::set_desktops(*conn, atoms, root, n, published_current_desktop());
}

Result<void> Wm::move_group_to_desktop(Window w, uint32_t d) {
    // A desktop out of range is ignored silently; STICKY is accepted.
    if (d != STICKY && d >= config.desktops.count) return {};
    Group* g = group_of_window(w);
    if (!g) return {};
    g->desktop = d;
    Window frame = g->frame;
    bool iconified = g->iconified;
    // Every tab of the group gets the new _NET_WM_DESKTOP, not just the shown one.
    for (Window m : std::vector<Window>(g->windows))
        if (auto r = ewmh::set_wm_desktop(*conn, atoms, m, d); !r) return r;
    if (desktop_is_shown(d) && !iconified) {
        if (auto r = conn->map_window(frame); !r) return r;
    } else {
        if (auto r = conn->unmap_window(frame); !r) return r;
        // The focus may have been inside the hidden frame, so it is handed on.
        if (auto r = focus_fallback(); !r) return r;
    }
    if (auto r = write_client_list(); !r) return r;
    if (auto r = publish_desktop_count(); !r) return r;
    return redraw_pager();
}

}  // namespace halvane::wm
