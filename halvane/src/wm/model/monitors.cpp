/*
 * Maps points and rectangles to monitors, moves frames between monitors when the monitor layout
 * changes, orders monitors for targeting, and works out which configured monitor sets are present.
 * Most lookups return an index through fallback_monitor: the primary monitor, else the first
 * unclaimed one, else the first. rect_of turns a missing index into a 1x1 rectangle at the origin.
 * plan_monitor_sets is the one function that changes state: it replaces the set presence, grows
 * the per-set desktops, may hand the primary set's current desktop to a set that appears, and
 * resets the active set when that set is gone.
 */
#include "wm/model/monitors.h"

#include <algorithm>

#include "wm/model/desktops.h"

namespace halvane::wm {

// With no monitors there is no fallback; otherwise some index is always returned.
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
// Reached only when the monitor list is empty, so callers still get a non-empty rectangle.
constexpr Rect NO_MONITOR{0, 0, 1, 1};

Rect rect_of(std::span<const MonitorArea> monitors, std::optional<size_t> i) {
    return i ? monitors[*i].rect : NO_MONITOR;
}

// One axis of carry_position.
int16_t carry_axis(int32_t g, int32_t size, int32_t from, int32_t to, int32_t to_size) {
    // A frame starting before the old monitor snaps to the new monitor's start. Otherwise it keeps
    // its offset, capped so its far edge fits, but never before the new start. Example: g=1800,
    // size=400, from=1000, to=0, to_size=1024 gives min(800, max(624, 0)) = 624.
    int64_t v = g < from ? to : std::min<int64_t>(int64_t(to) + (g - from), std::max<int64_t>(to + to_size - size, to));
    return Rect::clamp_coord(v);
}
}  // namespace

Rect monitor_at(std::span<const MonitorArea> monitors, int32_t x, int32_t y) {
    return rect_of(monitors, monitor_index_at(monitors, x, y));
}

Rect monitor_fallback(std::span<const MonitorArea> monitors) { return rect_of(monitors, fallback_monitor(monitors)); }

namespace {
// The monitor a rectangle overlaps most (on a tie the one named `home`, else
// the earlier), else the first holding its centre; none when it lies on no
// monitor.
std::optional<size_t> monitor_index_of_rect(std::span<const MonitorArea> monitors, const Rect& r,
                                            std::string_view home = {}) {
    std::optional<size_t> best;
    int64_t best_area = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        int64_t area = overlap_area(monitors[i].rect, r);
        // Ties go to `home` only when both areas are equal and positive; other ties keep the
        // earlier monitor because the test below is a strict greater-than.
        bool home_on_tie = area == best_area && area > 0 && !home.empty() && monitors[i].name == home;
        if (area > best_area || home_on_tie) {
            best = i;
            best_area = area;
        }
    }
    if (best) return best;
    // The centre is summed in 32 bits so two 16-bit edges cannot overflow, then clamped back to a
    // coordinate.
    int32_t cx = Rect::clamp_coord((int32_t(r.x) + r.right()) / 2);
    int32_t cy = Rect::clamp_coord((int32_t(r.y) + r.bottom()) / 2);
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].rect.contains(cx, cy)) return i;
    return std::nullopt;
}

// Whether a monitor of `now` stood at `r` under its name before: what it
// shows there it showed already.
bool stood_at(const Rect& r, std::span<const MonitorArea> before, std::span<const MonitorArea> now) {
    return std::ranges::any_of(now, [&](const MonitorArea& m) {
        return m.rect == r &&
               std::ranges::any_of(before, [&](const MonitorArea& b) { return b.name == m.name && b.rect == r; });
    });
}
}  // namespace

std::optional<size_t> monitor_index_of(std::span<const MonitorArea> monitors, const Rect& r) {
    if (auto i = monitor_index_of_rect(monitors, r)) return i;
    return fallback_monitor(monitors);
}

Rect monitor_of_rect(std::span<const MonitorArea> monitors, const Rect& r) {
    return rect_of(monitors, monitor_index_of(monitors, r));
}

std::optional<MonitorCarry> carried_monitor_of(const Rect& frame, std::span<const MonitorArea> before,
                                               std::span<const MonitorArea> now, std::string_view home) {
    auto i = monitor_index_of_rect(before, frame, home);
    // A frame on no old monitor is not carried.
    if (!i) return std::nullopt;
    const MonitorArea& was = before[*i];
    for (const MonitorArea& is : now)
        if (is.name == was.name) {
            // The same monitor, unchanged, means nothing to carry.
            if (is.rect == was.rect) return std::nullopt;
            // Moved, or grown or shrunk where it stands: a frame still
            // wholly on it where it was stays.
            if (carry_position(frame, was.rect, is.rect) == std::pair{frame.x, frame.y}) return std::nullopt;
            return MonitorCarry{was.rect, is.rect};
        }
    // The frame's monitor has vanished; with monitors still present it goes to the new fallback,
    // marked by the trailing flag.
    if (now.empty()) return std::nullopt;
    const Rect to = monitor_fallback(now);
    // No carry when the fallback has the same rectangle and some monitor already stood there under
    // the same name.
    if (to == was.rect && stood_at(to, before, now)) return std::nullopt;
    return MonitorCarry{was.rect, to, true};
}

