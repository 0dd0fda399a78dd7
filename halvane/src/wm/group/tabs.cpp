// Tab operations on groups: selecting and cycling tabs, moving a tab, merging
// a window or a whole group into another group, detaching a window into a
// group of its own, and the tab and frame hit tests (the list rules are in
// model/tabs.h).
//
// A member is mapped exactly when it is the active tab of a group neither
// shaded nor minimized (Group::member_mapped). Each operation keeps that. The
// UnmapNotify its unmaps and reparents cause is known as the manager's own by
// the connection, which reads it (x::UnmapNotifyEvent::own): nothing is
// counted here.
#include "ewmh.h"
#include "log.h"
#include "wm/model/tabs.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::group";

// The desktop's own group merges with none, either way: a window joining it
// would lie under every other on every desktop, never to be minimized, and
// the desktop window leaving it would leave every other desktop bare.
bool stays_alone(const Wm& wm, GroupId id) {
    auto it = wm.groups.find(id);
    return it != wm.groups.end() && holds_desktop_window(wm, it->second);
}

Result<void> resize_client(x::Conn& conn, Window w, Size s) {
    x::WindowChanges ch;
    ch.width = s.w;
    ch.height = s.h;
    return conn.configure_window(w, ch);
}
}  // namespace

Result<void> Wm::map_member(Window w) {
    // Whatever the operation under way, a window whose withdrawal or
    // destruction is queued stays as its client left it: mapped again, it
    // would be handed back to the root on show.
    if (client_let_go(w)) {
        log::debug(TARGET, "window 0x{:x} is not mapped: its client let go of it", w);
        return {};
    }
    return conn->map_window(w);
}

Result<void> Wm::show_after_focus(GroupId id, std::optional<Window> maps) {
    // Told before the tab shows: a frame that kept the keys while its shown
    // tab left would hand them to a client the pointer enters as it shows
    // (Tk takes them so, and gives them to PointerRoot when the pointer
    // leaves).
    if (maps)
        if (auto r = settle_focus(); !r) return r;
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    auto shown = it->second.active_window();
    if (!shown) return {};
    if (maps)
        if (auto r = map_member(*maps); !r) return r;
    if (auto r = refit_fullscreen(id); !r) return r;
    return redraw_group_frame(*shown);
}

Result<void> Wm::select_tab(GroupId id, size_t index) {
    auto it = groups.find(id);
    if (it == groups.end() || index >= it->second.windows.size() || index == it->second.active) return {};
    Group& g = it->second;
    std::optional<Window> old = g.active_window();
    g.active = index;
    Window shown = g.windows[index];
    bool show = g.member_mapped(shown);
    if (old)
        if (auto r = conn->unmap_window(*old); !r) return r;
    // Fullscreen, the frame is fitted by the window it shows.
    if (auto r = refit_fullscreen(id); !r) return r;
    it = groups.find(id);
    if (it == groups.end()) return {};
    const Group& now = it->second;
    Size c = client_area(now.width, now.shaded ? now.unshaded_height : now.height, frame_insets(config, now.decor));
    if (auto r = resize_client(*conn, shown, c); !r) return r;
    // A shaded frame shows no client, nor a minimized one: unshading or
    // restoring maps the active tab.
    if (show)
        if (auto r = map_member(shown); !r) return r;
    return focus_in_place(shown);
}

Result<void> Wm::cycle_tab(bool forward) {
    if (!focused) return {};
    auto id = group_id_of(*focused);
    if (!id) return {};
    auto it = groups.find(*id);
    if (it == groups.end()) return {};
    auto next = group::cycled_tab(it->second.active, it->second.windows.size(), forward);
    if (!next) return {};
    return select_tab(*id, *next);
}

Result<void> Wm::move_tab_step(Window w, bool right) {
    auto id = group_id_of(w);
    if (!id) return {};
    auto it = groups.find(*id);
    if (it == groups.end()) return {};
    const auto& ws = it->second.windows;
    auto pos = std::find(ws.begin(), ws.end(), w);
    if (pos == ws.end()) return {};
    return move_tab_to(*id, w, group::step_position(size_t(pos - ws.begin()), right));
}

Result<void> Wm::move_tab_to(GroupId id, Window w, size_t position) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    Group& g = it->second;
    Window shown = g.active_window().value_or(w);
    if (!group::move_member(g.windows, g.active, w, position)) return {};
    client_list_stale = true;  // the stacking list shows a group's tabs in order
    if (auto r = publish_group_properties(id); !r) return r;
    return redraw_group_frame(shown);
}

Result<void> Wm::merge_window_into(Window a, Window b) {
    auto ac = clients.find(a);
    if (ac == clients.end()) return {};
    return move_tabs_into(ac->second.group, {a}, b);
}

Result<void> Wm::merge_group_into(Window source, Window target) {
    auto s = group_id_of(source);
    auto t = group_id_of(target);
    if (!s || !t || *s == *t) return {};
    // The desktop's own group merges with no other, either way.
    if (stays_alone(*this, *s) || stays_alone(*this, *t)) return {};
    std::vector<Window> members;
    if (auto it = groups.find(*s); it != groups.end()) members = it->second.windows;
    if (auto r = move_tabs_into(*s, members, target); !r) return r;
    log::debug(TARGET, "merged group {} into group {}", *s, *t);
    return {};
}

