// Handing a window back: its withdrawal or destruction, and the unmanage steps.
#include "ewmh.h"
#include "icccm.h"
#include "log.h"
#include "wm/model/tabs.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
const uint32_t WITHDRAWN[2] = {icccm::WITHDRAWN_STATE, 0};
std::span<const uint8_t> withdrawn_state() {
    auto bytes = std::as_bytes(std::span(WITHDRAWN));
    return std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A window no longer managed carries no desktop and none of the manager's
// states: a pager would take them for the manager's, and a window mapped
// again would come back with them. Maximized and fullscreen stay: a toolkit
// reads its own window state back from them when told the window is
// withdrawn (Qt does), and would show it again neither. Sent before WM_STATE
// says Withdrawn, after which the client may set its own for the next map.
Result<void> drop_ewmh_state(Wm& wm, Window w, std::span<const x::Atom> kept) {
    if (auto r = kept.empty() ? wm.conn->delete_property(w, wm.atoms.NET_WM_STATE)
                              : wm.conn->change_property32(x::PropMode::Replace, w, wm.atoms.NET_WM_STATE,
                                                           x::atom::ATOM, kept);
        !r)
        return r;
    return wm.conn->delete_property(w, wm.atoms.NET_WM_DESKTOP);
}

// Its own border back, and its own size where the frame held it at another
// (maximized, fullscreen).
Result<void> give_own_geometry_back(x::Conn& conn, Window w, uint16_t border_width, std::optional<Size> size) {
    if (border_width == 0 && !size) return {};
    x::WindowChanges ch;
    if (border_width != 0) ch.border_width = border_width;
    if (size) {
        ch.width = size->w;
        ch.height = size->h;
    }
    return conn.configure_window(w, ch);
}

// Where and how a withdrawn window goes back: at (x, y), its size when it
// differs from the one it had in the frame, and the states it keeps.
struct HandBack {
    int16_t x = 0, y = 0;
    std::optional<Size> size;
    std::vector<x::Atom> states;
};

// Back where it was before maximize and fullscreen, as its gravity puts it
// for that frame, at the size that frame gives it: mapped again, it is
// framed there at its own size, which a later restore then finds. Shaded,
// its client kept its size.
HandBack hand_back_of(const Wm& wm, const Group& g, const Client& c) {
    HandBack to;
    const Rect own = g.unmaximized_geometry();
    const Insets in = frame_insets(wm.config, g.fullscreen ? g.fullscreen->saved_decor : g.decor);
    const Size size = client_area(own.w, own.h, in);
    std::tie(to.x, to.y) =
        client_position(win_gravity(c.size_hints), own.x, own.y, Size{own.w, own.h}, size, c.border_width, in);
    const Size held = client_area(g.width, g.shaded ? g.unshaded_height : g.height, frame_insets(wm.config, g.decor));
    if (size != held) to.size = size;
    if (g.maximized && g.maximized_axes.vert) to.states.push_back(wm.atoms.NET_WM_STATE_MAXIMIZED_VERT);
    if (g.maximized && g.maximized_axes.horz) to.states.push_back(wm.atoms.NET_WM_STATE_MAXIMIZED_HORZ);
    if (g.fullscreen) to.states.push_back(wm.atoms.NET_WM_STATE_FULLSCREEN);
    return to;
}

// The two ends of a window that still exists: withdrawn, it goes back to the
// root where it was before maximize or fullscreen, unmapped; taken out of
// its frame by its client, it stays there.
Result<void> hand_back_withdrawn(Wm& wm, Window w, uint16_t border_width, const HandBack& to, bool mapped) {
    x::Conn& conn = *wm.conn;
    if (auto r = drop_ewmh_state(wm, w, to.states); !r) return r;
    // Mapped only where the manager mapped it after its client's unmap:
    // unmapped in the frame, it is Withdrawn before it is told so, and its
    // next map is a request. The frame reports that unmap as the manager's
    // own, which ends nothing.
    if (mapped)
        if (auto r = conn.unmap_window(w); !r) return r;
    // Waited for one by one; an X error (the window was destroyed meanwhile)
    // is ignored, a broken connection is not.
    const x::Atom state = wm.atoms.WM_STATE;
    if (auto r = conn.change_property_checked(x::PropMode::Replace, w, state, state, x::format::CARD32,
                                              withdrawn_state());
        !r && !r.error().is_x_error())
        return fail(Error(r.error()));
    if (auto r = conn.change_save_set_checked(x::SaveSetMode::Delete, w); !r && !r.error().is_x_error())
        return fail(Error(r.error()));
    if (auto r = conn.reparent_window_checked(w, wm.root, to.x, to.y); !r && !r.error().is_x_error())
        return fail(Error(r.error()));
    return give_own_geometry_back(conn, w, border_width, to.size);
}

Result<void> release_taken_window(Wm& wm, Window w, uint16_t border_width) {
    x::Conn& conn = *wm.conn;
    // Not moved: only what managing set on it is taken back, the
    // click-to-focus grab above all, which would route every click in its new
    // place through the manager.
    if (auto r = drop_ewmh_state(wm, w, {}); !r) return r;
    const x::Atom state = wm.atoms.WM_STATE;
    if (auto r = conn.change_property(x::PropMode::Replace, w, state, state, x::format::CARD32, withdrawn_state());
        !r)
        return r;
    if (auto r = conn.change_save_set(x::SaveSetMode::Delete, w); !r) return r;
    if (auto r = conn.ungrab_button(x::button::LEFT, w, x::modmask::ANY); !r) return r;
    x::WindowAttributes attrs;
    attrs.event_mask = x::mask::NO_EVENT;
    if (auto r = conn.change_window_attributes(w, attrs); !r) return r;
    return give_own_geometry_back(conn, w, border_width, std::nullopt);
}

}  // namespace

