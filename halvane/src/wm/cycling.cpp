// Window cycling: the visible groups in stacking order, which the drop target
// of a group drag also reads, walked in an order frozen while the focus stays
// where the last step put it. A window's monitor is the one holding its
// frame's centre.
#include <algorithm>

#include "wm/wm.h"

namespace halvane::wm {

namespace {

Rect monitor_of(const Wm& wm, const Group& g) {
    return monitor_at(monitor_areas(wm), int32_t(g.x) + g.width / 2, int32_t(g.y) + g.height / 2);
}

Result<void> focus_group(Wm& wm, GroupId id) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end()) return {};
    auto w = it->second.active_window();
    if (!w) return {};
    if (auto r = wm.focus_window(*w); !r) return r;
    return wm.raise_group(*w);
}

}  // namespace

std::vector<GroupId> Wm::groups_in_stacking_order(bool include_iconified) {
    auto visible = [&](const Group& g) { return (include_iconified || !g.iconified) && group_is_shown(g); };
    std::vector<GroupId> order;
    // The server lists the root's children bottom to top.
    if (auto tree = conn->query_tree(root)) {
        for (auto it = tree->children.rbegin(); it != tree->children.rend(); ++it)
            if (auto id = group_of_frame(*this, *it); id && visible(groups.at(*id))) order.push_back(*id);
        if (order.size() >= 2) return order;
    }
    order.clear();
    for (const auto& [id, g] : groups)
        if (visible(g)) order.push_back(id);
    return order;
}

Result<void> Wm::cycle_windows(bool forward, bool on_monitor) {
    std::vector<GroupId> found = groups_in_stacking_order(config.cycle_minimized);
    std::optional<GroupId> current;
    if (focused && clients.contains(*focused)) current = group_id_of(*focused);
    if (on_monitor) {
        Rect target = current ? monitor_of(*this, groups.at(*current)) : monitor_at_pointer();
        std::erase_if(found, [&](GroupId id) { return monitor_of(*this, groups.at(id)) != target; });
    }
    if (found.empty()) return {};
    auto is_candidate = [&](GroupId id) { return std::find(found.begin(), found.end(), id) != found.end(); };
    if (found.size() == 1) {
        if (current == found[0] && !groups.at(found[0]).iconified) return {};
        return focus_group(*this, found[0]);
    }
    const bool frozen = current && on_monitor == cycle_on_monitor && cycle_pos < cycle_list.size() &&
                        cycle_list[cycle_pos] == *current &&
                        std::count_if(cycle_list.begin(), cycle_list.end(), is_candidate) >= 2 &&
                        std::all_of(found.begin(), found.end(), [&](GroupId id) {
                            return std::find(cycle_list.begin(), cycle_list.end(), id) != cycle_list.end();
                        });
    if (!frozen) {
        cycle_list = found;
        auto at = current ? std::find(found.begin(), found.end(), *current) : found.end();
        cycle_pos = at == found.end() ? 0 : size_t(at - found.begin());
        cycle_on_monitor = on_monitor;
    }
    const size_t n = cycle_list.size();
    const size_t step = forward ? 1 : n - 1;
    size_t pos = cycle_pos;
    for (size_t i = 0; i < n; ++i) {
        pos = (pos + step) % n;
        if (!is_candidate(cycle_list[pos])) continue;
        cycle_pos = pos;
        return focus_group(*this, cycle_list[pos]);
    }
    return {};
}

}  // namespace halvane::wm
