// Taking the manager selection over from a running window manager, and
// handing the screen over when another one takes it.
#include <algorithm>
#include <chrono>
#include <thread>
#include <variant>

#include "common/numeric.h"
#include "ewmh.h"
#include "log.h"
#include "wm/model/adoption.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::selection";

bool window_exists(x::Conn& c, Window w) { return bool(c.get_geometry(w)); }
}  // namespace

Result<x::Timestamp> Wm::server_timestamp(Window w) {
    // A zero-length append changes nothing but makes the server report its time.
    if (auto r = conn->change_property(x::PropMode::Append, w, x::atom::WM_NAME, x::atom::STRING, x::format::CARD8, {}); !r)
        return fail(r.error());
    if (auto r = conn->flush(); !r) return fail(r.error());
    for (;;) {
        auto ev = conn->wait_for_event();
        if (!ev) return fail(Error(ev.error()));
        if (auto* p = std::get_if<x::PropertyNotifyEvent>(&*ev); p && p->window == w) return p->time;
    }
}

bool Wm::wait_for_previous_wm(Window old) {
    x::WindowAttributes attrs;
    attrs.event_mask = x::mask::STRUCTURE_NOTIFY;
    if (!conn->change_window_attributes_checked(old, attrs)) return true;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        if (!conn->get_geometry(old)) return true;
        for (;;) {
            auto ev = conn->poll_for_event();
            if (!ev || !*ev) break;
            if (auto* d = std::get_if<x::DestroyNotifyEvent>(&**ev); d && d->window == old) return true;
        }
        if (Clock::now() >= deadline) {
            log::warn(TARGET, "previous WM did not exit within {}; proceeding anyway", "5s");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The start of set-up: own WM_S<n> and announce it. Nothing on the root
// changes before this succeeds, so a refusal leaves the running manager alone.
Result<Window> acquire_selection(Wm& wm, bool replace) {
    x::Conn& c = *wm.conn;
    std::string name = fmt::format("WM_S{}", wm.screen_index);
    auto atom = c.intern_atom(name, false);
    if (!atom) return fail(Error(atom.error()));
    wm.selection_atom = *atom;

    auto prev = c.get_selection_owner(wm.selection_atom);
    if (!prev) return fail(Error(prev.error()));
    Window previous = *prev;
    if (previous != 0 && !replace)
        return fail("another window manager owns {}; pass --replace to take over", name);

    // It selects its own property changes for the server time below.
    auto id = c.create_offscreen_window(wm.root, x::WindowClass::InputOnly, x::NONE, x::mask::PROPERTY_CHANGE);
    if (!id) return fail(id.error());
    wm.selection_window = *id;

    auto time = wm.server_timestamp(wm.selection_window);
    if (!time) return fail(time.error());
    wm.focus.latest = *time;
    if (auto r = c.set_selection_owner(wm.selection_window, wm.selection_atom, *time); !r) return fail(r.error());
    auto owner = c.get_selection_owner(wm.selection_atom);
    if (!owner) return fail(Error(owner.error()));
    if (*owner != wm.selection_window) return fail("failed to acquire {} (owned by 0x{:x})", name, *owner);

    Window staying = 0;
    if (previous != 0) {
        log::info(TARGET, "replacing window manager 0x{:x}; waiting for it to exit", previous);
        if (!wm.wait_for_previous_wm(previous)) staying = previous;
    }

    x::ClientMessageEvent announce;
    announce.format = 32;
    announce.window = wm.root;
    announce.type = wm.atoms.MANAGER;
    announce.data = {*time, wm.selection_atom, wm.selection_window, 0, 0};
    if (auto r = c.send_client_message(wm.root, false, x::mask::STRUCTURE_NOTIFY, announce); !r)
        return fail(r.error());
    if (auto r = c.flush(); !r) return fail(r.error());
    log::info(TARGET, "acquired {} manager selection (owner 0x{:x})", name, wm.selection_window);
    return staying;
}

Result<void> take_redirect(Wm& wm, Window previous, const x::WindowAttributes& redirect) {
    x::Conn& c = *wm.conn;
    // A previous owner that has seen the selection go is bound to let the
    // redirect go too, however slowly: giving up would leave the screen
    // without a manager once it does. Anyone else holding it is refused.
    for (;;) {
        bool previous_gone = previous == 0 || !window_exists(c, previous);
        auto r = c.change_window_attributes_checked(wm.root, redirect);
        if (r) break;
        if (previous_gone || !r.error().is_x_error()) return fail("Another window manager is already running");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Let go on its way out: its frames go with it, and must not be adopted.
    // Events stay queued for the loop, since map requests now come here.
    if (previous != 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (window_exists(c, previous) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

Result<void> Wm::hand_back_windows() {
    // Show-desktop ends with this manager: what it minimized is not. A
    // window minimized otherwise keeps WM_STATE Iconic and
    // _NET_WM_STATE_HIDDEN when the save-set maps it, and the next manager
    // minimizes it again from them.
    if (showing_desktop)
        for (GroupId id : show_desktop_groups)
            if (auto g = groups.find(id); g != groups.end() && g->second.iconified) {
                g->second.iconified = false;
                if (auto r = publish_iconic(id, false); !r) return r;
            }
    // Each client moves to where its gravity puts it for the frame it has
    // (the frame's top-left corner for most), where the server leaves it when
    // the frame goes: the next manager frames it in place. It takes the size
    // it restores to (and its own border back); maximized, fullscreen and
    // shaded it becomes again from _NET_WM_STATE, saving that size to
    // restore. Frames are still this manager's to move: none of it reaches
    // the next one as a request.
    //
    // Each is put on the root itself, unmapped, right over what held it: the
    // save-set would put it on top of the stack, over a screen locker, and
    // maps it where it is once this manager is gone.
    auto to_root_over = [&](Window w, Window holder, int16_t x, int16_t y) -> Result<void> {
        if (auto r = conn->unmap_window(w); !r) return r;
        if (auto r = conn->reparent_window(w, root, x, y); !r) return r;
        x::WindowChanges place;
        place.sibling = holder;
        place.stack_mode = x::stack_mode::ABOVE;
        return conn->configure_window(w, place);
    };
    for (const auto& [id, g] : groups) {
        Rect to = g.unmaximized_geometry();
        Insets in = frame_insets(config, g.fullscreen ? g.fullscreen->saved_decor : g.decor);
        Size size = client_area(to.w, to.h, in);
        x::WindowChanges fch;
        fch.x = to.x;
        fch.y = to.y;
        if (auto r = conn->configure_window(g.frame, fch); !r) return r;
        std::vector<std::pair<Window, std::pair<int16_t, int16_t>>> on_root;
        for (size_t i = 0; i < g.windows.size(); ++i) {
            const Window m = g.windows[i];
            auto c = clients.find(m);
            if (c == clients.end()) continue;
            // The save-set maps every tab: the next manager learns which
            // one was shown from the mark on it.
            if (g.windows.size() > 1) {
                const uint32_t tab[3] = {id, uint32_t(i), i == g.active ? 1u : 0u};
                if (auto r = conn->change_property32(x::PropMode::Replace, m, atoms.HALVANE_GROUP, x::atom::CARDINAL,
                                                     tab);
                    !r)
                    return r;
            }
            uint16_t border = c->second.border_width;
            auto [cx, cy] = client_position(win_gravity(c->second.size_hints), to.x, to.y, Size{to.w, to.h}, size,
                                            border, in);
            x::WindowChanges ch;
            ch.x = sat_cast<int16_t>(int32_t(cx) - to.x);
            ch.y = sat_cast<int16_t>(int32_t(cy) - to.y);
            ch.width = size.w;
            ch.height = size.h;
            if (border != 0) ch.border_width = border;
            if (auto r = conn->configure_window(m, ch); !r) return r;
            on_root.push_back({m, {cx, cy}});
        }
        // The shown tab uppermost: each goes directly over the frame.
        if (auto shown = g.active_window())
            std::stable_partition(on_root.begin(), on_root.end(), [&](const auto& e) { return e.first == *shown; });
        for (const auto& [m, at] : on_root)
            if (auto r = to_root_over(m, g.frame, at.first, at.second); !r) return r;
    }
    // Dock applications over their slit: the next manager takes them in again.
    for (const Slit& s : slits)
        for (const slits::Placement& p : slit_layout(s).placements)
            if (auto r = to_root_over(p.window, s.window, sat_cast<int16_t>(int32_t(s.rect.x) + p.x),
                                      sat_cast<int16_t>(int32_t(s.rect.y) + p.y));
                !r)
                return r;
    return {};
}

Result<void> Wm::release_held_windows() {
    x::Conn& c = *conn;
    // For the instance that comes next: the root names this one's check
    // window until another manager replaces it.
    const std::string handover = format_handover(Handover{check_window, set_desktops, active_set, config.desktops,
                                                          list_digest(ewmh::supported_atoms(atoms))});
    if (auto r = c.change_property8(x::PropMode::Replace, root, atoms.HALVANE_HANDOVER, atoms.UTF8_STRING, handover);
        !r)
        return r;
    if (auto r = hand_back_windows(); !r) return r;
    // Awaited: every event the server sent before the release is then queued
    // here, and no map request after it is this manager's.
    x::WindowAttributes none;
    none.event_mask = x::mask::NO_EVENT;
    if (auto r = c.change_window_attributes_checked(root, none); !r && !r.error().is_x_error())
        return fail(Error(r.error()));
    std::vector<Window> held;
    auto take = [&](const x::Event& ev) {
        if (auto* m = std::get_if<x::MapRequestEvent>(&ev)) {
            // Windows in frames and slits come back through the save-set.
            if (m->parent == root && std::find(held.begin(), held.end(), m->window) == held.end())
                held.push_back(m->window);
            return;
        }
        Window gone = 0;
        if (auto* u = std::get_if<x::UnmapNotifyEvent>(&ev); u && u->synthetic && u->event == root) gone = u->window;
        if (auto* d = std::get_if<x::DestroyNotifyEvent>(&ev)) gone = d->window;
        if (gone != 0) std::erase(held, gone);
    };
    for (const x::Event& ev : read_ahead) take(ev);
    read_ahead.clear();
    queued_withdrawals.clear();
    queued_property_changes.clear();
    queued_map_requests = 0;
    for (;;) {
        auto ev = c.poll_for_event();
        if (!ev || !*ev) break;
        take(**ev);
    }
    for (Window w : held) {
        // Among the frames, not on top where it was made: above a locker.
        x::WindowChanges place;
        place.sibling = stack_ceiling;
        place.stack_mode = x::stack_mode::BELOW;
        if (auto r = c.configure_window(w, place); !r) return r;
        if (auto r = c.map_window(w); !r) return r;
    }
    if (!held.empty()) log::info(TARGET, "mapped {} waiting window(s) unframed for the next manager", held.size());
    // Waited for: the connection closes right after, and the server drops
    // what it had not read of a client that has hung up.
    if (auto r = c.get_geometry(root); !r && !r.error().is_x_error()) return fail(Error(r.error()));
    return {};
}

Result<void> Wm::handle_selection_clear(const x::SelectionClearEvent& ev) {
    if (selection_window == 0 || ev.owner != selection_window || ev.selection != selection_atom) return {};
    log::info("halvane::wm", "manager selection lost to another WM; exiting");
    running = false;
    // Windows whose map requests are still queued would be lost: the next
    // manager adopts only windows that are mapped or carry WM_STATE.
    return release_held_windows();
}

}  // namespace halvane::wm
