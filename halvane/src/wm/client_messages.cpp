// Client messages: the EWMH and ICCCM requests clients, pagers and panels send.
// Each message type has one route, tested in a fixed order; the first whose
// type matches decides. A route that needs a managed window ignores others.
#include <array>

#include "icccm.h"
#include "log.h"
#include "wm/model/state_request.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {

using Data = std::array<uint32_t, 5>;

Result<void> ping_answered(Wm& wm, Window, const Data& l) {
    // A pong is our own ping sent back to the root.
    if (l[0] == wm.atoms.NET_WM_PING) wm.pending_pings.erase(l[2]);
    return {};
}

Result<void> request_frame_extents(Wm& wm, Window w, const Data&) {
    // The window may have no frame yet: estimate one with title bar and border.
    Insets in = frame_insets(wm.config, config::Decor{true, true});
    const uint32_t v[4] = {in.left, in.right, in.top, in.bottom};
    return wm.conn->change_property32(x::PropMode::Replace, w, wm.atoms.NET_FRAME_EXTENTS, x::atom::CARDINAL, v);
}

Result<void> close_request(Wm& wm, Window w, const Data&) { return wm.close_window(w); }
Result<void> activate(Wm& wm, Window w, const Data& l) {
    // A pager's or panel's request carries the time of the click that made
    // it, when it has one: the focus it causes is timed by it.
    if (l[1] != 0) wm.focus.event_time = l[1];
    return wm.activate_window(w);
}
Result<void> current_desktop(Wm& wm, Window, const Data& l) { return wm.switch_desktop(l[0]); }
Result<void> wm_desktop(Wm& wm, Window w, const Data& l) { return wm.move_group_to_desktop(w, l[0]); }

Result<void> wm_moveresize(Wm& wm, Window w, const Data& l) {
    return wm.start_moveresize(w, int16_t(uint16_t(l[0])), int16_t(uint16_t(l[1])), l[2]);
}

Result<void> moveresize_window(Wm& wm, Window w, const Data& l) { return wm.handle_moveresize_window(w, l); }
Result<void> showing_desktop(Wm& wm, Window, const Data& l) { return wm.set_show_desktop(l[0] == 1); }

Result<void> change_state(Wm& wm, Window w, const Data& l) {
    if (l[0] != icccm::ICONIC_STATE) return {};
    return wm.iconify_group(w);
}

// The state atoms a request may name and what the group holds for each, by
// StateKind; the maximized state has an atom for each axis (horizontal,
// then vertical).
struct StateAtoms {
    x::Atom x::Atoms::*atom;
    x::Atom x::Atoms::*alias;
    bool (*current)(const Group&);
};
constexpr StateAtoms STATE_ATOMS[] = {
    {&x::Atoms::NET_WM_STATE_ABOVE, nullptr, [](const Group& g) { return g.above; }},
    {&x::Atoms::NET_WM_STATE_BELOW, nullptr, [](const Group& g) { return g.below; }},
    {&x::Atoms::NET_WM_STATE_SKIP_TASKBAR, nullptr, [](const Group& g) { return g.skip_taskbar; }},
    {&x::Atoms::NET_WM_STATE_SKIP_PAGER, nullptr, [](const Group& g) { return g.skip_pager; }},
    {&x::Atoms::NET_WM_STATE_MAXIMIZED_HORZ, &x::Atoms::NET_WM_STATE_MAXIMIZED_VERT,
     [](const Group& g) { return g.maximized.has_value(); }},
    {&x::Atoms::NET_WM_STATE_FULLSCREEN, nullptr, [](const Group& g) { return g.fullscreen.has_value(); }},
    {&x::Atoms::NET_WM_STATE_STICKY, nullptr, [](const Group& g) { return g.desktop == STICKY; }},
    {&x::Atoms::NET_WM_STATE_SHADED, nullptr, [](const Group& g) { return g.shaded; }},
    {&x::Atoms::NET_WM_STATE_DEMANDS_ATTENTION, nullptr, [](const Group& g) { return g.demands_attention; }},
};

