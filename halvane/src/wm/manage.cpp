// Taking a new top-level window under management, and handing it back.
#include <algorithm>

#include <fmt/ranges.h>

#include "common/debug.h"
#include "ewmh.h"
#include "icccm.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

bool lists(const std::optional<std::vector<uint32_t>>& v, std::initializer_list<x::Atom> wanted) {
    if (!v) return false;
    return std::any_of(v->begin(), v->end(),
                       [&](uint32_t a) { return std::find(wanted.begin(), wanted.end(), a) != wanted.end(); });
}
}  // namespace

std::pair<int16_t, int16_t> Wm::place_new_window(uint16_t w, uint16_t h) {
    Rect m = monitor_at_pointer();
    return wm::place_new_window(config.placement, m, cascade_count, w, h);
}

bool Wm::is_normal_window(Window w) {
    auto it = clients.find(w);
    if (it == clients.end() || it->second.transient_for) return false;
    auto types = get_property_u32_list(w, atoms.NET_WM_WINDOW_TYPE, 8);
    return !lists(types, {atoms.NET_WM_WINDOW_TYPE_DESKTOP, atoms.NET_WM_WINDOW_TYPE_DOCK,
                          atoms.NET_WM_WINDOW_TYPE_TOOLBAR, atoms.NET_WM_WINDOW_TYPE_UTILITY,
                          atoms.NET_WM_WINDOW_TYPE_SPLASH, atoms.NET_WM_WINDOW_TYPE_DIALOG,
                          atoms.NET_WM_WINDOW_TYPE_NOTIFICATION});
}

config::Decor Wm::new_window_decor(Window w) {
    auto motif = get_property_u32_list(w, atoms.MOTIF_WM_HINTS, 5);
    std::optional<std::span<const uint32_t>> hints;
    if (motif) hints = std::span<const uint32_t>(*motif);
    bool undecorated = false;
    if (!(motif && ((*motif)[0] & 2))) {
        auto types = get_property_u32_list(w, atoms.NET_WM_WINDOW_TYPE, 8);
        undecorated = lists(types, {atoms.NET_WM_WINDOW_TYPE_DESKTOP, atoms.NET_WM_WINDOW_TYPE_DOCK,
                                    atoms.NET_WM_WINDOW_TYPE_SPLASH, atoms.NET_WM_WINDOW_TYPE_NOTIFICATION});
    }
    return decide_decor(hints, undecorated);
}

Result<void> Wm::manage_window(Window w) {
    if (clients.contains(w)) return {};
    auto geom = conn->get_geometry(w);
    if (!geom) {
        if (geom.error().is_x_error()) {
            log::debug(TARGET, "window 0x{:x} vanished before it could be managed; skipping", w);
            return {};
        }
        return fail(Error(geom.error()));
    }
    icccm::Protocols protocols = icccm::protocols(*conn, atoms, w);
    bool accepts_input = icccm::accepts_input(*conn, w);
    std::optional<icccm::SizeHints> hints = icccm::normal_hints(*conn, w);
    std::optional<Window> transient_for = icccm::transient_for(*conn, w);
    if (auto gtk = get_property_u32_list(w, atoms.GTK_FRAME_EXTENTS, 4))
        log::debug(TARGET, "client 0x{:x} is GTK CSD (_GTK_FRAME_EXTENTS=[{}])", w, fmt::join(*gtk, ", "));

    config::Decor decor = new_window_decor(w);
    Insets in = insets_of(decor);

    Rect wa = work_area_at(geom->x, geom->y);
    Size client = fit_new_client(geom->width, geom->height, wa, in);
    if (hints) {
        auto [cw, ch] = icccm::constrain_size(*hints, client.w, client.h);
        client = {cw, ch};
    }
    if (client.w != geom->width || client.h != geom->height) {
        x::WindowChanges ch;
        ch.width = client.w;
        ch.height = client.h;
        if (auto r = conn->configure_window(w, ch); !r) return r;
    }

    Size fs = frame_for_client(client.w, client.h, in);
    std::pair<int16_t, int16_t> pos{0, 0};
    if (keeps_own_position(geom->x, geom->y, hints && hints->position)) pos = {geom->x, geom->y};
    else pos = place_new_window(fs.w, fs.h);
    auto frame = create_frame_window(pos.first, pos.second, fs.w, fs.h, false);
    if (!frame) return fail(frame.error());
    if (auto r = grab_window_buttons(*frame); !r) return r;
    if (auto r = conn->reparent_window(w, *frame, int16_t(in.left), int16_t(in.top)); !r) return r;
    for (uint16_t mods : {uint16_t(0), x::modmask::LOCK, x::modmask::MOD2, uint16_t(x::modmask::LOCK | x::modmask::MOD2)})
        if (auto r = conn->grab_button(true, w, x::mask::BUTTON_PRESS, x::GrabMode::Sync, x::GrabMode::Async, 0, 0, 1,
                                       mods);
            !r)
            return r;
    x::WindowAttributes attrs;
    attrs.event_mask = x::mask::PROPERTY_CHANGE;
    if (auto r = conn->change_window_attributes(w, attrs); !r) return r;
    if (auto r = conn->change_save_set(x::SaveSetMode::Insert, w); !r) return r;
    if (auto r = conn->map_window(*frame); !r) return r;
    if (auto r = conn->map_window(w); !r) return r;
    if (auto r = icccm::set_wm_state(*conn, atoms, w, icccm::NORMAL_STATE); !r) return r;
    log::debug(TARGET, "framed client 0x{:x} in frame 0x{:x} (delete={} take_focus={} transient_for={})", w, *frame,
               protocols.delete_window, protocols.take_focus, debug::opt(transient_for));

    GroupId id = next_group_id++;
    Client c;
    c.title = window_title(w);
    c.class_ = get_wm_class(*conn, w);
    c.icon = read_net_wm_icon(w);
    c.transient_for = transient_for;
    c.size_hints = hints;
    c.group = id;
    c.supports_delete = protocols.delete_window;
    c.supports_take_focus = protocols.take_focus;
    c.supports_ping = protocols.ping;
    c.accepts_input = accepts_input;
    clients[w] = std::move(c);

    int32_t cx = std::min<int32_t>(int32_t(pos.first) + fs.w / 2, 32767);
    int32_t cy = std::min<int32_t>(int32_t(pos.second) + fs.h / 2, 32767);
    size_t set = monitor_set_at(int16_t(cx), int16_t(cy));
    uint32_t desktop = set < set_desktops.size() ? uint32_t(set_desktops[set]) : 0;

    Group g;
    g.windows = {w};
    g.frame = *frame;
    g.desktop = desktop;
    g.decor = decor;
    g.x = pos.first;
    g.y = pos.second;
    g.width = fs.w;
    g.height = g.unshaded_height = fs.h;
    insert_group(id, std::move(g));

    if (auto r = ewmh::set_wm_desktop(*conn, atoms, w, desktop); !r) return r;
    if (auto r = redraw_group_frame(w); !r) return r;
    if (auto r = shape_frame_corners(id); !r) return r;

    if (lock_permits_client(w)) {
        if (auto r = focus_window(w); !r) return r;
    } else {
        log::debug(TARGET, "window lock: holding new window 0x{:x} hidden", w);
        if (auto r = conn->unmap_window(*frame); !r) return r;
    }

    if (auto r = write_client_list(); !r) return r;
    if (auto r = publish_desktop_count(); !r) return r;
    if (auto r = publish_group_properties(id); !r) return r;
    // A panel sets its strut before it maps; nothing else would rescan for
    // it, since a managed window's MapNotify is not looked at.
    std::vector<Strut> claimed;
    read_struts(w, 0, 0, claimed);
    if (!claimed.empty())
        if (auto r = rescan_struts(); !r) return r;

    // Window rules, automatic grouping and the initial _NET_WM_STATE come
    // with their own operations.

    if (auto gid = group_id_of(w); gid && groups.contains(*gid)) {
        if (auto r = update_urgency(*gid); !r) return r;
        if (auto r = send_synthetic_configure(*gid); !r) return r;
    }
    return {};
}