std::pair<uint32_t, uint32_t> desktop_geometry(std::span<const MonitorArea> monitors) {
    // The bounding box reaches from the origin to the farthest right and bottom edges; each side
    // is at least 1.
    int32_t w = 0, h = 0;
    for (const auto& m : monitors) {
        w = std::max(w, m.rect.right());
        h = std::max(h, m.rect.bottom());
    }
    return {uint32_t(std::max(w, 1)), uint32_t(std::max(h, 1))};
}

std::vector<size_t> monitor_order(std::span<const MonitorArea> monitors) {
    std::vector<size_t> order(monitors.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Left to right, then top to bottom; stable sort keeps input order for monitors at the same
    // corner.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Rect &ra = monitors[a].rect, &rb = monitors[b].rect;
        return ra.x != rb.x ? ra.x < rb.x : ra.y < rb.y;
    });
    return order;
}

std::optional<size_t> resolve_monitor_target(std::span<const MonitorArea> monitors, const MonitorTarget& target,
                                             int32_t x, int32_t y) {
    std::vector<size_t> order = monitor_order(monitors);
    size_t n = order.size();
    switch (target.kind) {
    case MonitorTarget::Kind::Index:
        // Index counts positions in this spatial order, not in the input order.
        if (target.index < n) return order[target.index];
        return std::nullopt;
    case MonitorTarget::Kind::Named:
        for (size_t i : order)
            if (monitors[i].name == target.name) return i;
        return std::nullopt;
    case MonitorTarget::Kind::Next:
    case MonitorTarget::Kind::Prev: {
        // Fewer than two monitors leave nothing to step to. Because n is at least 2,
        // monitor_index_at always returns an index here.
        if (n < 2) return std::nullopt;
        auto ref = monitor_index_at(monitors, x, y);
        // Positions go by name, as two monitors may share a rectangle.
        size_t p = 0;
        for (size_t k = 0; k < n; ++k)
            if (monitors[order[k]].name == monitors[*ref].name) {
                p = k;
                break;
            }
        bool next = target.kind == MonitorTarget::Kind::Next;
        // Wraps at both ends: with n=3 and p=0, Prev gives (0+3-1)%3 = 2.
        return order[next ? (p + 1) % n : (p + n - 1) % n];
    }
    }
    return std::nullopt;
}

std::pair<int16_t, int16_t> carry_position(const Rect& g, const Rect& from, const Rect& to) {
    return {carry_axis(g.x, g.w, from.x, to.x, to.w), carry_axis(g.y, g.h, from.y, to.y, to.h)};
}

int16_t adjacent_desktop_entry_x(const Rect& m, uint16_t frame_width, bool forward) {
    // Stepping forward enters at the monitor's left edge; stepping back puts the frame's right
    // edge on the monitor's right edge.
    return forward ? m.x : Rect::clamp_coord(int64_t(m.right()) - frame_width);
}

namespace workspace {
bool point_on_any_monitor(std::span<const MonitorArea> monitors, int32_t x, int32_t y) {
    return std::any_of(monitors.begin(), monitors.end(), [&](const MonitorArea& m) { return m.rect.contains(x, y); });
}
}  // namespace workspace

std::optional<bool> edge_carry_direction(std::span<const MonitorArea> monitors, const Rect& m, int32_t x, int32_t y) {
    // false means the point is at the left edge with no monitor beyond it, true the same at the
    // right edge; anything else gives no direction.
    if (x <= m.x + 1 && !workspace::point_on_any_monitor(monitors, m.x - 1, y)) return false;
    if (x >= m.right() - 2 && !workspace::point_on_any_monitor(monitors, m.right(), y)) return true;
    return std::nullopt;
}

std::vector<bool> set_presence(std::span<const config::MonitorSet> blocks, std::span<const MonitorArea> monitors) {
    // Slot 0 is the primary set and is always present. Block i is slot i+1 and is present only
    // when its output is connected and is not the fallback monitor.
    std::vector<bool> present(blocks.size() + 1, false);
    present[0] = true;
    auto primary = fallback_monitor(monitors);
    for (size_t i = 0; i < blocks.size(); ++i)
        for (const auto& m : monitors)
            if (m.name == blocks[i].output && m.name != monitors[*primary].name) present[i + 1] = true;
    return present;
}