Result<void> Wm::unmanage(Window w, bool still_exists) {
    auto cit = clients.find(w);
    if (cit == clients.end()) return {};
    // A client may have taken the window out of the frame itself (to embed
    // it, or to tab it in a container of its own): then it stays where the
    // client put it. Where it sits is asked before anything is sent, since the
    // answer decides what is; the batch sent the question ahead, and whether
    // it is mapped with it. A window whose destruction is known or queued is
    // nowhere: nothing to ask.
    std::optional<x::Reply<x::TreeReply>> tree;
    bool mapped = false;
    if (still_exists && !destroy_known(w)) {
        conn->read_ahead_tree(w);
        conn->read_ahead_attributes(w);
        tree = conn->query_tree(w);
        auto attrs = conn->get_window_attributes(w);
        mapped = attrs && attrs->map_state != x::map_state::UNMAPPED;
    }
    // A drag of the window ends with it: nothing else would end it while the
    // pointer stays grabbed. A held title-bar button of its frame lets go.
    const bool dragged = drag && drag->window == w;
    if (dragged && drag->kind == Drag::Kind::TitlebarButton)
        if (Group* g = group_of_window(w)) g->pressed.reset();
    // The model changes first, so a request that fails to go out never leaves
    // a group naming a client that is gone.
    unlink_transient(w);
    transients.erase(w);
    Client client = std::move(cit->second);
    clients.erase(cit);
    std::erase(client_order, w);
    conn->forget_reads_of(w);
    pending_pings.erase(w);
    bool had_focus = focused && *focused == w;

    Window frame = 0;
    HandBack to;
    auto git = groups.find(client.group);
    std::optional<Window> next_shown;
    std::optional<Window> maps_next;
    bool group_gone = false;
    if (git != groups.end()) {
        Group& g = git->second;
        frame = g.frame;
        to = hand_back_of(*this, g, client);
        maps_next = g.take_out(w);
        if (!g.windows.empty()) {
            next_shown = g.active_window();
        } else {
            erase_group(*this, client.group);
            group_gone = true;
        }
    } else {
        group_gone = true;
    }
    if (group_gone && had_focus) focused.reset();
    if (dragged)
        if (auto r = end_drag(); !r) return r;

    if (tree) {
        if (!*tree && !tree->error().is_x_error()) return fail(Error(tree->error()));
        if (!*tree) {
            // Destroyed meanwhile: nothing left to hand back.
        } else if (frame != 0 && (*tree)->parent != frame) {
            if (auto r = release_taken_window(*this, w, client.border_width); !r) return r;
        } else if (auto r = hand_back_withdrawn(*this, w, client.border_width, to, mapped); !r) {
            return r;
        }
    }

    // The tab to show in its place may be one its client has withdrawn or
    // destroyed already, which the events queued behind this one tell: never
    // shown again, it leaves as well.
    const bool next_destroyed = maps_next && destroy_known(*maps_next);
    const bool next_leaves = next_destroyed || (maps_next && withdrawal_queued(*maps_next));
    if (next_shown) {
        // A shaded frame shows no client, nor a minimized one: unshading or
        // restoring maps the active tab.
        if (maps_next && !next_leaves)
            if (auto r = map_member(*maps_next); !r) return r;
        if (auto r = refit_fullscreen(client.group); !r) return r;
        if (had_focus) {
            if (auto r = focus_in_place(*next_shown); !r) return r;
        } else if (auto r = redraw_group_frame(*next_shown); !r) {
            return r;
        }
        // The tabs after the one that left move up: no gap in the indexes.
        if (auto r = publish_tab_indexes(*this, client.group); !r) return r;
    } else {
        if (frame != 0)
            if (auto r = conn->destroy_window(frame); !r) return r;
        // The lock of a group that is gone ends with it.
        if (lock && lock->group == client.group)
            if (auto r = unlock(); !r) return r;
        if (had_focus) {
            bool to_main = false;
            // Only to the tab its group shows: a hidden one cannot take the
            // keys, and the keys would die with it.
            if (client.transient_for) {
                auto main = group_of_window(*client.transient_for);
                to_main = main && !main->iconified && main->active_window() == client.transient_for &&
                          (main->desktop == STICKY || desktop_is_shown(main->desktop)) &&
                          may_take_focus(client.transient_for, FocusCause::Activation);
            }
            if (to_main) {
                if (auto r = focus_window(*client.transient_for, FocusCause::Activation); !r) return r;
            } else if (auto r = focus_fallback(); !r) {
                return r;
            }
        }
    }
    if (auto r = write_client_list(); !r) return r;
    if (auto r = publish_desktop_count(); !r) return r;
    if (auto r = redraw_pager(); !r) return r;
    active_pending = true;
    if (next_leaves) return unmanage(*maps_next, !next_destroyed);
    return {};
}

