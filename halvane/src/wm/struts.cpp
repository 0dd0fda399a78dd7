#include "wm/struts.h"

#include <algorithm>
#include <set>

#include "common/numeric.h"
#include "ewmh.h"
#include "wm/wm.h"

namespace halvane::wm {

Extent screen_extent(std::span<const Rect> monitors) {
    Extent e{1, 1};
    for (const Rect& m : monitors) {
        e.w = std::max(e.w, m.right());
        e.h = std::max(e.h, m.bottom());
    }
    return e;
}

namespace {
int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }
}  // namespace

bool struts_from_partial(std::span<const uint32_t> v, std::vector<Strut>& out) {
    if (v.size() < 12) return false;
    if (s32(v[0]) > 0) out.push_back({s32(v[0]), s32(v[4]), s32(v[5]), strut_side::LEFT});
    if (s32(v[1]) > 0) out.push_back({s32(v[1]), s32(v[6]), s32(v[7]), strut_side::RIGHT});
    if (s32(v[2]) > 0) out.push_back({s32(v[2]), s32(v[8]), s32(v[9]), strut_side::TOP});
    if (s32(v[3]) > 0) out.push_back({s32(v[3]), s32(v[10]), s32(v[11]), strut_side::BOTTOM});
    return true;
}

void struts_from_plain(std::span<const uint32_t> v, Extent e, std::vector<Strut>& out) {
    if (v.size() < 4) return;
    if (s32(v[0]) > 0) out.push_back({s32(v[0]), 0, e.h, strut_side::LEFT});
    if (s32(v[1]) > 0) out.push_back({s32(v[1]), 0, e.h, strut_side::RIGHT});
    if (s32(v[2]) > 0) out.push_back({s32(v[2]), 0, e.w, strut_side::TOP});
    if (s32(v[3]) > 0) out.push_back({s32(v[3]), 0, e.w, strut_side::BOTTOM});
}

void shrink_to_free_area(std::span<const Strut> struts, Extent e, Area& a) {
    // Property values are any 32-bit numbers: compute in 64 bits so no sum
    // overflows, the results stay within the rectangle.
    auto clamp = [](int64_t v, int64_t hi) { return int32_t(std::clamp<int64_t>(v, 0, std::max<int64_t>(hi, 0))); };
    for (const Strut& s : struts) {
        int64_t x = a.x, y = a.y, w = a.w, h = a.h;
        bool horizontal = s.side == strut_side::TOP || s.side == strut_side::BOTTOM;
        bool applies = horizontal ? (s.start < x + w && s.end > x) : (s.start < y + h && s.end > y);
        if (!applies) continue;
        switch (s.side) {
        case strut_side::TOP: {
            int32_t o = clamp(int64_t(s.value) - y, h);
            a.y += o;
            a.h -= o;
            break;
        }
        case strut_side::BOTTOM: a.h -= clamp(y + h - (int64_t(e.h) - s.value), h); break;
        case strut_side::LEFT: {
            int32_t o = clamp(int64_t(s.value) - x, w);
            a.x += o;
            a.w -= o;
            break;
        }
        case strut_side::RIGHT: a.w -= clamp(x + w - (int64_t(e.w) - s.value), w); break;
        default: break;
        }
    }
}

Rect free_screen_area(std::span<const Strut> struts, Extent e) {
    Area a{0, 0, e.w, e.h};
    shrink_to_free_area(struts, e, a);
    return Rect{sat_cast<int16_t>(a.x), sat_cast<int16_t>(a.y),
                std::max<uint16_t>(sat_cast<uint16_t>(a.w), 1), std::max<uint16_t>(sat_cast<uint16_t>(a.h), 1)};
}


Extent Wm::strut_extent() const {
    std::vector<Rect> rects;
    rects.reserve(monitors.size());
    for (const auto& m : monitors) rects.push_back(Rect{m.x, m.y, m.width, m.height});
    return screen_extent(rects);
}

