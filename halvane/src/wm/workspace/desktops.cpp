// The desktop model over Wm's fields (its rules are model/desktops.h): which
// monitor set a desktop or a point belongs to, whether a desktop is shown, the
// published desktop count; switching desktops and moving groups between them.
#include "ewmh.h"
#include "wm/wm.h"

namespace halvane::wm {

size_t Wm::set_of_desktop(uint64_t d) const { return wm::set_of_desktop(d, config.desktops.monitor_sets, set_present); }

bool Wm::desktop_is_shown(uint32_t d) const { return wm::desktop_is_shown(d, set_of_desktop(d), set_desktops); }

size_t Wm::monitor_set_at(int16_t x, int16_t y) const {
    auto i = monitor_index_at(monitor_areas(*this), x, y);
    if (!i) return 0;
    return set_of_output(monitors[*i].name, config.desktops.monitor_sets, set_present);
}

uint32_t Wm::published_current_desktop() const {
    return static_cast<uint32_t>(set_desktops.empty() ? 0 : set_desktops[active_set]);
}

Result<void> Wm::publish_current_desktop() {
    return ewmh::set_current_desktop(*conn, atoms, root, published_current_desktop());
}

Result<void> Wm::publish_desktop_count() {
    uint32_t n = config.usable_desktops(desktop_facts(set_present));
    if (n == published_desktop_count) return {};
    published_desktop_count = n;
    return ewmh::set_desktops(*conn, atoms, root, n, published_current_desktop());
}

Result<void> Wm::move_group_to_desktop(Window w, uint32_t d) {
    if (d != STICKY && d >= config.desktops.count) return {};
    Group* g = group_of_window(w);
    if (!g) return {};
    g->desktop = d;
    Window frame = g->frame;
    bool iconified = g->iconified;
    for (Window m : std::vector<Window>(g->windows))
        if (auto r = ewmh::set_wm_desktop(*conn, atoms, m, d); !r) return r;
    if (desktop_is_shown(d) && !iconified) {
        if (auto r = conn->map_window(frame); !r) return r;
    } else {
        if (auto r = conn->unmap_window(frame); !r) return r;
        if (auto r = focus_fallback(); !r) return r;
    }
    if (auto r = write_client_list(); !r) return r;
    if (auto r = publish_desktop_count(); !r) return r;
    return redraw_pager();
}

Result<void> Wm::switch_desktop(uint64_t) { return not_available_yet("switching desktops"); }
Result<void> Wm::toggle_sticky(Window) { return not_available_yet("sticky"); }

}  // namespace halvane::wm