Result<void> Wm::handle_unmap_notify(const x::UnmapNotifyEvent& ev) {
    Window w = ev.window;
    bool owner = strut_owners.contains(w);
    bool managed = clients.contains(w);
    log::trace("halvane::wm::events", "unmap: window=0x{:x} event=0x{:x} root=0x{:x} managed={}", w, ev.event, root,
               managed);
    if (dockapp_slits.contains(w)) {
        bool expected = expected_dockapp_unmaps.erase(w) > 0;
        if (!expected && ev.event != root)
            if (auto r = remove_dockapp(w); !r) return r;
    } else if (ev.event != root) {
        // The server's report of the manager's own unmap or reparent ends
        // nothing; any other unmap of a shown window is its client's
        // withdrawal, whatever the manager asked of it meanwhile.
        if (managed && !ev.own)
            if (auto r = unmanage(w, true); !r) return r;
    } else if (ev.synthetic && managed) {
        // A withdrawal shows only as the synthetic unmap the client sends to
        // the root when its own unmap found the window unmapped: a tab kept
        // hidden, the active one of a shaded or minimized group, or one
        // withdrawn before the manager mapped it (had the client's unmap come
        // later, its real UnmapNotify, queued first, would have ended the
        // management). The manager mapped that one itself: the hand-back
        // unmaps it again, as its client left it.
        if (auto r = unmanage(w, true); !r) return r;
    }
    if (owner) return rescan_struts();
    return {};
}

Result<void> Wm::handle_reparent_notify(const x::ReparentNotifyEvent& ev) {
    // The manager's own reparents put the window in its group's frame; any
    // other parent means a client took it away, unless the event is older
    // than the window's current management: the server says which.
    const Group* g = group_of_window(ev.window);
    // A window whose destruction is queued is unmanaged by it.
    if (!g || ev.parent == g->frame || destroy_known(ev.window)) return {};
    Window frame = g->frame;
    auto tree = conn->query_tree(ev.window);
    if (!tree) {
        if (!tree.error().is_x_error()) return fail(Error(tree.error()));
        // Destroyed in the client's own window, whose DestroyNotify never
        // reaches the manager: nothing else would take the frame away.
        return unmanage(ev.window, false);
    }
    if (tree->parent == frame) return {};
    return unmanage(ev.window, true);
}

Result<void> Wm::handle_destroy_notify(const x::DestroyNotifyEvent& ev) {
    destroyed.add(ev.window);
    taken_over.adopted.erase(ev.window);
    taken_over.placed.erase(ev.window);
    bool owner = strut_owners.contains(ev.window);
    if (dockapp_slits.contains(ev.window)) {
        if (auto r = remove_dockapp(ev.window); !r) return r;
    } else if (auto r = unmanage(ev.window, false); !r) {
        return r;
    }
    // Its read finds nothing now: only its struts go.
    if (owner) return update_struts(ev.window);
    return {};
}

}  // namespace halvane::wm
