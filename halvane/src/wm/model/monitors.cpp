#include "wm/model/monitors.h"

#include <algorithm>

namespace halvane::wm {

std::optional<size_t> fallback_monitor(std::span<const MonitorArea> monitors) {
    if (monitors.empty()) return std::nullopt;
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary) return i;
    for (size_t i = 0; i < monitors.size(); ++i)
        if (!monitors[i].claimed) return i;
    return 0;
}

std::optional<size_t> monitor_index_at(std::span<const MonitorArea> monitors, int32_t x, int32_t y) {
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].rect.contains(x, y)) return i;
    return fallback_monitor(monitors);
}

namespace {
Rect rect_of(std::span<const MonitorArea> monitors, std::optional<size_t> i) {
    return i ? monitors[*i].rect : Rect{0, 0, 1, 1};
}
}  // namespace

Rect monitor_at(std::span<const MonitorArea> monitors, int32_t x, int32_t y) {
    return rect_of(monitors, monitor_index_at(monitors, x, y));
}

Rect monitor_fallback(std::span<const MonitorArea> monitors) { return rect_of(monitors, fallback_monitor(monitors)); }

Rect monitor_of_rect(std::span<const MonitorArea> monitors, const Rect& r) {
    std::optional<size_t> best;
    int64_t best_area = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i].rect;
        int64_t ow = std::min(m.right(), r.right()) - std::max<int32_t>(m.x, r.x);
        int64_t oh = std::min(m.bottom(), r.bottom()) - std::max<int32_t>(m.y, r.y);
        int64_t area = std::max<int64_t>(ow, 0) * std::max<int64_t>(oh, 0);
        if (area > best_area) {
            best = i;
            best_area = area;
        }
    }
    if (best) return monitors[*best].rect;
    int32_t cx = Rect::clamp_coord((int32_t(r.x) + r.right()) / 2);
    int32_t cy = Rect::clamp_coord((int32_t(r.y) + r.bottom()) / 2);
    for (const auto& m : monitors)
        if (m.rect.contains(cx, cy)) return m.rect;
    return monitor_fallback(monitors);
}

}  // namespace halvane::wm
