// Geometry operations and the work area: which monitor a point or the pointer
// is on, and the area a window may fill there (by the rules of
// model/monitors.h, model/geometry.h and model/struts.h).
#include <algorithm>

#include "common/numeric.h"
#include "wm/wm.h"

namespace halvane::wm {

std::vector<MonitorArea> monitor_areas(const Wm& wm) {
    const auto& blocks = wm.config.desktops.monitor_sets;
    std::vector<MonitorArea> out;
    out.reserve(wm.monitors.size());
    for (const auto& m : wm.monitors) {
        bool claimed = std::any_of(blocks.begin(), blocks.end(), [&](const auto& s) { return s.output == m.name; });
        out.push_back({Rect{m.x, m.y, m.width, m.height}, m.primary, claimed});
    }
    return out;
}

Rect Wm::monitor_at_pointer() {
    auto areas = monitor_areas(*this);
    if (auto p = conn->query_pointer(root)) return monitor_at(areas, p->root_x, p->root_y);
    return monitor_fallback(areas);
}

Rect Wm::work_area_at(int16_t px, int16_t py) const {
    Rect m = monitor_at(monitor_areas(*this), px, py);
    Area a{m.x, m.y, m.w, m.h};
    for (const auto& s : slits) {
        if (!s.shown) continue;
        bool overlaps = s.x < a.x + a.w && int32_t(s.x) + s.width > a.x && s.y < a.y + a.h &&
                        int32_t(s.y) + s.height > a.y;
        if (!overlaps) continue;
        switch (s.edge) {
        case SlitEdge::Top: a.y += s.height; a.h -= s.height; break;
        case SlitEdge::Bottom: a.h -= s.height; break;
        case SlitEdge::Left: a.x += s.width; a.w -= s.width; break;
        case SlitEdge::Right: a.w -= s.width; break;
        }
    }
    wm::shrink_to_free_area(struts, strut_extent(*this), a);
    int32_t g = config.gaps ? config.gaps->screen : config.snap.gap;
    return Rect{sat_cast<int16_t>(int64_t(a.x) + g), sat_cast<int16_t>(int64_t(a.y) + g),
                std::max<uint16_t>(sat_cast<uint16_t>(int64_t(a.w) - 2 * g), 1),
                std::max<uint16_t>(sat_cast<uint16_t>(int64_t(a.h) - 2 * g), 1)};
}

const monitor::Monitor* Wm::monitor_at_point(int16_t px, int16_t py) const {
    auto i = monitor_index_at(monitor_areas(*this), px, py);
    return i ? &monitors[*i] : nullptr;
}

}  // namespace halvane::wm
