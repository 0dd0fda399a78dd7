#include "wm/model/monitors.h"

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

}  // namespace halvane::wm
