/*
 * Lays dock applications out along a slit on a monitor edge and derives the strut values that
 * reserve that slit. It also orders dock applications by the slitlist, picks the slit a new one
 * joins, builds the slit menu and steps slit keyboard focus. A layout's placements line up index
 * for index with its app list, which dockapp_at relies on. move_dockapp reorders one slit, and
 * saved_order then turns that order into the list to store.
 */
#include "wm/model/slits.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/numeric.h"

namespace halvane::wm::slits {

bool horizontal(SlitEdge edge) { return edge == SlitEdge::Top || edge == SlitEdge::Bottom; }

Layout layout(SlitEdge edge, std::optional<uint16_t> size, std::span<const Dockapp> apps, Rect m) {
    // On Top and Bottom the length runs along x and the thickness is the height; on Left and Right
    // the two swap.
    bool across_is_height = horizontal(edge);
    auto along = [&](const Dockapp& d) -> int64_t { return across_is_height ? d.width : d.height; };
    auto across = [&](const Dockapp& d) -> int64_t { return across_is_height ? d.height : d.width; };

    // The thickness is a fixed size (0 becoming 1), else the thickest app across the edge, and at
    // least 1 either way.
    int64_t t = 1;
    if (size) {
        t = std::max<int64_t>(*size, 1);
    } else {
        for (const Dockapp& d : apps) t = std::max(t, across(d));
    }
    int64_t sum = 0;
    for (const Dockapp& d : apps) sum += along(d);
    // The length is the apps end to end, held to 1..65535 so it fits a uint16; with no apps it is
    // 1.
    int64_t l = std::clamp<int64_t>(sum, 1, 65535);

    // Halves truncate toward zero, as C++ division does.
    int64_t x = 0, y = 0;
    switch (edge) {
    // Top on a monitor at x 0 and 1000 wide, with a length of 200: x = 0 + (1000 - 200) / 2 = 400.
    // A slit longer than the monitor starts before its edge.
    case SlitEdge::Top: x = m.x + (int64_t(m.w) - l) / 2; y = m.y; break;
    // Bottom and Right sit their thickness back from the far edge, so the slit lies inside the
    // monitor.
    case SlitEdge::Bottom: x = m.x + (int64_t(m.w) - l) / 2; y = m.y + int64_t(m.h) - t; break;
    case SlitEdge::Left: x = m.x; y = m.y + (int64_t(m.h) - l) / 2; break;
    case SlitEdge::Right: x = m.x + int64_t(m.w) - t; y = m.y + (int64_t(m.h) - l) / 2; break;
    }
    Layout out;
    // Both fit uint16: l is clamped above, and t comes from a uint16 size or from app dimensions.
    uint16_t lw = static_cast<uint16_t>(l), tw = static_cast<uint16_t>(t);
    out.rect = across_is_height ? Rect{Rect::clamp_coord(x), Rect::clamp_coord(y), lw, tw}
                                : Rect{Rect::clamp_coord(x), Rect::clamp_coord(y), tw, lw};
    int64_t offset = 0;
    out.placements.reserve(apps.size());
    for (const Dockapp& d : apps) {
        int16_t a = Rect::clamp_coord(offset);
        // Each app is centred across the slit; with a thickness of 48 and an app 64 thick, (48 -
        // 64) / 2 gives -8.
        int16_t c = Rect::clamp_coord((t - across(d)) / 2);
        out.placements.push_back(across_is_height ? Placement{d.window, a, c} : Placement{d.window, c, a});
        offset += along(d);
    }
    return out;
}

std::array<uint32_t, 12> strut_values(SlitEdge edge, Rect s, Extent screen) {
    enum { LEFT, RIGHT, TOP, BOTTOM, LEFT_START_Y, LEFT_END_Y, RIGHT_START_Y, RIGHT_END_Y, TOP_START_X, TOP_END_X,
           BOTTOM_START_X, BOTTOM_END_X };
    std::array<uint32_t, 12> v{};
    auto put = [&](int i, int64_t value) { v[i] = sat_cast<uint32_t>(value); };  // below 0 becomes 0
    switch (edge) {
    case SlitEdge::Top:
        // Top and left struts reach to the slit's far edge, measured from the screen's origin.
        put(TOP, s.bottom());
        put(TOP_START_X, s.x);
        put(TOP_END_X, s.right());
        break;
    case SlitEdge::Bottom:
        // Bottom and right struts count from the screen's far edge: on a 1080-high screen, a slit
        // at y 1040 reserves 40.
        put(BOTTOM, int64_t(screen.h) - s.y);
        put(BOTTOM_START_X, s.x);
        put(BOTTOM_END_X, s.right());
        break;
    case SlitEdge::Left:
        put(LEFT, s.right());
        put(LEFT_START_Y, s.y);
        put(LEFT_END_Y, s.bottom());
        break;
    case SlitEdge::Right:
        put(RIGHT, int64_t(screen.w) - s.x);
        put(RIGHT_START_Y, s.y);
        put(RIGHT_END_Y, s.bottom());
        break;
    }
    return v;
}

bool list_contains(std::string_view text, std::span<const std::string> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

void order(std::vector<Dockapp>& apps, std::span<const std::string> slitlist) {
    if (slitlist.empty() || apps.size() < 2) return;
    // The key is the index of the first line naming the class; when the class is not listed and
    // the instance is not empty, it is the index of the first line naming the instance. Unlisted
    // apps get slitlist.size(), so they sort after every listed one.
    auto key = [&](const Dockapp& d) {
        const auto cls = std::find(slitlist.begin(), slitlist.end(), d.class_);
        if (cls != slitlist.end() || d.instance.empty()) return size_t(cls - slitlist.begin());
        return size_t(std::find(slitlist.begin(), slitlist.end(), d.instance) - slitlist.begin());
    };
    std::stable_sort(apps.begin(), apps.end(), [&](const Dockapp& a, const Dockapp& b) { return key(a) < key(b); });
}

size_t choose_slit(std::span<const Slit> slits, std::optional<uint32_t> requested, std::string_view cls,
                   std::span<const config::SlitRule> rules) {
    // `slits` must not be empty; `last` is the highest valid index, and requests beyond it are
    // clamped to it.
    size_t last = slits.size() - 1;
    if (requested) return std::min<size_t>(*requested, last);
    auto rule = std::find_if(rules.begin(), rules.end(), [&](const config::SlitRule& r) { return r.class_ == cls; });
    if (rule != rules.end() && !rule->slits.empty()) {
        // The first listed slit that exists and does not yet hold this class wins.
        for (uint64_t n : rule->slits) {
            if (n > last) continue;
            const auto& apps = slits[n].dockapps;
            bool holds = std::any_of(apps.begin(), apps.end(), [&](const Dockapp& d) { return d.class_ == cls; });
            if (!holds) return size_t(n);
        }
        // When every listed slit holds the class, the last one listed is chosen, clamped into
        // range.
        return size_t(std::min<uint64_t>(rule->slits.back(), last));
    }
    auto right = std::find_if(slits.begin(), slits.end(), [](const Slit& s) { return s.edge == SlitEdge::Right; });
    return right != slits.end() ? size_t(right - slits.begin()) : 0;
}

std::optional<uint32_t> dockapp_at(const Layout& layout, std::span<const Dockapp> apps, int32_t x, int32_t y) {
    // Placements and apps are walked together by index, and the shorter of the two ends the
    // search.
    size_t n = std::min(apps.size(), layout.placements.size());
    for (size_t i = 0; i < n; ++i) {
        const Placement& p = layout.placements[i];
        if (Rect{p.x, p.y, apps[i].width, apps[i].height}.contains(x, y)) return apps[i].window;
    }
    return std::nullopt;
}

bool move_dockapp(std::vector<Dockapp>& apps, uint32_t window, bool up) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const Dockapp& d) { return d.window == window; });
    if (it == apps.end()) return false;
    size_t i = size_t(it - apps.begin());
    if (up ? i == 0 : i + 1 == apps.size()) return false;
    std::swap(apps[i], apps[up ? i - 1 : i + 1]);
    return true;
}

