#pragma once
// Pure rules, no X: which monitor holds a point, and the fallback monitor for a
// point that lies on none. Every lookup of a monitor by point goes through here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/rect.h"

namespace halvane::wm {

struct MonitorArea {
    Rect rect;
    bool primary = false;
    bool claimed = false;  // named by a [[workspaces.monitor]] block
};

// Indexes follow the list the areas were made from (Wm.monitors).
// The monitor for a point on none: the first primary, else the first one no
// monitor block claims, else the first; none with no monitors.
std::optional<size_t> fallback_monitor(std::span<const MonitorArea> monitors);
// The first monitor containing the point, else the fallback.
std::optional<size_t> monitor_index_at(std::span<const MonitorArea> monitors, int32_t x, int32_t y);

// The same as rectangles; (0, 0, 1, 1) with no monitors.
Rect monitor_at(std::span<const MonitorArea> monitors, int32_t x, int32_t y);
Rect monitor_fallback(std::span<const MonitorArea> monitors);

// The monitor a rectangle belongs to: the one it overlaps most (the earlier
// on a tie), else the first holding its centre, else the fallback; (0, 0, 1, 1)
// with no monitors.
Rect monitor_of_rect(std::span<const MonitorArea> monitors, const Rect& r);

}  // namespace halvane::wm
