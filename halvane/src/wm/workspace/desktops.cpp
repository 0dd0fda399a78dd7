// The desktop model over Wm's fields (its rules are model/desktops.h): which
// monitor set a desktop or a point belongs to, whether a desktop is shown, the
// published desktop count; switching desktops, moving groups between them,
// mapping frames to match, and where the focus goes after a switch.
#include "ewmh.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::workspace";
}  // namespace

// Which desktops hold groups matters only for monitor blocks, so the groups
// are walked only when there are blocks.
config::DesktopFacts facts_of(const Wm& wm) {
    std::vector<bool> occupied;
    if (!wm.config.desktops.monitor_sets.empty()) {
        occupied.assign(wm.config.desktops.count, false);
        for (const auto& [id, g] : wm.groups)
            if (g.desktop != STICKY && g.desktop < occupied.size()) occupied[g.desktop] = true;
    }
    return desktop_facts(wm.set_present, std::move(occupied));
}

size_t Wm::set_of_desktop(uint64_t d) const { return wm::set_of_desktop(d, config.desktops.monitor_sets, set_present); }

bool Wm::desktop_is_shown(uint32_t d) const { return wm::desktop_is_shown(d, set_of_desktop(d), set_desktops); }

size_t Wm::monitor_set_at(int16_t x, int16_t y) const {
    auto areas = monitor_areas(*this);
    auto i = monitor_index_at(areas, x, y);
    if (!i) return 0;
    return set_of_output(areas[*i].name, config.desktops.monitor_sets, set_present);
}

size_t Wm::set_frame_lies_on(const Rect& frame, uint32_t desktop) const {
    const size_t home = desktop == STICKY ? 0 : set_of_desktop(desktop);
    return set_rect_lies_on(frame, home, config.desktops.monitor_sets, monitor_areas(*this), set_present);
}

uint64_t Wm::desktop_shown_by(size_t set) const { return set < set_desktops.size() ? set_desktops[set] : 0; }

Rect Wm::monitor_of_set(size_t set) const {
    return wm::monitor_of_set(set, config.desktops.monitor_sets, monitor_areas(*this));
}

Rect Wm::primary_monitor_rect() const { return monitor_fallback(monitor_areas(*this)); }

std::vector<uint64_t> Wm::desktops_of_set(size_t set) const {
    return wm::desktops_of_set(set, config.desktops, set_present);
}

std::vector<GroupId> Wm::groups_on_desktops(uint64_t lo, uint64_t hi) const {
    std::vector<GroupId> out;
    for (const auto& [id, g] : groups)
        if (g.desktop != STICKY && g.desktop >= lo && g.desktop < hi) out.push_back(id);
    return out;
}

uint64_t Wm::trailing_unpublished_desktops() const {
    return config::trailing_unpublished_desktops(0, config.desktops.count, config, facts_of(*this));
}

uint32_t Wm::published_current_desktop() const {
    return wm::published_current_desktop(set_desktops, active_set, config.usable_desktops(facts_of(*this)));
}

Result<void> Wm::publish_current_desktop() const {
    return ewmh::set_current_desktop(*conn, atoms, root, published_current_desktop());
}

Result<void> Wm::publish_desktop_count() {
    config::DesktopFacts facts = facts_of(*this);
    uint32_t n = config.usable_desktops(facts);
    if (n == published_desktop_count) return {};
    published_desktop_count = n;
    return ewmh::set_desktops(*conn, atoms, root, n, wm::published_current_desktop(set_desktops, active_set, n));
}

bool Wm::group_shown_on_set(GroupId id, size_t set) const {
    auto it = groups.find(id);
    return it != groups.end() && desktop_is_shown(it->second.desktop) && set_of_group(id) == set;
}

void Wm::normalise_desktop_sets() { normalise_set_desktops(set_desktops, set_present, config.desktops); }

