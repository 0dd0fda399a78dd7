// Window cycling: the visible groups in stacking order, which the drop target
// of a group drag also reads.
#include "wm/wm.h"

namespace halvane::wm {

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

}  // namespace halvane::wm
