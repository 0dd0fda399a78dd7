// Window cycling: the visible groups in stacking order, which the drop target
// of a group drag also reads, walked in an order frozen while the focus stays
// where the last step put it (the order rules in model/cycling.h).
#include <algorithm>

#include "wm/model/cycling.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {

Rect monitor_of(const Wm& wm, const Group& g) { return wm.monitor_rect_of(g.frame_rect()); }

Result<void> focus_group(Wm& wm, GroupId id) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end()) return {};
    auto w = it->second.active_window();
    if (!w) return {};
    if (auto r = wm.focus_window(*w, FocusCause::Cycling); !r) return r;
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

void Wm::groups_on_monitor(std::vector<GroupId>& ids, const Rect& target) const {
    std::erase_if(ids, [&](GroupId id) {
        auto it = groups.find(id);
        return it == groups.end() || monitor_of(*this, it->second) != target;
    });
}

Result<void> Wm::cycle_windows(bool forward, bool on_monitor) {
    CyclePress press;
    press.candidates = groups_in_stacking_order(config.cycle_minimized);
    // Panels, desktop windows and windows alone in their group that take no
    // keys: cycling passes them by.
    std::erase_if(press.candidates,
                  [&](GroupId id) { return !may_take_focus(groups.at(id).active_window(), FocusCause::Cycling); });
    press.forward = forward;
    press.on_monitor = on_monitor;
    // A step to a window that takes the keys only by answering, not yet
    // answered, is where the next one steps on from.
    const std::optional<Window> from = focus.asked ? focus.asked : focused;
    if (from && clients.contains(*from))
        if (auto it = groups.find(group_id_of(*from).value_or(0)); it != groups.end()) {
            press.focused = it->first;
            press.focused_iconified = it->second.iconified;
        }
    if (on_monitor) {
        const Rect target = press.focused ? monitor_of(*this, groups.at(*press.focused)) : monitor_at_pointer();
        groups_on_monitor(press.candidates, target);
    }
    CycleState state{std::move(cycle_list), cycle_pos, cycle_on_monitor};
    auto to = cycle_step(state, press);
    cycle_list = std::move(state.list);
    cycle_pos = state.pos;
    cycle_on_monitor = state.on_monitor;
    return to ? focus_group(*this, *to) : Result<void>{};
}

}  // namespace halvane::wm