Result<void> Wm::switch_desktop(uint64_t d) {
    if (d >= config.desktops.count) return {};
    auto refused = lock_refuses("desktop switch");
    if (!refused) return fail(refused.error());
    if (*refused) return {};
    size_t s = set_of_desktop(d);
    if (s >= set_desktops.size()) return {};
    bool frames_change = set_desktops[s] != d;
    if (!frames_change && s == active_set) return {};
    set_desktops[s] = d;
    active_set = s;
    // Pagers and panels learn of the switch before the server is busy with
    // the frames.
    if (auto r = publish_current_desktop(); !r) return r;
    // The stacking order serves the frames' order and the focus alike: maps
    // and unmaps do not change it.
    std::optional<x::Reply<x::TreeReply>> tree;
    if (frames_change) {
        tree = conn->query_tree(root);
        if (auto r = show_and_hide_frames(frame_visibility(), *tree); !r) return r;
    }
    (void)apply_root_background(uint32_t(d));
    if (auto r = focus_after_switch(s, tree ? &*tree : nullptr); !r) return r;
    if (auto r = redraw_pager(); !r) return r;
    if (auto r = write_client_list(); !r) return r;
    log::info(TARGET, "switched to desktop {} (set {})", d, s);
    return {};
}

Result<void> Wm::cycle_desktop(bool forward) {
    uint64_t current = active_set < set_desktops.size() ? set_desktops[active_set] : 0;
    if (auto d = next_visible_desktop(desktops_of_set(active_set), current, forward)) return switch_desktop(*d);
    return {};
}

std::optional<uint64_t> Wm::next_visible_desktop(std::span<const uint64_t> list, uint64_t current,
                                                 bool forward) const {
    config::DesktopFacts facts = facts_of(*this);
    return wm::next_visible_desktop(list, current, forward,
                                    [&](uint64_t d) { return skipped_by_cycling(d, config.desktops, facts); });
}

namespace {
// One group's move, past the checks of move_group_to_desktop: true when its
// frame is now hidden.
Result<bool> put_group_on_desktop(Wm& wm, GroupId id, uint32_t asked) {
    auto git = wm.groups.find(id);
    if (git == wm.groups.end()) return false;
    const uint32_t d = desktop_after_move(holds_desktop_window(wm, git->second), asked);
    std::vector<Window> members = git->second.windows;
    Window frame = git->second.frame;
    bool iconified = git->second.iconified;
    bool was_sticky = git->second.desktop == STICKY;
    if (d != STICKY) {
        // A desktop of another set is shown on that set's monitor: the frame
        // goes there, keeping its offset. One of the set shown where the
        // frame is stays put: the primary set is shown on every monitor no
        // block names, not only on the primary one.
        const Rect frame_rect = git->second.frame_rect();
        if (const size_t to = wm.set_of_desktop(d); to != wm.set_frame_lies_on(frame_rect, git->second.desktop)) {
            const Rect from = wm.monitor_rect_of(frame_rect);
            if (auto r = wm.move_group_to_monitor(id, from, wm.monitor_of_set(to)); !r) return fail(r.error());
        }
    }
    git->second.desktop = d;
    for (Window m : members)
        if (auto r = ewmh::set_wm_desktop(*wm.conn, wm.atoms, m, d); !r) return fail(r.error());
    // Pagers read stickiness from _NET_WM_STATE too.
    if (was_sticky != (d == STICKY))
        if (auto r = wm.write_net_wm_state(id); !r) return fail(r.error());
    const bool shown = wm.desktop_is_shown(d) && !iconified;
    if (auto r = shown ? wm.conn->map_window(frame) : wm.hide_frame(frame); !r) return fail(r.error());
    return !shown;
}

// The groups moved, then the focus, the lists and the pager once for all.
Result<void> place_groups_on_desktops(Wm& wm, std::span<const std::pair<GroupId, uint32_t>> moves) {
    if (moves.empty()) return {};
    bool hidden = false;
    for (auto [id, d] : moves) {
        auto r = put_group_on_desktop(wm, id, d);
        if (!r) return fail(r.error());
        hidden = hidden || *r;
    }
    if (hidden)
        if (auto r = wm.focus_fallback(); !r) return r;
    // A focused group shown on another set's desktop takes the active set along.
    for (auto [id, d] : moves)
        if (auto r = wm.active_set_follows(id); !r) return r;
    if (auto r = wm.write_client_list(); !r) return r;
    if (auto r = wm.publish_desktop_count(); !r) return r;
    return wm.redraw_pager();
}
}  // namespace

