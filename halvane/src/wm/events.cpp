// Dispatch of X events: one handler method per event kind. Kinds without a
// handler are dropped.
#include <variant>

#include "icccm.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
}  // namespace

Result<void> Wm::handle_event(const x::Event& ev) {
    return std::visit(
        Overload{
            [&](const x::ErrorEvent& e) { return on_error(e); },
            [&](const x::InputEvent& e) -> Result<void> {
                switch (e.kind) {
                case x::InputEvent::Kind::ButtonPress: return on_button_press(e);
                case x::InputEvent::Kind::ButtonRelease: return menu ? Result<void>{} : on_button_release(e);
                case x::InputEvent::Kind::KeyPress: return on_key_press(e);
                case x::InputEvent::Kind::Motion: return on_motion(e);
                case x::InputEvent::Kind::KeyRelease: return {};
                }
                return {};
            },
            [&](const x::CrossingEvent& e) -> Result<void> { return e.enter ? on_enter_notify(e) : Result<void>{}; },
            [&](const x::ExposeEvent& e) -> Result<void> { return e.count == 0 ? on_expose(e) : Result<void>{}; },
            [&](const x::ConfigureNotifyEvent& e) { return on_configure_notify(e); },
            [&](const x::ConfigureRequestEvent& e) { return on_configure_request(e); },
            [&](const x::MapRequestEvent& e) { return on_map_request(e); },
            [&](const x::MapNotifyEvent& e) { return on_map_notify(e); },
            [&](const x::UnmapNotifyEvent& e) { return on_unmap_notify(e); },
            [&](const x::DestroyNotifyEvent& e) { return on_destroy_notify(e); },
            [&](const x::PropertyNotifyEvent& e) { return on_property_notify(e); },
            [&](const x::ClientMessageEvent& e) { return on_client_message(e); },
            [&](const x::SelectionClearEvent& e) { return on_selection_clear(e); },
            [&](const x::RandrEvent& e) { return on_randr(e); },
            [&](const x::OtherEvent&) { return Result<void>{}; },
        },
        ev);
}

Result<void> Wm::on_error(const x::ErrorEvent& ev) {
    log::warn(TARGET, "recovered from X protocol error: {}", ev.describe());
    return {};
}

Result<void> Wm::on_selection_clear(const x::SelectionClearEvent& ev) {
    if (selection_window == 0 || ev.owner != selection_window || ev.selection != selection_atom) return {};
    log::info(TARGET, "manager selection lost to another WM; exiting");
    running = false;
    return {};
}

Result<void> Wm::on_randr(const x::RandrEvent&) { return refresh_monitors(); }

// Handlers still to be filled by the window-management and interaction code.
// Click-to-focus grabs the pointer synchronously; replaying the press hands it
// to the client and lets the pointer go again.
Result<void> Wm::on_button_press(const x::InputEvent&) {
    constexpr uint8_t REPLAY_POINTER = 2;
    return conn->allow_events(REPLAY_POINTER, 0);
}
Result<void> Wm::on_button_release(const x::InputEvent&) { return {}; }
Result<void> Wm::on_motion(const x::InputEvent&) { return {}; }
Result<void> Wm::on_client_message(const x::ClientMessageEvent&) { return {}; }
Result<void> Wm::on_enter_notify(const x::CrossingEvent&) { return {}; }

Result<void> Wm::on_configure_notify(const x::ConfigureNotifyEvent& ev) {
    if (auto id = group_of_frame(ev.window)) return shape_frame_corners(*id);
    return {};
}

Result<void> Wm::on_configure_request(const x::ConfigureRequestEvent& ev) {
    auto cit = clients.find(ev.window);
    if (cit == clients.end()) {
        // A window nobody manages gets exactly what it asked for.
        x::WindowChanges ch;
        if (ev.value_mask & 0x1) ch.x = ev.x;
        if (ev.value_mask & 0x2) ch.y = ev.y;
        if (ev.value_mask & 0x4) ch.width = ev.width;
        if (ev.value_mask & 0x8) ch.height = ev.height;
        if (ev.value_mask & 0x10) ch.border_width = ev.border_width;
        if (ev.value_mask & 0x40) {
            ch.stack_mode = ev.stack_mode;
            if (ev.value_mask & 0x20) ch.sibling = ev.sibling;
        }
        return conn->configure_window(ev.window, ch);
    }
    GroupId id = cit->second.group;
    auto git = groups.find(id);
    if (git == groups.end()) return {};
    Group& g = git->second;
    if (g.maximized || g.fullscreen) return send_synthetic_configure(id);
    ConfigureRequest req{ev.value_mask, ev.x, ev.y, ev.width, ev.height};
    FrameGeometry before{g.x, g.y, g.width, g.height, g.unshaded_height, g.shaded};
    auto [rx, ry] = configure_reference_point(req, before);
    Insets in = insets_of(g.decor);
    ConfigureOutcome out = clamp_configure_request(req, before, work_area_at(rx, ry), in);
    g.x = out.frame.x;
    g.y = out.frame.y;
    g.width = out.frame.width;
    g.height = out.frame.height;
    g.unshaded_height = out.frame.unshaded_height;
    Window frame = g.frame;
    std::vector<Window> members = g.windows;
    x::WindowChanges fch;
    fch.x = out.frame.x;
    fch.y = out.frame.y;
    fch.width = out.frame.width;
    fch.height = out.frame.height;
    if (auto r = conn->configure_window(frame, fch); !r) return r;
    x::WindowChanges mch;
    mch.width = out.client.w;
    mch.height = out.client.h;
    for (Window m : members)
        if (auto r = conn->configure_window(m, mch); !r) return r;
    return send_synthetic_configure(id);
}