std::vector<std::string> saved_order(std::span<const Dockapp> apps, std::span<const std::string> current) {
    std::vector<std::string> out;
    // This slit's classes come first, each once, then the rest in their stored order: apps A, B
    // with a current list of B, C, A give A, B, C.
    for (const Dockapp& d : apps)
        if (!list_contains(d.class_, out)) out.push_back(d.class_);
    for (const std::string& cls : current)
        if (!list_contains(cls, out)) out.push_back(cls);
    return out;
}

std::vector<MenuRow> menu_rows(std::span<const Slit> slits, size_t slit, std::optional<uint32_t> dockapp) {
    std::vector<MenuRow> rows;
    const Slit& s = slits[slit];
    if (dockapp) {
        const auto& apps = s.dockapps;
        auto it = std::find_if(apps.begin(), apps.end(), [&](const Dockapp& d) { return d.window == *dockapp; });
        // The class goes into the labels, after a space, only when the app is found and has one,
        // so an unnamed app reads "Move Up".
        std::string name = it != apps.end() && !it->class_.empty() ? " " + it->class_ : "";
        if (it != apps.end()) {
            size_t i = size_t(it - apps.begin());
            if (i > 0) rows.push_back({fmt::format("Move{} Up", name), {}, MenuAction::move_dockapp(slit, *dockapp, true)});
            if (i + 1 < apps.size())
                rows.push_back({fmt::format("Move{} Down", name), {}, MenuAction::move_dockapp(slit, *dockapp, false)});
        }
        // Send rows count the other slits from 1: from slit 0 of three, they read "Send to slit 2"
        // and "Send to slit 3".
        for (size_t j = 0; j < slits.size(); ++j)
            if (j != slit)
                rows.push_back({fmt::format("Send{} to slit {}", name, j + 1), {}, MenuAction::send_dockapp(j, *dockapp)});
    }
    // The edge rows appear even when no dock application was clicked, with a bullet marking the
    // slit's current edge.
    for (SlitEdge e : {SlitEdge::Top, SlitEdge::Bottom, SlitEdge::Left, SlitEdge::Right})
        rows.push_back({fmt::format("{} {}", e == s.edge ? "•" : " ", edge_name(e)), {}, MenuAction::slit_edge(slit, e)});
    return rows;
}

