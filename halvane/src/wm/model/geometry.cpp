#include "wm/model/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <tuple>

#include "common/numeric.h"

namespace halvane::wm {

FrameStyle frame_style(const config::Config& c) {
    return {c.border_width, c.titlebar.height, c.grips.width, c.grips.top, c.grips.bottom};
}

Insets frame_insets(const FrameStyle& s, config::Decor decor) {
    config::Grips grips;
    grips.width = s.grip_width;
    grips.top = s.grip_top;
    grips.bottom = s.grip_bottom;
    config::FrameBands bands = config::frame_bands(s.titlebar_height, s.border_width, grips, decor.titlebar, decor.border);
    Insets in;
    if (decor.border) in.left = in.right = s.border_width;
    in.top = bands.top;
    in.bottom = bands.bottom;
    return in;
}

Insets frame_insets(const config::Config& config, config::Decor decor) {
    return frame_insets(frame_style(config), decor);
}

Size client_area(uint16_t fw, uint16_t fh, const Insets& in) {
    uint16_t w = sat_sub<uint16_t>(sat_sub<uint16_t>(fw, in.left), in.right);
    uint16_t h = sat_sub<uint16_t>(sat_sub<uint16_t>(fh, in.top), in.bottom);
    return {std::max<uint16_t>(w, 1), std::max<uint16_t>(h, 1)};
}

Size frame_for_client(uint16_t cw, uint16_t ch, const Insets& in) {
    auto outer = [](uint16_t client, uint16_t a, uint16_t b) {
        return uint16_t(std::min<uint32_t>(uint32_t(client) + a + b, Rect::MAX_SIZE));
    };
    return {outer(cw, in.left, in.right), outer(ch, in.top, in.bottom)};
}

std::pair<int16_t, int16_t> client_origin(int16_t fx, int16_t fy, const Insets& in) {
    return {sat_cast<int16_t>(int32_t(fx) + in.left), sat_cast<int16_t>(int32_t(fy) + in.top)};
}

Rect reinset_frame(const Rect& frame, const Insets& from, const Insets& to) {
    Size client = client_area(frame.w, frame.h, from);
    Size outer = frame_for_client(client.w, client.h, to);
    return Rect{Rect::clamp_coord(int32_t(frame.x) + from.left - to.left),
                Rect::clamp_coord(int32_t(frame.y) + from.top - to.top), outer.w, outer.h};
}

std::optional<TitlebarPlacement> titlebar_placement(uint16_t fw, const FrameStyle& s, config::Decor decor) {
    if (!decor.titlebar || fw == 0 || s.titlebar_height == 0) return std::nullopt;
    if (!decor.border) return TitlebarPlacement{0, 0, fw};
    uint16_t bw = s.border_width;
    uint16_t w = std::max<uint16_t>(sat_sub<uint16_t>(fw, sat_mul<uint16_t>(bw, 2)), 1);
    return TitlebarPlacement{bw, bw, w};
}

namespace {
// The largest client that fits the work area inside the frame's insets; a
// work-area width below 1 counts as 1.
Size client_limits(const Rect& wa, const Insets& in) {
    uint16_t horiz = uint16_t(std::min<uint32_t>(uint32_t(in.left) + in.right, 65535));
    uint16_t vert = uint16_t(std::min<uint32_t>(uint32_t(in.top) + in.bottom, 65535));
    return {std::max<uint16_t>(sat_sub<uint16_t>(std::max<uint16_t>(wa.w, 1), horiz), 1),
            std::max<uint16_t>(sat_sub<uint16_t>(wa.h, vert), 1)};
}
}  // namespace

Size fit_new_client(uint16_t gw, uint16_t gh, const Rect& wa, const Insets& in) {
    Size limit = client_limits(wa, in);
    return {std::max<uint16_t>(std::min(limit.w, gw), 1), std::max<uint16_t>(std::min(limit.h, gh), 1)};
}

bool keeps_own_position(int16_t gx, int16_t gy, bool us_or_p_position) {
    return gx != 0 || gy != 0 || us_or_p_position;
}

namespace {
// A coordinate of something `size` long held within [lo, lo + extent): all of
// it where it fits, else starting at lo.
int32_t clamp_axis(int32_t v, int32_t lo, int32_t extent, int32_t size) {
    if (v < lo) return lo;
    return std::min(v, std::max(lo, lo + extent - size));
}
}  // namespace

std::pair<int16_t, int16_t> onto_work_area(std::pair<int16_t, int16_t> pos, Size frame, const Rect& wa) {
    return {sat_cast<int16_t>(clamp_axis(pos.first, wa.x, wa.w, frame.w)),
            sat_cast<int16_t>(clamp_axis(pos.second, wa.y, wa.h, frame.h))};
}

namespace {
// One axis of a frame brought within reach of an area: kept where `need`
// pixels of it and some of its first `bar` (its title bar) show there, else
// moved just enough that they do, its title bar whole.
int32_t reach_axis(int32_t pos, int32_t size, int32_t area_pos, int32_t area_size, int32_t need, int32_t bar) {
    if (overlap_length(pos, size, area_pos, area_size) >= need && (bar == 0 || pos + bar > area_pos)) return pos;
    const int32_t first = bar > 0 ? area_pos : area_pos + need - size;
    const int32_t last = area_pos + area_size - std::max(need, bar);
    return std::max(first, std::min(pos, last));
}

// How long the spans [from, to) cover together, counting a stretch two of
// them share once.
int32_t covered_length(std::vector<std::pair<int32_t, int32_t>>& spans) {
    std::ranges::sort(spans);
    int32_t total = 0, end = std::numeric_limits<int32_t>::min();
    for (auto [from, to] : spans) {
        from = std::max(from, end);
        if (to <= from) continue;
        total += to - from;
        end = to;
    }
    return total;
}
}  // namespace

std::pair<int16_t, int16_t> within_reach(const Rect& f, uint16_t titlebar, std::span<const MonitorArea> monitors,
                                         std::span<const Rect> work_areas) {
    const int32_t need_w = std::min<int32_t>(f.w, REACH), need_h = std::min<int32_t>(f.h, REACH);
    const int32_t bar = std::min<int32_t>(titlebar, f.h);
    // What shows of it on each monitor, taken together: a window across
    // the seam of two monitors shows as much as it would on one.
    std::vector<std::pair<int32_t, int32_t>> cols, rows;
    cols.reserve(monitors.size());
    rows.reserve(monitors.size());
    bool bar_shows = bar == 0;
    for (const MonitorArea& m : monitors) {
        const Rect& a = m.rect;
        const int32_t w = overlap_length(f.x, f.w, a.x, a.w), h = overlap_length(f.y, f.h, a.y, a.h);
        if (w == 0 || h == 0) continue;
        const int32_t left = std::max<int32_t>(f.x, a.x), top = std::max<int32_t>(f.y, a.y);
        cols.emplace_back(left, left + w);
        rows.emplace_back(top, top + h);
        bar_shows = bar_shows || overlap_length(f.y, bar, a.y, a.h) > 0;
    }
    const bool seen = !cols.empty();
    if (bar_shows && covered_length(cols) >= need_w && covered_length(rows) >= need_h) return {f.x, f.y};
    const auto i = monitor_index_of(monitors, f);
    if (!i || *i >= work_areas.size()) return {f.x, f.y};
    const Rect& wa = work_areas[*i];
    if (!seen) return onto_work_area({f.x, f.y}, Size{f.w, f.h}, wa);
    return {sat_cast<int16_t>(reach_axis(f.x, f.w, wa.x, wa.w, need_w, 0)),
            sat_cast<int16_t>(reach_axis(f.y, f.h, wa.y, wa.h, need_h, bar))};
}

std::pair<int16_t, int16_t> carry_onto_work_area(const Rect& frame, const Rect& from, const Rect& to,
                                                 const Rect& work_area) {
    return onto_work_area(carry_position(frame, from, to), Size{frame.w, frame.h}, work_area);
}

std::pair<int16_t, int16_t> place_new_window(config::Placement policy, const Rect& m, uint16_t& cascade_count,
                                             uint16_t w, uint16_t h) {
    if (policy == config::Placement::None) return {0, 0};
    int32_t x, y;
    if (policy == config::Placement::Cascade) {
        uint16_t n = cascade_count;
        cascade_count = uint16_t(cascade_count + 1);
        int32_t off = 24 + 28 * (n % 8);
        x = int32_t(m.x) + off;
        y = int32_t(m.y) + off;
    } else {
        x = int32_t(m.x) + (int32_t(m.w) - int32_t(w)) / 2;
        y = int32_t(m.y) + (int32_t(m.h) - int32_t(h)) / 2;
    }
    x = clamp_axis(x, m.x, m.w, w);
    y = clamp_axis(y, m.y, m.h, h);
    return {sat_cast<int16_t>(x), sat_cast<int16_t>(y)};
}

namespace {
// How far along an axis the reference point lies, in halves of the window:
// 0 at the left or top edge, 1 in the middle, 2 at the right or bottom edge;
// none for Static.
std::optional<int32_t> reference_halves(int32_t g, bool horizontal) {
    switch (g) {
    case gravity::STATIC: return std::nullopt;
    case gravity::NORTH: case gravity::CENTER: case gravity::SOUTH:
        if (horizontal) return 1;
        break;
    case gravity::NORTH_EAST: case gravity::EAST: case gravity::SOUTH_EAST:
        if (horizontal) return 2;
        break;
    default: break;
    }
    if (horizontal) return 0;
    switch (g) {
    case gravity::WEST: case gravity::CENTER: case gravity::EAST: return 1;
    case gravity::SOUTH_WEST: case gravity::SOUTH: case gravity::SOUTH_EAST: return 2;
    default: return 0;
    }
}

// The frame's coordinate on one axis for a client whose outer edge is at
// `pos` with outer size `outer`; the division truncates, so going back
// (frame_to_client) gives the same pixel.
int32_t client_to_frame(std::optional<int32_t> halves, int32_t pos, int32_t outer, int32_t frame, int32_t border,
                        int32_t lead) {
    if (!halves) return pos + border - lead;
    return pos + (outer - frame) * *halves / 2;
}
int32_t frame_to_client(std::optional<int32_t> halves, int32_t pos, int32_t outer, int32_t frame, int32_t border,
                        int32_t lead) {
    if (!halves) return pos + lead - border;
    return pos + (frame - outer) * *halves / 2;
}
}  // namespace

std::pair<int16_t, int16_t> frame_position(int32_t g, const ClientPlace& c, Size frame, const Insets& in) {
    const int32_t b = c.border;
    return {sat_cast<int16_t>(client_to_frame(reference_halves(g, true), c.x, c.w + 2 * b, frame.w, b, in.left)),
            sat_cast<int16_t>(client_to_frame(reference_halves(g, false), c.y, c.h + 2 * b, frame.h, b, in.top))};
}

std::pair<int16_t, int16_t> client_position(int32_t g, int16_t fx, int16_t fy, Size frame, Size client,
                                            uint16_t border, const Insets& in) {
    const int32_t b = border;
    return {sat_cast<int16_t>(frame_to_client(reference_halves(g, true), fx, client.w + 2 * b, frame.w, b, in.left)),
            sat_cast<int16_t>(frame_to_client(reference_halves(g, false), fy, client.h + 2 * b, frame.h, b, in.top))};
}

namespace {
// One coordinate of a frame whose size along that axis changes with no place
// asked for: the point the gravity names stays (Static keeps the client, and
// so the frame, where it is).
int16_t resized_origin(int32_t g, bool horizontal, int16_t pos, uint16_t from, uint16_t to) {
    auto halves = reference_halves(g, horizontal);
    if (!halves) return pos;
    return sat_cast<int16_t>(int32_t(pos) + (int32_t(from) - int32_t(to)) * *halves / 2);
}

// One coordinate of a frame that changed its size along that axis with no
// place asked for: an edge that grew out past the area's edge while the other
// edge stood still comes back to the area's edge (a toolkit that placed its
// window from the screen's far edge may name NorthWest gravity by the time it
// grows), the near edge winning over the far one. A frame the change takes
// wholly off the area (shrinking towards a corner beyond it) comes back into
// it as far as it fits.
int16_t kept_inside(int16_t pos, uint16_t size, int16_t was, uint16_t was_size, int16_t area_pos, uint16_t area_size) {
    const int32_t area_end = int32_t(area_pos) + area_size, end = int32_t(pos) + size, was_end = int32_t(was) + was_size;
    const int32_t last = std::max<int32_t>(area_pos, area_end - size);
    auto on_area = [&](int32_t from, int32_t to) { return from < area_end && to > area_pos; };
    int32_t p = pos;
    if (pos == was && end > was_end && end > area_end) p = last;
    if (end == was_end && pos < was && pos < area_pos) p = area_pos;
    if (on_area(was, was_end) && !on_area(pos, end)) p = std::clamp<int32_t>(pos, area_pos, last);
    return sat_cast<int16_t>(p);
}
}  // namespace

Rect fill_area(const Rect& area, const Insets& in, const SizeConstraint& constrain) {
    Size client = client_area(area.w, area.h, in);
    if (constrain) client = constrain(client, SizeLead::Fit);
    Size frame = frame_for_client(client.w, client.h, in);
    auto axis = [](int16_t start, uint16_t extent, uint16_t size) {
        if (size >= extent) return start;
        return sat_cast<int16_t>(int32_t(start) + (int32_t(extent) - size) / 2);
    };
    return Rect{axis(area.x, area.w, frame.w), axis(area.y, area.h, frame.h), frame.w, frame.h};
}

namespace {
// A managed client's request of a new place and size, from either a
// ConfigureRequest or _NET_MOVERESIZE_WINDOW: the sizes it gives (each kept
// within what fits the work area), then through its hints, the side it gives
// alone leading; the positions it gives place the frame around the size it
// asked for, as its gravity says, and along an axis it gives no position for,
// the point its gravity names stays where it was (ICCCM 4.1.5), short of
// growing past an edge of the span or leaving it.
struct PlaceRequest {
    std::optional<int32_t> x, y;
    std::optional<uint16_t> w, h;
    int32_t gravity = gravity::NORTH_WEST;
    uint16_t border = 0;
};
ConfigureOutcome place_frame(const PlaceRequest& req, const FrameGeometry& f, const Insets& in,
                             const RequestAreas& areas, const SizeConstraint& constrain) {
    const Size limit = client_limits(areas.fit, in);
    const Size now = client_area(f.width, f.shaded ? f.unshaded_height : f.height, in);
    const Size asked{req.w.value_or(now.w), req.h.value_or(now.h)};
    const Size wished{std::max<uint16_t>(std::min(asked.w, limit.w), 1),
                      std::max<uint16_t>(std::min(asked.h, limit.h), 1)};
    Size client = wished;
    if (constrain && (req.w || req.h)) {
        // The side that follows may grow, but not past the limit.
        client = constrain(wished, req.w ? SizeLead::Width : SizeLead::Height);
        if (client.w > limit.w || client.h > limit.h) client = constrain(wished, SizeLead::Fit);
    }
    Size frame = frame_for_client(client.w, client.h, in);

    // A side not asked for changes only where the hints change it.
    FrameGeometry g = f;
    if (req.w || client.w != wished.w) g.width = frame.w;
    if (req.h || client.h != wished.h) {
        // A shaded group keeps its shaded height; the request sets the height
        // it unshades to.
        g.unshaded_height = frame.h;
        if (!g.shaded) g.height = frame.h;
    }
    ClientPlace at{req.x.value_or(0), req.y.value_or(0), asked.w, asked.h, req.border};
    auto [fx, fy] = frame_position(req.gravity, at, Size{g.width, g.shaded ? g.unshaded_height : g.height}, in);
    g.x = req.x ? fx : resized_origin(req.gravity, true, f.x, f.width, g.width);
    g.y = req.y ? fy : resized_origin(req.gravity, false, f.y, f.height, g.height);
    const Rect& span = areas.span;
    if (!req.x) g.x = kept_inside(g.x, g.width, f.x, f.width, span.x, span.w);
    if (!req.y) g.y = kept_inside(g.y, g.height, f.y, f.height, span.y, span.h);
    return {g, client_area(g.width, g.shaded ? g.unshaded_height : g.height, in)};
}
}  // namespace

ConfigureOutcome clamp_configure_request(const ConfigureRequest& req, const FrameGeometry& f,
                                         const RequestAreas& areas, const Insets& in,
                                         const SizeConstraint& constrain) {
    using R = ConfigureRequest;
    PlaceRequest p;
    if (req.mask & R::X) p.x = req.x;
    if (req.mask & R::Y) p.y = req.y;
    if (req.mask & R::WIDTH) p.w = req.width;
    if (req.mask & R::HEIGHT) p.h = req.height;
    p.gravity = req.gravity;
    p.border = req.border;
    return place_frame(p, f, in, areas, constrain);
}

namespace {
Rect bounding_box(const Rect& a, const Rect& b) {
    const int32_t x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return Rect{int16_t(x), int16_t(y), Rect::clamp_size(std::max(a.right(), b.right()) - x),
                Rect::clamp_size(std::max(a.bottom(), b.bottom()) - y)};
}
}  // namespace

ConfigureOutcome hold_configure_request(const ConfigureRequest& req, const FrameGeometry& f, const Insets& in,
                                        const SizeConstraint& constrain, std::span<const MonitorArea> monitors,
                                        std::span<const Rect> work_areas) {
    // The frame as asked, before any limit, picks the monitors that hold it.
    constexpr Rect UNBOUNDED{INT16_MIN, INT16_MIN, UINT16_MAX, UINT16_MAX};
    const FrameGeometry a = clamp_configure_request(req, f, UNBOUNDED, in).frame;
    const Rect asked{a.x, a.y, a.width, a.height};
    RequestAreas areas{Rect{0, 0, 1, 1}, Rect{0, 0, 1, 1}};
    if (auto i = monitor_index_of(monitors, asked); i && *i < work_areas.size()) {
        areas = {work_areas[*i], work_areas[*i]};
        for (size_t j = 0; j < monitors.size() && j < work_areas.size(); ++j)
            if (overlap_area(asked, monitors[j].rect) > 0) areas.span = bounding_box(areas.span, work_areas[j]);
    }
    ConfigureOutcome out = clamp_configure_request(req, f, areas, in, constrain);
    if (req.mask & (ConfigureRequest::X | ConfigureRequest::Y)) {
        const Rect frame{out.frame.x, out.frame.y, out.frame.width, out.frame.height};
        std::tie(out.frame.x, out.frame.y) = within_reach(frame, in.top, monitors, work_areas);
    }
    return out;
}

ConfigureRequest configure_request_of(const MoveResizeRequest& req) {
    using R = MoveResizeRequest;
    using C = ConfigureRequest;
    auto position = [](uint32_t v) { return sat_cast<int16_t>(std::bit_cast<int32_t>(v)); };
    auto size = [](uint32_t v) { return std::max<uint16_t>(sat_cast<uint16_t>(std::bit_cast<int32_t>(v)), 1); };
    ConfigureRequest c;
    if (req.flags & R::X) c.mask |= C::X, c.x = position(req.x);
    if (req.flags & R::Y) c.mask |= C::Y, c.y = position(req.y);
    if (req.flags & R::WIDTH) c.mask |= C::WIDTH, c.width = size(req.width);
    if (req.flags & R::HEIGHT) c.mask |= C::HEIGHT, c.height = size(req.height);
    c.gravity = (req.flags & R::GRAVITY) ? int32_t(req.flags & R::GRAVITY) : req.own_gravity;
    c.border = req.border;
    return c;
}

uint16_t corner_radius(uint16_t radius, uint16_t w, uint16_t h) {
    return std::min<uint16_t>(radius, std::min<uint16_t>(w / 2, h / 2));
}

std::vector<MaskRect> corner_rows(uint16_t w, uint16_t h, uint16_t r, bool round_top, bool round_bottom) {
    // Rows below the 16-bit y range cannot be sent: such a frame keeps square
    // bottom corners rather than get a shape the server refuses.
    if (h > uint32_t(INT16_MAX) + 1) round_bottom = false;
    // inset[k]: the first pixel inside the circle on the k-th row from the
    // outer edge, in doubled coordinates so the test stays in integers.
    std::vector<uint16_t> inset(r);
    const int64_t rr = int64_t(2) * r * (2 * r);
    for (uint16_t k = 0; k < r; ++k) {
        int64_t dy = 2 * int64_t(k) + 1 - 2 * int64_t(r);
        double dx = std::sqrt(double(rr - dy * dy)) / 2.0;
        auto i = int64_t(std::max(0.0, std::ceil(r - dx - 0.5)));
        auto inside = [&](int64_t x) {
            int64_t ex = 2 * x + 1 - 2 * int64_t(r);
            return ex * ex + dy * dy <= rr;
        };
        while (i > 0 && inside(i - 1)) --i;
        while (i < r && !inside(i)) ++i;
        inset[k] = uint16_t(i);
    }
    std::vector<MaskRect> out;
    auto add = [&](uint16_t in, int32_t y, int32_t rows) {
        if (rows <= 0 || 2 * in >= w) return;
        if (!out.empty() && out.back().x == int16_t(in) && out.back().y + out.back().h == y)
            out.back().h = uint16_t(out.back().h + rows);
        else
            out.push_back({int16_t(in), sat_cast<int16_t>(y), uint16_t(w - 2 * in), uint16_t(rows)});
    };
    int32_t top = round_top ? r : 0, bottom = round_bottom ? h - r : h;
    if (round_top)
        for (uint16_t k = 0; k < r; ++k) add(inset[k], k, 1);
    add(0, top, bottom - top);
    if (round_bottom)
        for (uint16_t k = r; k-- > 0;) add(inset[k], h - 1 - k, 1);
    return out;
}

config::Decor decide_decor(std::optional<std::span<const uint32_t>> motif, bool undecorated_type) {
    if (motif && !motif->empty() && ((*motif)[0] & 2)) {
        if (motif->size() < 3 || (*motif)[2] == 0) return {false, false};
        uint32_t d = (*motif)[2];
        if (d & 1) return {true, true};
        return {(d & 8) != 0, (d & 2) != 0};
    }
    if (undecorated_type) return {false, false};
    return {true, true};
}

bool has_fixed_size(std::optional<SizePair> min, std::optional<SizePair> max) {
    return min && max && min->w == max->w && min->w > 0 && min->h == max->h && min->h > 0;
}

Rect work_area(const Rect& monitor, std::span<const SlitCut> slits, std::span<const Strut> struts, Extent extent,
               int32_t gap) {
    Area a{monitor.x, monitor.y, monitor.w, monitor.h};
    for (const auto& s : slits) {
        const Rect& r = s.rect;
        bool overlaps = r.x < a.x + a.w && r.right() > a.x && r.y < a.y + a.h && r.bottom() > a.y;
        if (!overlaps) continue;
        switch (s.edge) {
        case config::SlitEdge::Top: a.y += r.h; a.h -= r.h; break;
        case config::SlitEdge::Bottom: a.h -= r.h; break;
        case config::SlitEdge::Left: a.x += r.w; a.w -= r.w; break;
        case config::SlitEdge::Right: a.w -= r.w; break;
        }
    }
    shrink_to_free_area(struts, extent, a);
    return Rect{sat_cast<int16_t>(int64_t(a.x) + gap), sat_cast<int16_t>(int64_t(a.y) + gap),
                std::max<uint16_t>(sat_cast<uint16_t>(int64_t(a.w) - 2 * int64_t(gap)), 1),
                std::max<uint16_t>(sat_cast<uint16_t>(int64_t(a.h) - 2 * int64_t(gap)), 1)};
}

int32_t screen_gap(const config::Config& config) { return config.gaps ? config.gaps->screen : config.snap.gap; }

std::pair<int16_t, int16_t> rect_centre(const Rect& r) {
    return {int16_t(std::min<int32_t>(int32_t(r.x) + r.w / 2, 32767)),
            int16_t(std::min<int32_t>(int32_t(r.y) + r.h / 2, 32767))};
}

std::pair<int16_t, int16_t> centred_position(const Rect& frame, const Rect& area, bool horizontal, bool vertical) {
    int16_t x = frame.x, y = frame.y;
    if (horizontal) x = sat_cast<int16_t>(int32_t(area.x) + (int32_t(area.w) - int32_t(frame.w)) / 2);
    if (vertical) y = sat_cast<int16_t>(int32_t(area.y) + (int32_t(area.h) - int32_t(frame.h)) / 2);
    return {x, y};
}

}  // namespace halvane::wm