Result<void> Wm::on_destroy_notify(const x::DestroyNotifyEvent& ev) {
    bool owner = strut_owners.contains(ev.window);
    if (dockapp_slits.contains(ev.window)) {
        if (auto r = remove_dockapp(ev.window); !r) return r;
    } else if (auto r = unmanage(ev.window, false); !r) {
        return r;
    }
    if (owner) return rescan_struts();
    return {};
}

Result<void> Wm::on_expose(const x::ExposeEvent& ev) {
    for (const auto& p : pager_windows)
        if (p.window == ev.window) return redraw_pager();
    if (ev.window == menu_window && menu_window != 0) return redraw_menu();
    if (ev.window == banner_window && banner_window != 0) return draw_banner();
    if (ev.window == readout_window && readout_window != 0) return draw_size_readout();
    if (auto c = managed_client_of(ev.window)) return redraw_group_frame(*c);
    return {};
}

Result<void> Wm::on_map_notify(const x::MapNotifyEvent& ev) {
    // Frames are the manager's own and carry no struts: no reads for them.
    if (clients.contains(ev.window) || frames.contains(ev.window)) return {};
    std::vector<Strut> scratch;
    read_struts(ev.window, 0, 0, scratch);
    if (!scratch.empty()) return rescan_struts();
    return {};
}

Result<void> Wm::on_map_request(const x::MapRequestEvent& ev) {
    log::debug(TARGET, "map request for window 0x{:x}", ev.window);
    icccm::DockHints hints = icccm::dock_app_hints(*conn, ev.window);
    if (hints.starts_withdrawn) return swallow_dockapp(ev.window, hints.has_icon_window, hints.icon_window);
    return manage_window(ev.window);
}

Result<void> Wm::on_property_notify(const x::PropertyNotifyEvent& ev) {
    Window w = ev.window;
    bool managed = clients.contains(w);
    if (ev.atom == x::atom::WM_NAME || ev.atom == atoms.NET_WM_NAME) {
        if (!managed) return {};
        std::string title = window_title(w);
        auto it = clients.find(w);
        if (it == clients.end()) return {};
        it->second.title = std::move(title);
        return redraw_group_frame(w);
    }
    if (ev.atom == atoms.NET_WM_ICON) {
        if (!managed) return {};
        auto icon = read_net_wm_icon(w);
        if (auto it = clients.find(w); it != clients.end()) it->second.icon = std::move(icon);
        return redraw_group_frame(w);
    }
    if (ev.atom == atoms.NET_WM_STRUT_PARTIAL || ev.atom == atoms.NET_WM_STRUT) return rescan_struts();
    if (ev.atom == x::atom::WM_HINTS) {
        if (!managed) return {};
        auto icon = read_net_wm_icon(w);
        auto it = clients.find(w);
        if (it == clients.end()) return {};
        it->second.icon = std::move(icon);
        if (auto r = update_urgency(it->second.group); !r) return r;
        return redraw_group_frame(w);
    }
    return {};
}

Result<void> Wm::on_unmap_notify(const x::UnmapNotifyEvent& ev) {
    Window w = ev.window;
    bool owner = strut_owners.contains(w);
    bool managed = clients.contains(w);
    log::trace("halvane::wm::events", "unmap: window=0x{:x} event=0x{:x} root=0x{:x} managed={}", w, ev.event, root,
               managed);
    if (dockapp_slits.contains(w)) {
        bool expected = expected_dockapp_unmaps.erase(w) > 0;
        if (!expected && ev.event != root)
            if (auto r = remove_dockapp(w); !r) return r;
    } else if (ev.event != root && managed) {
        Client& c = clients.at(w);
        if (c.ignore_unmaps > 0) {
            --c.ignore_unmaps;
        } else if (auto r = unmanage(w, true); !r) {
            return r;
        }
    } else if (ev.event == root && ev.synthetic && managed) {
        // A tab kept hidden is already unmapped: its withdrawal shows only as
        // the synthetic unmap the client sends to the root.
        auto g = group_of_window(w);
        if (!g || g->active_window() != w)
            if (auto r = unmanage(w, true); !r) return r;
    }
    if (owner) return rescan_struts();
    return {};
}

}  // namespace halvane::wm
