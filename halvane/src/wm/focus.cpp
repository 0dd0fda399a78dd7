// Focus: the input focus, the focused frame colour, _NET_ACTIVE_WINDOW and
// the focus history; the attention flag it clears. Iconified groups and the
// slit focus join in when their operations exist.
#include "ewmh.h"
#include "icccm.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
// The frame's colour is its background: border and title-bar gaps show it.
Result<void> paint_frame(x::Conn& conn, Window frame, uint32_t colour) {
    x::WindowAttributes a;
    a.background_pixel = colour;
    if (auto r = conn.change_window_attributes(frame, a); !r) return r;
    return conn.clear_area(false, frame, 0, 0, 0, 0);
}
}  // namespace

Result<void> Wm::focus_window(Window w) {
    if (lock && !lock_permits_client(w)) {
        auto it = groups.find(lock->group);
        if (it != groups.end())
            if (auto shown = it->second.active_window(); shown && *shown != w) return focus_window(*shown);
        return {};
    }
    std::optional<Window> before = focused;
    if (before)
        if (Group* g = group_of_window(*before))
            if (auto r = paint_frame(*conn, g->frame, config.border_color); !r) return r;
    Group* g = group_of_window(w);
    if (!g) return {};
    GroupId id = clients.at(w).group;
    if (auto r = paint_frame(*conn, g->frame, config.border_color_focused); !r) return r;
    const Client& c = clients.at(w);
    if (g->shaded) {
        if (auto r = conn->set_input_focus(x::InputFocus::Parent, g->frame, x::CURRENT_TIME); !r) return r;
    } else {
        if (c.accepts_input)
            if (auto r = conn->set_input_focus(x::InputFocus::Parent, w, x::CURRENT_TIME); !r) return r;
        if (c.supports_take_focus)
            if (auto r = icccm::take_focus(*conn, atoms, w, x::CURRENT_TIME); !r) return r;
    }
    if (before && *before != w) prev_focus = before;
    focused = w;
    if (auto r = ewmh::set_active_window(*conn, atoms, root, w); !r) return r;
    if (auto r = set_demands_attention(id, false); !r) return r;
    if (before && *before != w)
        if (auto r = redraw_group_frame(*before); !r) return r;
    return redraw_group_frame(w);
}

Result<void> Wm::focus_none() {
    std::optional<Window> before = focused;
    focused.reset();
    if (before)
        if (Group* g = group_of_window(*before)) {
            if (auto r = paint_frame(*conn, g->frame, config.border_color); !r) return r;
            if (auto r = redraw_group_frame(*before); !r) return r;
        }
    if (auto r = conn->set_input_focus(x::InputFocus::Parent, root, x::CURRENT_TIME); !r) return r;
    return ewmh::set_active_window(*conn, atoms, root, std::nullopt);
}

Result<void> Wm::focus_fallback() {
    auto shown = [&](const Group& g) {
        return !g.iconified && g.active < g.windows.size() && (g.desktop == STICKY || desktop_is_shown(g.desktop));
    };
    if (focused)
        if (Group* g = group_of_window(*focused); g && shown(*g)) return {};
    std::optional<Window> pick;
    if (auto tree = conn->query_tree(root)) {
        for (bool skip_above : {true, false}) {
            for (auto it = tree->children.rbegin(); it != tree->children.rend() && !pick; ++it) {
                auto id = group_of_frame(*this, *it);
                if (!id) continue;
                const Group& g = groups.at(*id);
                if (shown(g) && !(skip_above && g.above)) pick = g.active_window();
            }
            if (pick) break;
        }
    }
    if (!pick)
        for (const auto& [id, g] : groups)
            if (shown(g)) {
                pick = g.active_window();
                break;
            }
    if (pick) return focus_window(*pick);
    return focus_none();
}

Result<void> Wm::set_demands_attention(GroupId id, bool on) {
    auto it = groups.find(id);
    if (it == groups.end() || it->second.demands_attention == on) return {};
    it->second.demands_attention = on;
    if (auto r = write_net_wm_state(id); !r) return r;
    if (auto w = it->second.active_window()) return redraw_group_frame(*w);
    return {};
}

Result<void> Wm::update_urgency(GroupId id) {
    if (focused)
        if (auto c = clients.find(*focused); c != clients.end() && c->second.group == id)
            return set_demands_attention(id, false);
    std::vector<Window> members;
    if (auto it = groups.find(id); it != groups.end()) members = it->second.windows;
    bool urgent = false;
    for (Window m : members)
        if (icccm::is_urgent(*conn, m)) {
            urgent = true;
            break;
        }
    return set_demands_attention(id, urgent);
}

// The sloppy and follows-mouse models come with the focus operations.
Result<void> Wm::handle_enter_notify(const x::CrossingEvent&) { return {}; }

}  // namespace halvane::wm