void Wm::read_struts(Window w, int32_t width, int32_t height, std::vector<Strut>& out) {
    if (auto p = get_property_u32_list(w, atoms.NET_WM_STRUT_PARTIAL, 12); p && struts_from_partial(*p, out)) return;
    if (auto s = get_property_u32_list(w, atoms.NET_WM_STRUT, 4)) struts_from_plain(*s, Extent{width, height}, out);
}

Result<void> Wm::rescan_struts() {
    Extent e = strut_extent();
    std::set<Window> skip{root, menu_window, banner_window, check_window, selection_window};
    for (const auto& [id, g] : groups) skip.insert(g.frame);
    for (const auto& s : slits) skip.insert(s.window);
    for (const auto& p : pager_windows) skip.insert(p.window);

    std::vector<Strut> found;
    std::set<Window> owners;
    for (const auto& [w, c] : clients) {
        size_t before = found.size();
        read_struts(w, e.w, e.h, found);
        if (found.size() > before) owners.insert(w);
    }
    if (auto tree = conn->query_tree(root)) {
        for (Window w : tree->children) {
            if (skip.contains(w) || clients.contains(w)) continue;
            size_t before = found.size();
            read_struts(w, e.w, e.h, found);
            if (found.size() > before) owners.insert(w);
        }
    }
    struts = std::move(found);
    strut_owners = std::move(owners);
    Rect area = free_screen_area(struts, strut_extent());
    uint64_t total = config.desktops.count;
    return ewmh::set_workarea(*conn, atoms, root, area, uint32_t(std::min<uint64_t>(total, UINT32_MAX)));
}

void Wm::shrink_to_free_area(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    Area a{x, y, w, h};
    wm::shrink_to_free_area(struts, strut_extent(), a);
    x = a.x;
    y = a.y;
    w = a.w;
    h = a.h;
}

std::vector<MonitorArea> Wm::monitor_areas() const {
    std::vector<MonitorArea> out;
    out.reserve(monitors.size());
    for (const auto& m : monitors) {
        bool claimed = std::any_of(config.desktops.monitor_sets.begin(), config.desktops.monitor_sets.end(),
                                   [&](const auto& s) { return s.output == m.name; });
        out.push_back({Rect{m.x, m.y, m.width, m.height}, m.primary, claimed});
    }
    return out;
}

Rect Wm::monitor_at_pointer() {
    auto areas = monitor_areas();
    if (auto p = conn->query_pointer(root)) {
        for (const auto& m : areas)
            if (m.rect.contains(p->root_x, p->root_y)) return m.rect;
    }
    return monitor_fallback(areas);
}

Rect Wm::work_area_at(int16_t px, int16_t py) const {
    Rect m = monitor_at(monitor_areas(), px, py);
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
    wm::shrink_to_free_area(struts, strut_extent(), a);
    int32_t g = config.gaps ? config.gaps->screen : config.snap.gap;
    return Rect{sat_cast<int16_t>(int64_t(a.x) + g), sat_cast<int16_t>(int64_t(a.y) + g),
                std::max<uint16_t>(sat_cast<uint16_t>(int64_t(a.w) - 2 * g), 1),
                std::max<uint16_t>(sat_cast<uint16_t>(int64_t(a.h) - 2 * g), 1)};
}

const monitor::Monitor* Wm::monitor_at_point(int16_t px, int16_t py) const {
    if (monitors.empty()) return nullptr;
    for (const auto& m : monitors)
        if (Rect{m.x, m.y, m.width, m.height}.contains(px, py)) return &m;
    for (const auto& m : monitors)
        if (m.primary) return &m;
    for (const auto& m : monitors)
        if (std::none_of(config.desktops.monitor_sets.begin(), config.desktops.monitor_sets.end(),
                         [&](const auto& s) { return s.output == m.name; }))
            return &m;
    return &monitors.front();
}

}  // namespace halvane::wm
