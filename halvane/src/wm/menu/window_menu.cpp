// The window menu, the tab menu and their submenus: the groups a window can
// join or merge into, and the desktops its group can go to.
#include <algorithm>

#include "wm/wm.h"

namespace halvane::wm {

namespace {

// Copies the group's fields into menu facts; a member window missing from `clients` gets no title
// rather than an empty one.
menu::GroupFacts facts_of(const Wm& wm, GroupId id, const Group& g) {
    menu::GroupFacts f;
    f.id = id;
    f.desktop = g.desktop;
    f.active = g.active;
    f.iconified = g.iconified;
    f.skip_taskbar = g.skip_taskbar;
    f.members.reserve(g.windows.size());
    for (Window w : g.windows) {
        auto it = wm.clients.find(w);
        f.members.push_back({w, it == wm.clients.end() ? std::nullopt : std::optional(it->second.title)});
    }
    return f;
}

menu::WindowFacts window_facts(const Wm& wm, Window w) {
    menu::WindowFacts f;
    // A window with no group, or whose group id is not in `groups`, gets default facts.
    auto id = wm.group_id_of(w);
    auto it = id ? wm.groups.find(*id) : wm.groups.end();
    if (it == wm.groups.end()) return f;
    const Group& g = it->second;
    f.tabs = g.windows.size();
    // `tab` stays at its default when the window is not among its group's windows.
    if (auto pos = std::find(g.windows.begin(), g.windows.end(), w); pos != g.windows.end())
        f.tab = size_t(pos - g.windows.begin());
    f.maximized = g.maximized.has_value();
    f.fixed_size = wm.shows_fixed_size(g);
    // The fullscreen mode is copied only when the group is fullscreen.
    if (g.fullscreen) f.fullscreen = g.fullscreen->mode;
    f.shaded = g.shaded;
    f.sticky = g.desktop == STICKY;
    f.above = g.above;
    // This is true exactly when merge_offer has at least one group for this window's group.
    f.other_groups = wm.has_other_groups(id);
    return f;
}

}  // namespace

menu::DesktopView desktop_view(const Wm& wm) {
    // One flag per configured desktop; a group on a desktop number outside the count marks
    // nothing. Example: count 4, groups on 1 and 3 give {false, true, false, true}.
    std::vector<bool> occupied(wm.config.desktops.count, false);
    for (const auto& [id, g] : wm.groups)
        if (g.desktop < occupied.size()) occupied[g.desktop] = true;
    return {wm.config.desktops, wm.set_present, wm.set_desktops, std::move(occupied)};
}

std::vector<menu::GroupFacts> offered_groups(const Wm& wm, std::optional<GroupId> exclude) {
    // Groups pass offer_filter against one desktop view; an `exclude` of nullopt equals no id, so
    // no group is dropped for it. sort_offer fixes the order.
    const auto view = desktop_view(wm);
    std::vector<menu::GroupFacts> out;
    for (const auto& [id, g] : wm.groups)
        if (id != exclude && menu::offer_filter(g.desktop, view)) out.push_back(facts_of(wm, id, g));
    menu::sort_offer(out);
    return out;
}

bool Wm::group_offer_filter(GroupId id) const {
    auto it = groups.find(id);
    // An unknown id is never offered.
    return it != groups.end() && menu::offer_filter(it->second.desktop, desktop_view(*this));
}

namespace {
// The groups the group `own` may merge with: none for the desktop's own, and
// never that one, which merges with none.
std::vector<menu::GroupFacts> merge_offer(const Wm& wm, std::optional<GroupId> own) {
    auto it = own ? wm.groups.find(*own) : wm.groups.end();
    // A group that holds a desktop window is offered no merges at all.
    if (it != wm.groups.end() && holds_desktop_window(wm, it->second)) return {};
    auto out = offered_groups(wm, own);
    // Each id comes from `groups` a moment earlier, so `at` finds it; groups holding a desktop
    // window are then removed from the offer.
    std::erase_if(out, [&](const menu::GroupFacts& f) { return holds_desktop_window(wm, wm.groups.at(f.id)); });
    return out;
}
}  // namespace

bool Wm::has_other_groups(std::optional<GroupId> exclude) const { return !merge_offer(*this, exclude).empty(); }

// Same groups and order as offered_groups, reduced to their ids.
std::vector<GroupId> Wm::group_offer_list(std::optional<GroupId> exclude) const {
    std::vector<GroupId> ids;
    for (const auto& g : offered_groups(*this, exclude)) ids.push_back(g.id);
    return ids;
}

std::string Wm::group_row_label(GroupId id) const {
    auto it = groups.find(id);
    // An unknown id gives an empty label.
    if (it == groups.end()) return {};
    return menu::group_row_label(facts_of(*this, id, it->second), config.desktops);
}

std::string Wm::desktop_label(uint64_t d) const { return menu::desktop_label(d, config.desktops); }

Result<void> Wm::open_window_menu(Window w, int16_t x, int16_t y) {
    return open_menu(menu::window_menu_rows(w, window_facts(*this, w)), {}, x, y);
}

Result<void> Wm::open_tab_menu(Window w, int16_t x, int16_t y) {
    return open_menu(menu::tab_menu_rows(w, window_facts(*this, w)), {}, x, y);
}

Result<void> Wm::open_group_menu(Window w, WindowOp op, int16_t x, int16_t y) {
    // The offer leaves out w's own group and every group holding a desktop window, and is empty
    // when w's group holds one.
    auto out = menu::group_rows(merge_offer(*this, group_id_of(w)), op, w, config.desktops);
    return open_menu(std::move(out.rows), std::move(out.styles), x, y);
}

Result<void> Wm::open_desktop_menu(Window w, int16_t x, int16_t y) {
    std::optional<uint32_t> mark;
    // The desktop of w's group is marked; a window with no known group marks none.
    if (auto id = group_id_of(w); id && groups.contains(*id)) mark = groups.at(*id).desktop;
    return open_menu(menu::desktop_rows(w, mark, desktop_view(*this)), {}, x, y);
}

}  // namespace halvane::wm