Result<void> Wm::move_tabs_into(GroupId s, const std::vector<Window>& moving, Window b) {
    auto t_id = group_id_of(b);
    if (!t_id || *t_id == s) return {};
    const GroupId t = *t_id;
    if (stays_alone(*this, s) || stays_alone(*this, t)) return {};
    std::vector<Window> moved;
    for (Window a : moving)
        if (auto ac = clients.find(a); ac != clients.end() && ac->second.group == s) moved.push_back(a);
    if (moved.empty()) return {};
    auto tit = groups.find(t);
    if (tit == groups.end()) return {};
    client_list_stale = true;
    Insets in = frame_insets(config, tit->second.decor);
    Size c = client_area(tit->second.width, tit->second.height, in);
    Window t_frame = tit->second.frame;
    // A shaded or minimized target shows no client.
    bool t_hides = tit->second.shaded || tit->second.iconified;

    auto sit = groups.find(s);
    std::optional<Window> s_frame, s_shown, s_maps;
    if (sit != groups.end()) {
        Group& sg = sit->second;
        s_frame = sg.frame;
        if (auto w = sg.active_window(); w && sg.member_mapped(*w)) s_shown = w;
        // The tab that takes the shown one's place, itself taken out when
        // moving on as well.
        for (Window a : moved)
            if (auto next = sg.take_out(a)) s_maps = next;
    }
    for (Window a : moved) {
        clients.at(a).group = t;
        // Only the last one moved shows in the target; one shown before that
        // is not is unmapped first, so none shows on the way.
        if (a == s_shown && (t_hides || a != moved.back()))
            if (auto r = conn->unmap_window(a); !r) return r;
        if (auto r = conn->reparent_window(a, t_frame, int16_t(in.left), int16_t(in.top)); !r) return r;
        if (auto r = resize_client(*conn, a, c); !r) return r;
    }

    bool s_remains = false;
    if (sit != groups.end()) {
        if (!sit->second.windows.empty()) {
            s_remains = true;
        } else {
            erase_group(*this, s);
            if (auto r = conn->destroy_window(*s_frame); !r) return r;
        }
    }
    tit = groups.find(t);
    if (tit == groups.end()) return {};
    const size_t first = tit->second.windows.size();
    tit->second.windows.insert(tit->second.windows.end(), moved.begin(), moved.end());
    if (auto r = select_tab(t, first + moved.size() - 1); !r) return r;
    // The group they left shows its next tab once the keys are where they go.
    if (s_remains)
        if (auto r = show_after_focus(s, s_maps); !r) return r;
    if (auto r = publish_group_properties(t); !r) return r;
    // The windows now share the group's desktop and states.
    if (auto it = groups.find(t); it != groups.end())
        for (Window a : moved)
            if (auto r = ewmh::set_wm_desktop(*conn, atoms, a, it->second.desktop); !r) return r;
    if (auto r = write_net_wm_state(t); !r) return r;
    if (s_remains && groups.contains(s))
        if (auto r = publish_group_properties(s); !r) return r;
    if (auto r = send_synthetic_configure(t); !r) return r;
    for (size_t i = 0; i < moved.size(); ++i)
        log::debug(TARGET, "merged 0x{:x} into group {} (tab {})", moved[i], t, first + i);
    return {};
}

Result<void> Wm::detach_window(Window w) {
    auto refused = lock_refuses("detach");
    if (!refused) return fail(refused.error());
    if (*refused) return {};
    auto gid = group_id_of(w);
    if (!gid) return {};
    auto it = groups.find(*gid);
    if (it == groups.end() || it->second.windows.size() < 2) return {};
    Group& g = it->second;
    // A shaded group's frame is one title bar tall: the tab leaves at the
    // height the group unshades to.
    Size c = client_area(g.width, g.shaded ? g.unshaded_height : g.height, frame_insets(config, g.decor));
    // Its own frame lies on the monitor the group is on, as a new window's.
    const group::TornOff place =
        group::torn_off_place(g.x, g.y, c, frame_insets(config, config::Decor{true, true}), fitting_rect(g.frame_rect()));
    uint32_t desktop = g.desktop;

    std::optional<Window> maps = g.take_out(w);
    auto created = create_group_frame(w, place.x, place.y, place.client.w, place.client.h, desktop);
    if (!created) return fail(created.error());
    if (auto r = ewmh::set_wm_desktop(*conn, atoms, w, desktop); !r) return r;
    if (auto r = redraw_group_frame(w); !r) return r;
    if (auto r = focus_in_place(w); !r) return r;
    if (auto r = show_after_focus(*gid, maps); !r) return r;
    if (auto r = publish_group_properties(*created); !r) return r;
    // Its new group starts in no state: a shaded or maximized one is left behind.
    if (auto r = write_net_wm_state(*created); !r) return r;
    if (auto r = publish_group_properties(*gid); !r) return r;
    if (auto r = send_synthetic_configure(*created); !r) return r;
    log::debug(TARGET, "detached 0x{:x} into its own group", w);
    return {};
}

std::optional<Window> Wm::tab_at(Window member, int16_t x, int16_t y) const {
    auto id = group_id_of(member);
    if (!id) return std::nullopt;
    auto it = groups.find(*id);
    if (it == groups.end()) return std::nullopt;
    const Group& g = it->second;
    auto i = group::hit_index(g.tabs, x, y);
    if (!i || *i >= g.windows.size()) return std::nullopt;
    return g.windows[*i];
}

std::optional<GroupId> Wm::group_at(int16_t x, int16_t y) {
    for (GroupId id : groups_in_stacking_order(false)) {
        const Group& g = groups.at(id);
        // The bare desktop is no drop target: nothing merges with its group.
        if (g.frame_rect().contains(x, y)) return stays_alone(*this, id) ? std::nullopt : std::optional(id);
    }
    return std::nullopt;
}

}  // namespace halvane::wm