Result<void> Wm::unmanage(Window w, bool still_exists) {
    auto cit = clients.find(w);
    if (cit == clients.end()) return {};
    // The model changes first, so a request that fails to go out never leaves
    // a group naming a client that is gone.
    Client client = std::move(cit->second);
    clients.erase(cit);
    pending_pings.erase(w);
    bool had_focus = focused && *focused == w;

    Window frame = 0;
    int16_t fx = 0, fy = 0;
    auto git = groups.find(client.group);
    std::optional<Window> next_shown;
    bool group_gone = false;
    if (git != groups.end()) {
        Group& g = git->second;
        frame = g.frame;
        fx = g.x;
        fy = g.y;
        remove_member(g.windows, g.active, w);
        if (!g.windows.empty()) {
            next_shown = g.active_window();
        } else {
            erase_group(client.group);
            group_gone = true;
        }
    } else {
        group_gone = true;
    }
    if (group_gone && had_focus) focused.reset();

    if (still_exists) {
        // Waited for one by one; an X error (the window was destroyed
        // meanwhile) is ignored, a broken connection is not.
        const uint32_t withdrawn[2] = {icccm::WITHDRAWN_STATE, 0};
        auto bytes = std::as_bytes(std::span(withdrawn));
        auto data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (auto r = conn->change_property_checked(x::PropMode::Replace, w, atoms.WM_STATE, atoms.WM_STATE, 32, data);
            !r && !r.error().is_x_error())
            return fail(Error(r.error()));
        if (auto r = conn->change_save_set_checked(x::SaveSetMode::Delete, w); !r && !r.error().is_x_error())
            return fail(Error(r.error()));
        if (auto r = conn->reparent_window_checked(w, root, fx, fy); !r && !r.error().is_x_error())
            return fail(Error(r.error()));
    }

    if (next_shown) {
        if (auto r = conn->map_window(*next_shown); !r) return r;
        if (had_focus) {
            if (auto r = focus_window(*next_shown); !r) return r;
        } else if (auto r = redraw_group_frame(*next_shown); !r) {
            return r;
        }
    } else {
        if (frame != 0)
            if (auto r = conn->destroy_window(frame); !r) return r;
        // The lock of a group that is gone ends with it.
        if (lock && lock->group == client.group) lock.reset();
        if (had_focus) {
            bool to_main = false;
            if (client.transient_for) {
                auto main = group_of_window(*client.transient_for);
                to_main = main && !main->iconified && (main->desktop == STICKY || desktop_is_shown(main->desktop));
            }
            if (to_main) {
                if (auto r = focus_window(*client.transient_for); !r) return r;
            } else if (auto r = focus_fallback(); !r) {
                return r;
            }
        }
    }
    if (auto r = write_client_list(); !r) return r;
    if (auto r = publish_desktop_count(); !r) return r;
    if (auto r = redraw_pager(); !r) return r;
    return ewmh::set_active_window(*conn, atoms, root, focused);
}

}  // namespace halvane::wm