Result<void> set_state(Wm& wm, Window w, StateKind kind, bool value) {
    switch (kind) {
    case StateKind::Above: return wm.set_picture_in_picture(w, value);
    case StateKind::Below: return wm.set_keep_below(w, value);
    case StateKind::SkipTaskbar: return wm.set_skip_flags(w, value, std::nullopt);
    case StateKind::SkipPager: return wm.set_skip_flags(w, std::nullopt, value);
    case StateKind::Maximized: return {};  // by its axes, in wm_state
    case StateKind::Fullscreen: return wm.set_fullscreen(w, value);
    case StateKind::Sticky: return wm.toggle_sticky(w);
    case StateKind::Shaded: return wm.toggle_shade(w);
    case StateKind::DemandsAttention: return wm.set_demands_attention(*wm.group_id_of(w), value);
    }
    return {};
}

// _NET_WM_STATE: the named states in their fixed order, each once; the first
// error ends the request.
Result<void> wm_state(Wm& wm, Window w, const Data& l) {
    StateAction action = state_action(l[0]);
    for (StateKind kind : STATE_ORDER) {
        const StateAtoms& s = STATE_ATOMS[size_t(kind)];
        auto named = [&](x::Atom x::Atoms::*a) { return a && (l[1] == wm.atoms.*a || l[2] == wm.atoms.*a); };
        if (!named(s.atom) && !named(s.alias)) continue;
        // Looked up afresh: the state handled before may have changed it.
        const Group* g = wm.group_of_window(w);
        if (kind == StateKind::DemandsAttention && !g) continue;
        if (kind == StateKind::Maximized) {
            // Each axis named changes alone: one atom maximizes one axis.
            MaxAxes now = g && g->maximized ? g->maximized_axes : NO_AXES;
            MaxAxes want = requested_axes(action, now, MaxAxes{named(s.atom), named(s.alias)});
            if (want != now)
                if (auto r = wm.set_maximized_axes(w, want); !r) return r;
            continue;
        }
        if (auto value = state_target(kind, action, g && s.current(*g)))
            if (auto r = set_state(wm, w, kind, *value); !r) return r;
    }
    // Modal is the one window's own state, not its group's: the window it is
    // transient for hands its focus on to it from now on.
    if (l[1] == wm.atoms.NET_WM_STATE_MODAL || l[2] == wm.atoms.NET_WM_STATE_MODAL)
        if (auto c = wm.clients.find(w); c != wm.clients.end()) {
            bool modal = state_wanted(action, c->second.modal);
            if (modal == c->second.modal) return {};
            c->second.modal = modal;
            if (auto id = wm.group_id_of(w)) return wm.write_net_wm_state(*id);
        }
    return {};
}

struct Route {
    x::Atom x::Atoms::*type;
    bool needs_managed;
    Result<void> (*handle)(Wm&, Window, const Data&);
};
constexpr Route ROUTES[] = {
    {&x::Atoms::WM_PROTOCOLS, false, ping_answered},
    {&x::Atoms::NET_REQUEST_FRAME_EXTENTS, false, request_frame_extents},
    {&x::Atoms::NET_CLOSE_WINDOW, false, close_request},
    {&x::Atoms::NET_ACTIVE_WINDOW, true, activate},
    {&x::Atoms::NET_CURRENT_DESKTOP, false, current_desktop},
    {&x::Atoms::NET_WM_DESKTOP, true, wm_desktop},
    {&x::Atoms::NET_WM_MOVERESIZE, true, wm_moveresize},
    {&x::Atoms::NET_MOVERESIZE_WINDOW, true, moveresize_window},
    {&x::Atoms::NET_SHOWING_DESKTOP, false, showing_desktop},
    {&x::Atoms::WM_CHANGE_STATE, true, change_state},
    {&x::Atoms::NET_WM_STATE, true, wm_state},
};

}  // namespace

Result<void> Wm::handle_client_message(const x::ClientMessageEvent& ev) {
    for (const Route& route : ROUTES) {
        if (ev.type != atoms.*route.type) continue;
        if (route.needs_managed && !clients.contains(ev.window)) return {};
        return route.handle(*this, ev.window, ev.data);
    }
    return {};
}

Result<void> Wm::handle_moveresize_window(Window w, const std::array<uint32_t, 5>& l) {
    auto c = clients.find(w);
    auto id = group_id_of(w);
    if (c == clients.end() || !id || !groups.contains(*id)) return {};
    // A pager's request is held as the window's own would be.
    MoveResizeRequest req{l[0], l[1], l[2], l[3], l[4], win_gravity(c->second.size_hints), c->second.border_width};
    if (auto r = configure_as_asked(w, configure_request_of(req)); !r) return r;
    return adopt_set_desktop(*id);
}

}  // namespace halvane::wm