Result<void> Wm::move_group_to_desktop(Window w, uint32_t d) {
    if (d != STICKY && d >= config.desktops.count) return {};
    auto refused = lock_refuses("move to desktop");
    if (!refused) return fail(refused.error());
    if (*refused) return {};
    // The whole family goes, from whichever member it was sent: the window
    // its dialogs belong to, and their dialogs.
    auto head = family_head(w);
    if (!head) return {};
    std::vector<std::pair<GroupId, uint32_t>> moves{{*head, d}};
    for (GroupId t : transient_groups(*head)) moves.emplace_back(t, d);
    return place_groups_on_desktops(*this, moves);
}

void Wm::carry_desktop_sets(const config::DesktopLayout& before) {
    carry_set_desktops(set_desktops, set_present, active_set, before, config.desktops);
}

Result<void> Wm::carry_groups_to_layout(const config::DesktopLayout& before) {
    // Not a user's move: the window lock has no say, or a locked screen
    // would leave windows where nothing reaches them.
    std::vector<std::pair<GroupId, uint32_t>> moves;
    for (const auto& [id, g] : groups)
        if (auto d = desktop_after_layout_change(g.desktop, before, config.desktops)) moves.emplace_back(id, *d);
    return place_groups_on_desktops(*this, moves);
}

Result<void> Wm::toggle_sticky(Window w) {
    auto refused = lock_refuses("sticky");
    if (!refused) return fail(refused.error());
    if (*refused) return {};
    const Group* g = group_of_window(w);
    if (!g) return {};
    // Unstuck, it stays on the monitor it is on.
    uint32_t d = STICKY;
    if (g->desktop == STICKY) d = uint32_t(desktop_shown_by(set_frame_lies_on(g->frame_rect(), STICKY)));
    return move_group_to_desktop(w, d);
}

std::vector<FrameShown> Wm::frame_visibility() const {
    std::vector<FrameShown> out;
    out.reserve(groups.size());
    for (const auto& [id, g] : groups)
        out.push_back({g.frame, !g.iconified && desktop_is_shown(g.desktop) && lock_permits_group(id)});
    return out;
}

Result<void> Wm::apply_desktop_visibility() { return show_and_hide_frames(frame_visibility(), conn->query_tree(root)); }

Result<void> Wm::show_and_hide_frames(std::span<const FrameShown> frames, const x::Reply<x::TreeReply>& tree) {
    std::span<const Window> stack;
    if (tree) stack = tree->children;
    for (auto [frame, shown] : visibility_order(frames, stack))
        if (auto r = shown ? conn->map_window(frame) : hide_frame(frame); !r) return r;
    return {};
}

Result<void> Wm::focus_after_switch(size_t set, const x::Reply<x::TreeReply>* tree) {
    bool keep = false;
    if (focused)
        if (auto id = group_id_of(*focused))
            if (auto it = groups.find(*id); it != groups.end() && !it->second.iconified && group_shown_on_set(*id, set))
                keep = true;
    // A desktop window shown on every desktop keeps the keys only while no
    // other window of the desktop shown now can take them.
    const bool last_resort = keep && fallback_last_resort(focus_role_of(*focused));
    if (keep && !last_resort) return {};
    std::optional<x::Reply<x::TreeReply>> own;
    if (!tree) tree = &own.emplace(conn->query_tree(root));
    if (auto pick = fallback_on_set(*tree, set)) {
        if (last_resort && fallback_last_resort(focus_role_of(*pick))) return {};
        return focus_window(*pick, FocusCause::Fallback);
    }
    if (keep) return {};
    return focus_none();
}

}  // namespace halvane::wm