namespace {
std::optional<size_t> monitor_index_of_set(size_t set, std::span<const config::MonitorSet> blocks,
                                           std::span<const MonitorArea> monitors) {
    auto primary = fallback_monitor(monitors);
    // Set 0, an out-of-range set or a set whose output is missing or is the fallback all resolve
    // to the fallback monitor.
    if (!primary || set == 0 || set > blocks.size()) return primary;
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].name == blocks[set - 1].output && monitors[i].name != monitors[*primary].name) return i;
    return primary;
}
}  // namespace

std::string_view output_of_set(size_t set, std::span<const config::MonitorSet> blocks,
                               std::span<const MonitorArea> monitors) {
    auto i = monitor_index_of_set(set, blocks, monitors);
    return i ? std::string_view(monitors[*i].name) : std::string_view{};
}

Rect monitor_of_set(size_t set, std::span<const config::MonitorSet> blocks, std::span<const MonitorArea> monitors) {
    return rect_of(monitors, monitor_index_of_set(set, blocks, monitors));
}

bool rect_on_set(const Rect& r, size_t set, std::span<const config::MonitorSet> blocks,
                 std::span<const MonitorArea> monitors, const std::vector<bool>& set_present) {
    return std::ranges::any_of(monitors, [&](const MonitorArea& m) {
        // A rectangle is on a set when it overlaps any monitor whose output belongs to that set.
        return overlap_area(m.rect, r) > 0 && set_of_output(m.name, blocks, set_present) == set;
    });
}

size_t set_rect_lies_on(const Rect& r, size_t home, std::span<const config::MonitorSet> blocks,
                        std::span<const MonitorArea> monitors, const std::vector<bool>& set_present) {
    // Overlap ties prefer the home set's output; with no overlap the fallback is used, and with no
    // monitors the answer is set 0.
    auto i = monitor_index_of_rect(monitors, r, output_of_set(home, blocks, monitors));
    if (!i) i = fallback_monitor(monitors);
    return i ? set_of_output(monitors[*i].name, blocks, set_present) : 0;
}

SetsPlan plan_monitor_sets(SetState& state, const config::DesktopLayout& layout, std::span<const MonitorArea> now,
                           std::span<const MonitorArea> before) {
    const auto& blocks = layout.monitor_sets;
    SetsPlan plan;
    std::vector<bool> present = set_presence(blocks, now);
    // The old presence is taken out before it is overwritten. Sets beyond its length count as
    // absent before.
    std::vector<bool> old = std::move(state.set_present);
    state.set_present = present;
    auto was_present = [&](size_t s) { return s < old.size() && old[s]; };
    if (state.set_desktops.size() < present.size()) state.set_desktops.resize(present.size(), 0);

    Rect new_primary = monitor_fallback(now);
    // Without earlier monitors the old primary is taken to be the new one; otherwise it is the
    // earlier primary, else the first earlier monitor.
    Rect old_primary = new_primary;
    if (!before.empty()) {
        old_primary = before.front().rect;
        for (const auto& m : before)
            if (m.primary) {
                old_primary = m.rect;
                break;
            }
    }
    uint64_t primary_count = primary_desktop_count(layout);

    for (size_t s = 1; s < present.size(); ++s) {
        const auto& block = blocks[s - 1];
        // Reported only for a first layout: sets absent now and absent before.
        if (!present[s] && before.empty() && !was_present(s)) plan.not_present.push_back(s);
        if (present[s] == was_present(s)) continue;
        SetChange change{s, present[s], block.first, block.first + block.count, {}, {}};
        // A set appears. When the primary set shows a desktop in the block's range [first,
        // first+count), that desktop moves to the new set and the primary set switches to its
        // first visible desktop.
        if (change.unfold) {
            uint64_t c = state.set_desktops[0];
            if (c >= change.lo && c < change.hi) {
                state.set_desktops[s] = c;
                state.set_desktops[0] = first_visible_desktop(primary_count, layout.hidden);
            }
            change.from = old_primary;
            change.to = monitor_of_set(s, blocks, now);
        } else {
            // A set disappears. Its windows come from where its output stood, else from the new
            // primary, and go to the new primary.
            change.from = new_primary;
            for (const auto& m : before)
                if (m.name == block.output) {
                    change.from = m.rect;
                    break;
                }
            change.to = new_primary;
            // Gone unless source and target are one rectangle that a monitor already held under
            // the same name.
            change.gone = !(change.from == change.to && stood_at(change.to, before, now));
            if (state.active_set == s) state.active_set = 0;
        }
        plan.changes.push_back(change);
    }
    // Also catches an active set that was never present or whose index lies past the current sets.
    if (state.active_set >= present.size() || !present[state.active_set]) state.active_set = 0;
    return plan;
}

}  // namespace halvane::wm
