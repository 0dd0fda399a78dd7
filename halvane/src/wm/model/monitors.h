#pragma once
// Pure rules, no X: which monitor holds a point or a rectangle, the fallback
// monitor for a point that lies on none, the order monitor targets count in,
// carrying a frame from one monitor to another, and which monitor desktop sets
// are present and what folding or unfolding them moves. Every lookup of a
// monitor by point goes through here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "action.h"
#include "common/rect.h"
#include "config/config.h"

namespace halvane::wm {

struct MonitorArea {
    Rect rect;
    bool primary = false;
    bool claimed = false;  // named by a [[workspaces.monitor]] block
    std::string name;      // the RandR output name
};

// The areas of a monitor list: `claimed` from the blocks' output names.
template <class Monitors>
std::vector<MonitorArea> monitor_areas(const Monitors& monitors, std::span<const config::MonitorSet> blocks) {
    std::vector<MonitorArea> out;
    out.reserve(monitors.size());
    for (const auto& m : monitors) {
        bool claimed = false;
        for (const auto& b : blocks) claimed = claimed || b.output == m.name;
        out.push_back({Rect{m.x, m.y, m.width, m.height}, m.primary, claimed, m.name});
    }
    return out;
}

// Indexes follow the list the areas were made from (Wm.monitors).
// The monitor for a point on none, and the primary monitor of the desktop
// sets: the first primary, else the first one no monitor block claims, else
// the first; none with no monitors.
std::optional<size_t> fallback_monitor(std::span<const MonitorArea> monitors);
// The first monitor containing the point, else the fallback.
std::optional<size_t> monitor_index_at(std::span<const MonitorArea> monitors, int32_t x, int32_t y);

// The same as rectangles; (0, 0, 1, 1) with no monitors.
Rect monitor_at(std::span<const MonitorArea> monitors, int32_t x, int32_t y);
Rect monitor_fallback(std::span<const MonitorArea> monitors);

// The monitor a rectangle belongs to: the one it overlaps most (the earlier
// on a tie), else the first holding its centre, else the fallback; none with
// no monitors.
std::optional<size_t> monitor_index_of(std::span<const MonitorArea> monitors, const Rect& r);
// The same as a rectangle; (0, 0, 1, 1) with no monitors.
Rect monitor_of_rect(std::span<const MonitorArea> monitors, const Rect& r);

// The root size the monitors span from (0, 0): the largest right and bottom
// edges, at least 1 each.
std::pair<uint32_t, uint32_t> desktop_geometry(std::span<const MonitorArea> monitors);

// Monitor targets count monitors left to right, then top to bottom; equal
// positions keep the list order.
std::vector<size_t> monitor_order(std::span<const MonitorArea> monitors);
// The monitor a target names, seen from the reference point (which decides
// where Next and Prev step from); none when it names no monitor.
std::optional<size_t> resolve_monitor_target(std::span<const MonitorArea> monitors, const MonitorTarget& target,
                                             int32_t x, int32_t y);

// Where a frame lands when carried from monitor `from` to monitor `to`: at the
// same offset from the top-left corner, pulled back so its right and bottom
// edges stay on the new monitor; a frame left of (above) the old monitor, or
// wider (taller) than the new one, starts at its left (top) edge.
std::pair<int16_t, int16_t> carry_position(const Rect& frame, const Rect& from, const Rect& to);

// Where the monitors changing takes a frame: from the monitor it was on to
// the one it goes to, and whether the one it was on went.
struct MonitorCarry {
    Rect from, to;
    bool gone = false;
    friend bool operator==(const MonitorCarry&, const MonitorCarry&) = default;
};
// The monitor of `before` it overlaps most (else the first holding its
// centre) goes with its name when `now` has it at another position, or too
// small to hold the frame where it is; when `now` has no monitor of that
// name, the frame comes onto the fallback monitor of `now`, so none is left
// off the screen, though that monitor now stands where the one that went
// stood. None when the frame stays, or lay on no monitor, or a monitor that
// mirrored the one that went shows it where it is. Of monitors it overlaps
// alike (one mirroring another), the one named `home` (the output its
// desktop set is shown on) was its own, else the earlier.
std::optional<MonitorCarry> carried_monitor_of(const Rect& frame, std::span<const MonitorArea> before,
                                               std::span<const MonitorArea> now, std::string_view home = {});

// The name of the monitor a desktop set is shown on (see monitor_of_set);
// none with no monitors.
std::string_view output_of_set(size_t set, std::span<const config::MonitorSet> blocks,
                               std::span<const MonitorArea> monitors);

// Whether a rectangle lies, wholly or in part, on a monitor that shows desktop
// set `set` (the set its output's block makes present, else the primary set).
bool rect_on_set(const Rect& r, size_t set, std::span<const config::MonitorSet> blocks,
                 std::span<const MonitorArea> monitors, const std::vector<bool>& set_present);

// The desktop set a frame has come onto: that of the monitor it overlaps
// most, else of the first holding its centre, else of the fallback. Of
// monitors it overlaps alike (one mirroring another) the one set `home` is
// shown on wins: a frame shown there has not left it.
size_t set_rect_lies_on(const Rect& r, size_t home, std::span<const config::MonitorSet> blocks,
                        std::span<const MonitorArea> monitors, const std::vector<bool>& set_present);

// Where a frame dragged past the outer edge of monitor `m` enters the next
// desktop (at the left edge going forward, else at the right edge).
int16_t adjacent_desktop_entry_x(const Rect& m, uint16_t frame_width, bool forward);

namespace workspace {
// Whether any monitor contains the point.
bool point_on_any_monitor(std::span<const MonitorArea> monitors, int32_t x, int32_t y);
}  // namespace workspace

// Whether a release at (x, y) on monitor `m` carries the dragged window to a
// neighbouring desktop: backward at a left edge, forward at a right edge,
// only where no other monitor continues the screen. None otherwise.
std::optional<bool> edge_carry_direction(std::span<const MonitorArea> monitors, const Rect& m, int32_t x, int32_t y);

// Which [[workspaces.monitor]] sets are present on these monitors: entry 0 (the
// primary set) always, entry i when a monitor other than the primary one is
// named by block i-1.
std::vector<bool> set_presence(std::span<const config::MonitorSet> blocks, std::span<const MonitorArea> monitors);

// The monitor a set is shown on: set i's block's output when that is not the
// primary monitor, else the primary monitor; (0, 0, 1, 1) with no monitors.
Rect monitor_of_set(size_t set, std::span<const config::MonitorSet> blocks, std::span<const MonitorArea> monitors);

// The per-set state the monitor refresh rewrites.
struct SetState {
    std::vector<uint64_t> set_desktops;  // current desktop per set
    std::vector<bool> set_present;
    size_t active_set = 0;
};

// One block whose presence changed: its groups move from `from` to `to`.
struct SetChange {
    size_t set = 0;  // 1-based: block set - 1
    bool unfold = false;
    uint64_t lo = 0, hi = 0;  // the block's desktops [lo, hi)
    Rect from, to;
    // Folding off an output that went: the groups land on the work area
    // there. A set folds also while its output stays (made the primary, or
    // no longer named by its block): then `to` may be the very monitor the
    // groups stand on, and they stay.
    bool gone = false;
};

struct SetsPlan {
    std::vector<size_t> not_present;  // sets found absent on the first refresh
    std::vector<SetChange> changes;   // in block order
};

// Recomputes which sets are present on `now` and folds or unfolds the sets
// whose presence changed since `before` (the monitor list it replaces, empty on
// the first refresh): an unfolding set takes over the primary set's current
// desktop when that lies in its block, and the active set falls back to the
// primary set when its own set is gone. `state` is updated in place; the plan
// says which groups to move where.
SetsPlan plan_monitor_sets(SetState& state, const config::DesktopLayout& layout,
                           std::span<const MonitorArea> now, std::span<const MonitorArea> before);

}  // namespace halvane::wm