FocusStep focus_step(std::span<const Slit> slits, std::optional<FocusedDockapp> current, const SlitTarget& target) {
    using K = SlitTarget::Kind;
    bool stepping = target.kind == K::Next || target.kind == K::Prev;
    if (current && stepping) {
        // A focused slit that is out of range or empty ends focus rather than stepping.
        if (current->slit >= slits.size() || slits[current->slit].dockapps.empty()) return FocusEnd{};
        const auto& apps = slits[current->slit].dockapps;
        size_t n = apps.size();
        auto it = std::find_if(apps.begin(), apps.end(), [&](const Dockapp& d) { return d.window == current->window; });
        // A focused window no longer in its slit counts as position 0. With 3 apps, Next from 2
        // wraps to 0 and Prev from 0 wraps to 2.
        size_t i = it == apps.end() ? 0 : size_t(it - apps.begin());
        return FocusAt{current->slit, target.kind == K::Next ? (i + 1) % n : (i + n - 1) % n};
    }
    size_t slit = 0;
    size_t position = 0;
    if (target.kind == K::Index) {
        if (target.index >= slits.size()) return FocusNowhere{};
        slit = size_t(target.index);
    } else {
        // Edge targets take the first non-empty slit on that edge; Next and Prev without focus
        // take the first non-empty slit of any edge.
        auto wanted = [&](const Slit& s) { return !s.dockapps.empty() && (stepping || s.edge == target.edge); };
        auto it = std::find_if(slits.begin(), slits.end(), wanted);
        if (it == slits.end()) return FocusNowhere{};
        slit = size_t(it - slits.begin());
        // Prev without focus starts at that slit's last app.
        if (target.kind == K::Prev) position = it->dockapps.size() - 1;
    }
    // An Index target naming an empty slit changes nothing.
    if (position >= slits[slit].dockapps.size()) return FocusNowhere{};
    return FocusAt{slit, position};
}

}  // namespace halvane::wm::slits
