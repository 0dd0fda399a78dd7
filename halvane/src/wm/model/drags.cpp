/*
 * Turns pointer positions and drag travel into frame geometry: snapping a moved frame against
 * monitor and frame edges, finding which edges a press on a grip or border resizes, one
 * constrained resize step, and where dragged tabs, torn-off tabs and frames leaving maximized
 * land. Each function stands alone and keeps no state. snap_position splits rectangles into
 * per-axis spans for snap_axis, and the two edge finders share corner_zone. Results pass through
 * Rect::clamp_coord so they fit int16 coordinates.
 */
#include "wm/model/drags.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/numeric.h"

namespace halvane::wm::input {

int32_t window_gap(const config::Config& config) {
    return config.gaps ? int32_t(config.gaps->window) : int32_t(config.snap.gap);
}

namespace {

struct Span {
    int32_t pos, len;
};

// One axis: `l` and `size` are the frame's near edge and length, `sg` the screen gap, `wg` the
// window gap. Each candidate is a near-edge position, and its distance is how far the matching
// edge would travel. Because consider uses a strict <, the first of equal distances stays, so
// monitor candidates (tried first) win ties. Example: snap.distance 10, l 105, monitor at 0, sg
// 100 gives candidate 100 at distance 5, so the frame snaps to 100; with nothing in range `l`
// comes back unchanged.
int16_t snap_axis(int32_t l, int32_t size, std::span<const Span> monitors, std::span<const Span> others,
                  const config::Snap& snap, int32_t sg, int32_t wg) {
    const int32_t r = l + size;
    std::optional<std::pair<int32_t, int32_t>> best;  // candidate, distance
    auto consider = [&](int32_t candidate, int32_t distance) {
        if (distance > int32_t(snap.distance)) return;
        if (!best || distance < best->second) best = {candidate, distance};
    };
    if (snap.edges)
        for (const Span& m : monitors) {
            consider(m.pos + sg, std::abs(l - (m.pos + sg)));
            // The far edge meets the monitor's far edge less the gap; the candidate is the near
            // edge that puts it there.
            consider(m.pos + m.len - sg - size, std::abs(r - (m.pos + m.len - sg)));
        }
    if (snap.windows)
        for (const Span& o : others) {
            consider(o.pos + o.len + wg, std::abs(l - (o.pos + o.len + wg)));
            // This frame's far edge plus the gap meets the other's near edge, so it ends `wg`
            // before the other begins.
            consider(o.pos - wg - size, std::abs(r + wg - o.pos));
            // The next two line the frame up flush with the other's edges, with no gap.
            consider(o.pos, std::abs(l - o.pos));
            consider(o.pos + o.len - size, std::abs(r - (o.pos + o.len)));
        }
    return Rect::clamp_coord(best ? best->first : l);
}

}  // namespace

std::pair<int16_t, int16_t> snap_position(const Rect& proposed, std::span<const Rect> monitors,
                                          std::span<const Rect> others, const config::Snap& snap, int32_t screen_gap,
                                          int32_t window_gap) {
    // The x and y spans are kept apart, so a frame can snap to one thing horizontally and to
    // another vertically.
    std::vector<Span> mx, my, ox, oy;
    mx.reserve(monitors.size());
    my.reserve(monitors.size());
    ox.reserve(others.size());
    oy.reserve(others.size());
    for (const Rect& m : monitors) {
        mx.push_back({m.x, m.w});
        my.push_back({m.y, m.h});
    }
    for (const Rect& o : others) {
        ox.push_back({o.x, o.w});
        oy.push_back({o.y, o.h});
    }
    return {snap_axis(proposed.x, proposed.w, mx, ox, snap, screen_gap, window_gap),
            snap_axis(proposed.y, proposed.h, my, oy, snap, screen_gap, window_gap)};
}

namespace {
// The corner is capped at half the frame width so the left and right zones cannot overlap: width
// 30 with corner 20 gives 15.
int32_t corner_zone(const FrameFacts& f, uint16_t corner) { return std::min<int32_t>(f.width / 2, corner); }
}  // namespace

std::optional<ResizeEdges> grip_edges_at(const FrameFacts& f, const FrameStyle& style, uint16_t corner, int32_t x,
                                         int32_t y) {
    if ((!style.grip_top && !style.grip_bottom) || f.shaded) return std::nullopt;
    const int32_t w = f.width, h = f.height, g = style.grip_width;
    const int32_t c = corner_zone(f, corner);
    ResizeEdges e;
    e.bottom = style.grip_bottom && f.decor.border && y >= h - g && y < h;
    if (style.grip_top && f.decor.titlebar) {
        const int32_t t = frame_insets(style, f.decor).top;
        // The top grip is the `g` rows just above the title bar's lower edge `t`, never above row
        // 0: t 24 and g 4 give rows 20 to 23.
        e.top = y >= std::max(t - g, 0) && y < t;
    }
    if (!e.top && !e.bottom) return std::nullopt;
    e.left = x < c;
    // The `x >= c` test keeps left and right exclusive.
    e.right = x >= c && x >= w - c;
    return e;
}

std::optional<ResizeEdges> border_edges_at(const FrameFacts& f, const FrameStyle& style, uint16_t corner, int32_t x,
                                           int32_t y) {
    if (f.shaded || !f.decor.border) return std::nullopt;
    const int32_t w = f.width, h = f.height;
    // The border counts at least 1 pixel wide, and `m` is the corner reach, never less than the
    // border.
    const int32_t b = std::max<int32_t>(style.border_width, 1);
    const int32_t m = std::max(b, corner_zone(f, corner));
    ResizeEdges e;
    // On a side border, top and bottom reach `m` down the side; elsewhere only the border rows
    // count. Once top or bottom is set, left and right likewise reach `m`. Example: w 200, h 100,
    // b 2, corner 20; a press at (1, 10) gives top and left.
    if (x < b || x >= w - b) {
        e.top = y < m;
        e.bottom = y >= h - m;
    } else {
        e.top = y < b;
        e.bottom = y >= h - b;
    }
    if (e.top || e.bottom) {
        e.left = x < m;
        e.right = x >= w - m;
    } else {
        e.left = x < b;
        e.right = x >= w - b;
    }
    if (!e.any()) return std::nullopt;
    return e;
}

bool in_titlebar(const FrameFacts& f, const FrameStyle& style, int32_t x, int32_t y) {
    auto bar = titlebar_placement(f.width, style, f.decor);
    if (!bar) return false;
    return x >= bar->x && x < int32_t(bar->x) + bar->width && y >= bar->y && y < int32_t(bar->y) + style.titlebar_height;
}

ResizeStep resize_step(const Rect& start, ResizeEdges e, int32_t dx, int32_t dy, const Insets& in,
                       const SizeConstraint& constrain) {
    const int32_t horiz = int32_t(in.left) + in.right, vert = int32_t(in.top) + in.bottom;
    // A moving left edge shrinks the width by dx, and a moving right edge grows it: w 300 with the
    // left edge dragged dx -50 gives 350.
    int32_t fw = int32_t(start.w) + (e.right ? dx : 0) - (e.left ? dx : 0);
    int32_t fh = int32_t(start.h) + (e.bottom ? dy : 0) - (e.top ? dy : 0);
    // The lower bound is capped at 65535 so it never exceeds the upper one, and the uint16 casts
    // below hold.
    fw = std::clamp<int32_t>(fw, std::min(horiz + 10, 65535), 65535);
    fh = std::clamp<int32_t>(fh, std::min(vert + 10, 65535), 65535);
    Size client = client_area(uint16_t(fw), uint16_t(fh), in);
    if (constrain) {
        const bool sideways = e.left || e.right, upright = e.top || e.bottom;
        // Width leads when a side edge moves and either no top or bottom edge does or |dx| is at
        // least |dy|; only top or bottom gives Height; neither gives Fit.
        const bool width_leads = sideways && (!upright || std::abs(dx) >= std::abs(dy));
        client = constrain(client, width_leads ? SizeLead::Width : upright ? SizeLead::Height : SizeLead::Fit);
    }
    Size frame = frame_for_client(client.w, client.h, in);
    ResizeStep out;
    out.client = client;
    out.frame = Rect{start.x, start.y, frame.w, frame.h};
    // A left or top drag keeps the opposite edge fixed: start.x 100, w 300 and new width 350 give
    // x 50. The int64 sum cannot overflow.
    if (e.left) out.frame.x = Rect::clamp_coord(int64_t(start.x) + start.w - frame.w);
    if (e.top) out.frame.y = Rect::clamp_coord(int64_t(start.y) + start.h - frame.h);
    return out;
}

std::optional<std::pair<int16_t, int16_t>> tab_band_point(int32_t rx, int32_t ry, uint16_t inset, uint16_t bar_width,
                                                          uint16_t titlebar_height) {
    const int32_t margin = std::max<int32_t>(titlebar_height, 12);
    // A zero bar width becomes 1 so the clamp range stays valid.
    const int32_t bar = std::max<int32_t>(bar_width, 1);
    if (rx < inset - margin || rx >= inset + bar + margin) return std::nullopt;
    if (ry < inset - margin || ry >= inset + titlebar_height + margin) return std::nullopt;
    int32_t x = std::clamp<int32_t>(rx, inset, inset + bar - 1);
    // The max keeps the range valid when titlebar_height is 0.
    int32_t y = std::clamp<int32_t>(ry, inset, std::max<int32_t>(inset + titlebar_height - 1, inset));
    return std::pair{Rect::clamp_coord(x), Rect::clamp_coord(y)};
}

std::pair<int16_t, int16_t> torn_tab_position(int32_t px, int32_t py, int32_t grab_offset, uint16_t inset,
                                              uint16_t bar_width, uint16_t titlebar_height) {
    const int32_t bar = std::max<int32_t>(bar_width, 1);
    // The grab offset is held inside the new bar, so the pointer stays over the bar even when
    // grabbed past its width.
    const int32_t o = std::clamp<int32_t>(grab_offset, inset, inset + bar - 1);
    return {Rect::clamp_coord(int64_t(px) - o), Rect::clamp_coord(int64_t(py) - (inset + titlebar_height / 2))};
}

bool leaves_maximized(int32_t dx, int32_t dy) {
    constexpr int32_t distance = 6;
    return std::abs(dx) > distance || std::abs(dy) > distance;
}

Rect off_maximized_under_pointer(const Rect& from, Size own, int32_t px, int32_t py) {
    const int32_t w = std::max<int32_t>(from.w, 1);
    // The pointer's fraction across the old width is kept across the new one: from.x 0, w 1000, px
    // 500 and own.w 400 give across 200, so x 300. The product is taken in int64.
    const int64_t across = std::clamp<int32_t>(px - from.x, 0, w - 1) * int64_t(own.w) / w;
    const int32_t down = std::clamp<int32_t>(py - from.y, 0, std::max<int32_t>(own.h, 1) - 1);
    return Rect{Rect::clamp_coord(px - across), Rect::clamp_coord(int64_t(py) - down), own.w, own.h};
}

bool is_double_click(std::optional<std::pair<uint32_t, uint32_t>> last, uint32_t window, uint32_t time) {
    // The unsigned difference survives the clock wrapping past zero; an earlier `time` gives a
    // huge value, so it is no double click.
    return last && last->first == window && uint32_t(time - last->second) < 251;
}

// In _NET_WM_MOVERESIZE, 9 and 10 are the keyboard size and move; the keyboard size is handled as
// a bottom-right resize.
MoveResizeStart moveresize_start(uint32_t direction) {
    using K = MoveResizeStart::Kind;
    auto resize = [](bool l, bool r, bool t, bool b) { return MoveResizeStart{K::Resize, {l, r, t, b}}; };
    switch (direction) {
    case 0: return resize(true, false, true, false);
    case 1: return resize(false, false, true, false);
    case 2: return resize(false, true, true, false);
    case 3: return resize(false, true, false, false);
    case 4: return resize(false, true, false, true);
    case 5: return resize(false, false, false, true);
    case 6: return resize(true, false, false, true);
    case 7: return resize(true, false, false, false);
    case 8:
    case 10: return {K::Move, {}};
    case 9: return resize(false, true, false, true);
    case 11: return {K::Cancel, {}};
    default: return {K::None, {}};
    }
}

}  // namespace halvane::wm::input
