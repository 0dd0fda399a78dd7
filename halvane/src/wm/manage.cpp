// Taking a new top-level window under management: the MapRequest, the
// manage steps, and a managed client's ConfigureRequest.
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
    return it != clients.end() && !it->second.transient_for && it->second.grouping_type;
}

bool grouping_type(Wm& wm, Window w) {
    const x::Atoms& a = wm.atoms;
    auto types = wm.get_property_u32_list(w, a.NET_WM_WINDOW_TYPE, 8);
    return !lists(types, {a.NET_WM_WINDOW_TYPE_DESKTOP, a.NET_WM_WINDOW_TYPE_DOCK, a.NET_WM_WINDOW_TYPE_TOOLBAR,
                          a.NET_WM_WINDOW_TYPE_UTILITY, a.NET_WM_WINDOW_TYPE_SPLASH, a.NET_WM_WINDOW_TYPE_DIALOG,
                          a.NET_WM_WINDOW_TYPE_NOTIFICATION});
}

TypeRoles type_roles(Wm& wm, Window w) {
    const x::Atoms& a = wm.atoms;
    auto types = wm.get_property_u32_list(w, a.NET_WM_WINDOW_TYPE, 8);
    return TypeRoles{
        .notification = lists(types, {a.NET_WM_WINDOW_TYPE_NOTIFICATION}),
        .desktop = lists(types, {a.NET_WM_WINDOW_TYPE_DESKTOP}),
        .dock = lists(types, {a.NET_WM_WINDOW_TYPE_DOCK}),
    };
}

namespace {
// Decoration of a new window from its Motif hints and window type.
config::Decor new_window_decor(Wm& wm, Window w) {
    const x::Atoms& atoms = wm.atoms;
    auto motif = wm.get_property_u32_list(w, atoms.MOTIF_WM_HINTS, 5);
    std::optional<std::span<const uint32_t>> hints;
    if (motif) hints = std::span<const uint32_t>(*motif);
    bool undecorated = false;
    if (!(motif && ((*motif)[0] & 2))) {
        auto types = wm.get_property_u32_list(w, atoms.NET_WM_WINDOW_TYPE, 8);
        undecorated = lists(types, {atoms.NET_WM_WINDOW_TYPE_DESKTOP, atoms.NET_WM_WINDOW_TYPE_DOCK,
                                    atoms.NET_WM_WINDOW_TYPE_SPLASH, atoms.NET_WM_WINDOW_TYPE_NOTIFICATION});
    }
    return decide_decor(hints, undecorated);
}
// The window whose group a new window joins as a tab, as `auto-group` says:
// only a group shown on the desktop the window opens on, or the window would
// vanish into a group the user cannot see; never the desktop's own group,
// which lies under every window, on every desktop, and is never minimized.
std::optional<Window> auto_group_target(Wm& wm, Window w, std::string_view window_class) {
    using config::AutoGroup;
    if (wm.config.auto_group == AutoGroup::Off || !wm.is_normal_window(w)) return std::nullopt;
    const Group* own = wm.group_of_window(w);
    if (!own) return std::nullopt;
    const uint32_t desktop = own->desktop;
    auto joinable = [&](Window other) {
        const Group* g = other == w ? nullptr : wm.group_of_window(other);
        return g && !g->iconified && (g->desktop == desktop || g->desktop == STICKY) && !holds_desktop_window(wm, *g);
    };
    if (wm.config.auto_group == AutoGroup::All) {
        // The window focused before it: the one it took the focus from, or
        // the one that kept it.
        const std::optional<Window> before = wm.focused == w ? wm.prev_focus : wm.focused;
        if (before && joinable(*before) && wm.is_normal_window(*before)) return before;
        for (const auto& [other, c] : wm.clients)
            if (joinable(other) && wm.is_normal_window(other)) return other;
        return std::nullopt;
    }
    if (window_class.empty()) return std::nullopt;
    for (const auto& [other, c] : wm.clients)
        if (c.class_ == window_class && joinable(other)) return other;
    return std::nullopt;
}
// The states a new window asks for in its _NET_WM_STATE; fullscreen wins
// over maximized, except for a restored window that was both: it leaves
// fullscreen maximized, as it would have before.
Result<void> apply_net_wm_state(Wm& wm, Window w, bool restored, Size made) {
    const x::Atoms& a = wm.atoms;
    auto states = wm.get_property_u32_list(w, a.NET_WM_STATE, 16);
    if (!states) return {};
    auto group = [&] { return wm.group_of_window(w); };
    const bool fullscreen = lists(states, {a.NET_WM_STATE_FULLSCREEN});
    // Maximized on the axes it lists.
    const MaxAxes axes{lists(states, {a.NET_WM_STATE_MAXIMIZED_HORZ}), lists(states, {a.NET_WM_STATE_MAXIMIZED_VERT})};
    if ((!fullscreen || restored) && axes.any() && group() && !group()->maximized)
        if (auto r = wm.set_maximized_axes(w, axes); !r) return r;
    if (fullscreen) {
        const bool was = group() && group()->fullscreen;
        if (auto r = wm.set_fullscreen(w, true); !r) return r;
        // Made fullscreen, it has not yet been shown at a size of its own:
        // it leaves fullscreen at the size it was made at.
        if (!restored && !was && group() && group()->fullscreen) group()->fullscreen->asked = made;
    }
    if (lists(states, {a.NET_WM_STATE_ABOVE}))
        if (auto r = wm.set_picture_in_picture(w, true); !r) return r;
    if (lists(states, {a.NET_WM_STATE_BELOW}))
        if (auto r = wm.set_keep_below(w, true); !r) return r;
    if (lists(states, {a.NET_WM_STATE_STICKY}))
        if (auto r = wm.move_group_to_desktop(w, STICKY); !r) return r;
    if (lists(states, {a.NET_WM_STATE_SHADED}) && group() && !group()->shaded)
        if (auto r = wm.toggle_shade(w); !r) return r;
    bool skip_taskbar = lists(states, {a.NET_WM_STATE_SKIP_TASKBAR});
    bool skip_pager = lists(states, {a.NET_WM_STATE_SKIP_PAGER});
    if (skip_taskbar || skip_pager)
        return wm.set_skip_flags(w, skip_taskbar ? std::optional(true) : std::nullopt,
                                 skip_pager ? std::optional(true) : std::nullopt);
    return {};
}

// The states it asks for, and minimized when its WM_HINTS say it starts
// iconic, as the ICCCM has it. An adopted window started long ago: whether
// it is minimized now is what adoption reads from what the manager before
// left on it. `made` is the size its client made it at.
Result<void> apply_initial_state(Wm& wm, Window w, bool restored, bool adopted, Size made) {
    if (auto r = apply_net_wm_state(wm, w, restored, made); !r) return r;
    if (!adopted && icccm::starts_iconic(*wm.conn, w)) return wm.iconify_group(w);
    return {};
}
}  // namespace

void Wm::send_manage_reads(Window w) {
    // The arguments are those of the readers manage_window calls (icccm,
    // clients.cpp, struts.cpp): a reader asking otherwise goes to the server.
    x::Conn& c = *conn;
    c.read_ahead_geometry(w);
    c.read_ahead_attributes(w);
    icccm::read_ahead_hints(c, w);
    // A dock application's slit request, so swallowing one waits on nothing
    // but an icon window's geometry.
    c.read_ahead_property(w, atoms.HALVANE_SLIT, x::atom::ANY, 0, 1);
    icccm::read_ahead_protocols(c, atoms, w);
    icccm::read_ahead_normal_hints(c, w);
    c.read_ahead_property(w, x::atom::WM_TRANSIENT_FOR, x::atom::WINDOW, 0, 1);
    if (log::enabled(log::Level::Debug, TARGET)) c.read_ahead_property(w, atoms.GTK_FRAME_EXTENTS, x::atom::ANY, 0, 4);
    c.read_ahead_property(w, atoms.MOTIF_WM_HINTS, x::atom::ANY, 0, 5);
    c.read_ahead_property(w, atoms.NET_WM_WINDOW_TYPE, x::atom::ANY, 0, 8);
    send_title_reads(w);
    c.read_ahead_property(w, x::atom::WM_CLASS, x::atom::STRING, 0, 2048);
    send_icon_reads(w);
    c.read_ahead_property(w, atoms.NET_WM_STATE, x::atom::ANY, 0, 16);
    send_strut_reads(w);
}

namespace {
// Its property changes, and a focus its program moves itself.
constexpr uint32_t CLIENT_EVENT_MASK = x::mask::PROPERTY_CHANGE | x::mask::FOCUS_CHANGE;
}  // namespace

Result<void> Wm::select_client_events(Window w) {
    x::WindowAttributes attrs;
    attrs.event_mask = CLIENT_EVENT_MASK;
    if (auto r = conn->change_window_attributes(w, attrs); !r) return r;
    events_selected.insert(w);
    return {};
}

Result<void> Wm::deselect_client_events(Window w) {
    if (!events_selected.erase(w)) return {};
    x::WindowAttributes attrs;
    attrs.event_mask = x::mask::NO_EVENT;
    return conn->change_window_attributes(w, attrs);
}

Result<void> Wm::manage_window(Window w, bool restored, bool found_mapped, bool adopted) {
    if (clients.contains(w)) return {};
    // One its program maps again as the screen changes hands is as adopted,
    // and keeps its place where a manager gave it one.
    restored = restored || taken_over.placed.contains(w);
    adopted = adopted || restored || taken_over.adopted.contains(w);
    // Before the first read: what its program writes after a read comes as
    // a change (Xlib programs often list WM_DELETE_WINDOW just after their
    // map).
    if (!events_selected.contains(w)) {
        if (auto r = select_client_events(w); !r) return r;
        // Answers read before this select (the batch's, for a window it
        // took back meanwhile) would miss what was written since.
        conn->forget_reads_of(w);
    }
    auto geom = conn->get_geometry(w);
    if (!geom) {
        if (geom.error().is_x_error()) {
            log::debug(TARGET, "window 0x{:x} vanished before it could be managed; skipping", w);
            return {};
        }
        return fail(Error(geom.error()));
    }
    // Override-redirect may have been set after the map request was sent:
    // such a window is not the manager's to frame (adoption skips it too),
    // but the map its client asked for still goes through.
    auto kind = conn->get_window_attributes(w);
    if (!kind) {
        if (kind.error().is_x_error()) {
            log::debug(TARGET, "window 0x{:x} vanished before it could be managed; skipping", w);
            return {};
        }
        return fail(Error(kind.error()));
    }
    if (kind->override_redirect) {
        log::debug(TARGET, "window 0x{:x} is override-redirect; mapped unframed", w);
        if (auto r = deselect_client_events(w); !r) return r;
        return conn->map_window(w);
    }
    icccm::Protocols protocols = icccm::protocols(*conn, atoms, w);
    bool accepts_input = icccm::accepts_input(*conn, w);
    std::optional<icccm::SizeHints> hints = icccm::normal_hints(*conn, w);
    std::optional<Window> transient_for = icccm::transient_for(*conn, w);
    // Read only for the debug line: nothing else looks at it.
    if (!log::enabled(log::Level::Debug, TARGET)) {
    } else if (auto gtk = get_property_u32_list(w, atoms.GTK_FRAME_EXTENTS, 4))
        log::debug(TARGET, "client 0x{:x} is GTK CSD (_GTK_FRAME_EXTENTS=[{}])", w, fmt::join(*gtk, ", "));

    config::Decor decor = new_window_decor(*this, w);
    Insets in = frame_insets(config, decor);

    // A withdrawal queued behind the map request: the client unmapped the
    // window before it was ever mapped, and wants it left alone.
    if (withdrawal_queued(w)) {
        log::debug(TARGET, "window 0x{:x} was withdrawn before it could be managed; skipping", w);
        return deselect_client_events(w);
    }

    // Panels and desktop windows place and size themselves: a strut, theirs
    // or another panel's, neither shrinks nor moves them.
    const TypeRoles roles = type_roles(*this, w);
    const bool places_itself = roles.dock || roles.desktop;
    // The work area of the monitor the window mostly covers: a window its
    // program put across a border stays on the side most of it is on.
    const Rect wa = fitting_rect(Rect{geom->x, geom->y, Rect::clamp_size(int32_t(geom->width) + 2 * geom->border_width),
                                      Rect::clamp_size(int32_t(geom->height) + 2 * geom->border_width)});
    Size client = places_itself ? Size{std::max<uint16_t>(geom->width, 1), std::max<uint16_t>(geom->height, 1)}
                                : fit_new_client(geom->width, geom->height, wa, in);
    if (hints) {
        auto [cw, ch] = icccm::constrain_size(*hints, client.w, client.h);
        client = {cw, ch};
    }
    // The frame is held within X's coordinate range; the client fills it.
    const Size fs = frame_for_client(client.w, client.h, in);
    client = client_area(fs.w, fs.h, in);
    // A border of the client's own would spill out of the frame's client
    // area while the synthetic ConfigureNotify says 0: none while framed.
    if (client.w != geom->width || client.h != geom->height || geom->border_width != 0) {
        x::WindowChanges ch;
        ch.width = client.w;
        ch.height = client.h;
        if (geom->border_width != 0) ch.border_width = 0;
        if (auto r = conn->configure_window(w, ch); !r) return r;
    }

    std::pair<int16_t, int16_t> pos{0, 0};
    if (restored || places_itself || keeps_own_position(geom->x, geom->y, hints && hints->position)) {
        pos = frame_position(win_gravity(hints), {geom->x, geom->y, geom->width, geom->height, geom->border_width},
                             fs, in);
        // A place the user gave is kept where the window can be reached;
        // one its program chose keeps the title bar on the work area.
        // Panels and desktop windows place themselves.
        const bool by_user = hints && hints->position && hints->position->origin == icccm::SizeHints::Origin::User;
        if (!restored && !places_itself && by_user) {
            const auto areas = monitor_areas(*this);
            pos = within_reach(Rect{pos.first, pos.second, fs.w, fs.h}, in.top, areas, work_areas(*this, areas));
        } else if (!restored && !places_itself) {
            pos = onto_work_area(pos, fs, wa);
        }
    } else {
        pos = place_new_window(fs.w, fs.h);
    }
    // A client with an alpha channel gets a frame with one.
    std::optional<x::Visual> argb;
    if (geom->depth == 32 && depth != 32) argb = kind->visual;
    auto frame = create_frame_window(*this, pos.first, pos.second, fs.w, fs.h, false, argb);
    if (!frame) return fail(frame.error());
    // Shaped before it is first mapped: the server clips the windows below
    // once, not again when the shape follows the map.
    auto shape = shape_frame(*this, *frame, fs.w, fs.h, false, std::nullopt);
    if (!shape) return fail(shape.error());
    if (auto r = conn->reparent_window(w, *frame, int16_t(in.left), int16_t(in.top)); !r) return r;
    if (auto r = grab_click_to_focus(w); !r) return r;
    if (auto r = conn->change_save_set(x::SaveSetMode::Insert, w); !r) return r;
    // The client first, inside a frame not yet shown: the server then works
    // out what the new frame covers once, not again for the client. The
    // frame is shown once it has its place in the stack. A window found
    // mapped may have been unmapped by its client since it was looked at (Tk
    // takes a dialog down as its main window changes frames, and maps it
    // again): mapped here, its client's next map would change nothing, and
    // the withdrawal that follows would leave it unmapped for good.
    if (!found_mapped)
        if (auto r = map_member(w); !r) return r;
    if (auto r = icccm::set_wm_state(*conn, atoms, w, icccm::NORMAL_STATE); !r) return r;
    log::debug(TARGET, "framed client 0x{:x} in frame 0x{:x} (delete={} take_focus={} transient_for={})", w, *frame,
               protocols.delete_window, protocols.take_focus, debug::opt(transient_for));

    Client c;
    c.title = window_title(w);
    c.class_ = get_wm_class(*conn, w);
    c.icon = read_net_wm_icon(w);
    c.hints_icon = icccm::hints_icon_fields(*conn, w);
    c.size_hints = hints;
    c.border_width = geom->border_width;
    c.argb_visual = argb;
    c.supports_delete = protocols.delete_window;
    c.supports_take_focus = protocols.take_focus;
    c.supports_ping = protocols.ping;
    c.accepts_input = accepts_input;
    c.grouping_type = grouping_type(*this, w);
    c.notification_type = roles.notification;
    c.desktop_type = roles.desktop;
    c.dock_type = roles.dock;
    auto own_states = get_property_u32_list(w, atoms.NET_WM_STATE, 16);
    c.modal = lists(own_states, {atoms.NET_WM_STATE_MODAL});
    clients[w] = std::move(c);
    events_selected.erase(w);  // the client's now, for as long as it is managed
    client_order.push_back(w);
    set_transient_for(w, transient_for);

    const Rect placed{pos.first, pos.second, fs.w, fs.h};
    const size_t set_here = set_frame_lies_on(placed, STICKY);
    std::optional<uint32_t> owner;
    if (transient_for)
        if (const Group* g = group_of_window(*transient_for)) owner = g->desktop;
    const uint32_t desktop = new_window_desktop(roles.desktop, owner, set_here, set_desktops);
    GroupId id = new_group(*this, w, *frame, desktop, decor, pos.first, pos.second, fs.w, fs.h);
    groups[id].shape_size = *shape;
    groups[id].argb = argb.has_value();
    // A dialog of a window on another monitor's desktop goes to that monitor.
    if (const size_t home = desktop == STICKY ? set_here : set_of_desktop(desktop); home != set_here)
        if (auto r = move_group_to_monitor(id, monitor_rect_of(placed), monitor_of_set(home)); !r)
            return r;
    if (auto r = stack_new_frame(*frame); !r) return r;
    // Hidden with the window it belongs to, it waits there for its desktop.
    const bool shown = desktop_is_shown(desktop);
    if (shown)
        if (auto r = conn->map_window(*frame); !r) return r;

    if (auto r = ewmh::set_wm_desktop(*conn, atoms, w, desktop); !r) return r;
    // With more new windows queued its title bar is painted now, before they
    // cover it (see fresh_paints); alone, at the end of the batch, once.
    if (queued_map_requests > 0) {
        if (auto r = paint_group_frame(id); !r) return r;
        fresh_paints[id] = title_paint_key(id);
    } else if (auto r = redraw_group_frame(w); !r) {
        return r;
    }

    if (!shown) {
        log::debug(TARGET, "window 0x{:x} opens on hidden desktop {} with the window it belongs to", w, desktop);
    } else if (lock_permits_client(w)) {
        // Mapped again as the screen changed hands, it takes the keys only
        // if it had them.
        const bool again = taken_over.adopted.erase(w) > 0;
        if (!again || std::ranges::find(taken_over.had_keys, w) != taken_over.had_keys.end())
            if (auto r = focus_window(w, again ? FocusCause::InPlace : FocusCause::Map); !r) return r;
        // A desktop window takes no keys by showing up, but where nothing has
        // them it is the fallback's last resort.
        if (roles.desktop)
            if (auto r = focus_fallback_from_park(); !r) return r;
    } else {
        log::debug(TARGET, "window lock: holding new window 0x{:x} hidden", w);
        if (auto r = conn->unmap_window(*frame); !r) return r;
    }

    if (auto r = write_client_list(); !r) return r;
    if (auto r = publish_desktop_count(); !r) return r;
    if (auto r = publish_group_properties(id); !r) return r;
    // A panel sets its strut before it maps; nothing else would read it,
    // since a managed window's MapNotify is not looked at.
    if (auto r = update_struts(w); !r) return r;

    std::string title, window_class;
    if (auto it = clients.find(w); it != clients.end()) {
        title = it->second.title;
        window_class = it->second.class_;
    }
    auto skip_grouping = apply_window_rules(w, window_class, get_wm_instance(*conn, w), title, restored);
    if (!skip_grouping) return fail(skip_grouping.error());
    // A restored window's group is rebuilt from what it saved.
    if (!*skip_grouping && !restored)
        if (auto target = auto_group_target(*this, w, window_class))
            if (auto r = merge_window_into(w, *target); !r) return r;

    if (auto r = apply_initial_state(*this, w, restored, adopted, Size{geom->width, geom->height}); !r) return r;

    if (auto gid = group_id_of(w); gid && groups.contains(*gid)) {
        if (auto r = update_urgency(*gid); !r) return r;
        // The states held replace those the window came with: one not
        // applied (hidden, attention, one left from an earlier management)
        // would stay published for good. A desktop window is sticky from
        // its map on, and pagers read that there too.
        if (own_states || groups.at(*gid).desktop == STICKY)
            if (auto r = write_net_wm_state(*gid); !r) return r;
        if (auto r = send_synthetic_configure(*gid); !r) return r;
        if (auto r = end_show_desktop_by(*gid); !r) return r;
    }
    return {};
}

Result<void> Wm::handle_map_request(const x::MapRequestEvent& ev) {
    log::debug(TARGET, "map request for window 0x{:x}", ev.window);
    // A minimized client maps its window to come back, as the ICCCM has it
    // for leaving the Iconic state (a tray icon's "show" does it).
    if (clients.contains(ev.window)) {
        const Group* g = group_of_window(ev.window);
        return g && g->iconified ? activate_window(ev.window) : Result<void>{};
    }
    destroyed.forget(ev.window);  // the id names a live window again
    icccm::DockHints hints = icccm::dock_app_hints(*conn, ev.window);
    if (hints.starts_withdrawn) return swallow_dockapp(ev.window, hints.has_icon_window, hints.icon_window);
    return manage_window(ev.window);
}

// The pure clamp reads the request's mask with the protocol's bits.
static_assert(ConfigureRequest::X == x::config_window::X && ConfigureRequest::Y == x::config_window::Y &&
              ConfigureRequest::WIDTH == x::config_window::WIDTH && ConfigureRequest::HEIGHT == x::config_window::HEIGHT);

Result<void> Wm::configure_as_asked(Window w, ConfigureRequest req) {
    auto id = group_id_of(w);
    auto git = id ? groups.find(*id) : groups.end();
    if (git == groups.end()) return {};
    const Group& g = git->second;
    // A maximized axis stays filled; an axis it is not maximized on is the
    // client's to size and place.
    using R = ConfigureRequest;
    if (g.maximized && g.maximized_axes.horz) req.mask &= uint16_t(~(R::X | R::WIDTH));
    if (g.maximized && g.maximized_axes.vert) req.mask &= uint16_t(~(R::Y | R::HEIGHT));
    if (g.fullscreen) {
        // It stays at the fullscreen size; the size it asks for is the one
        // it leaves fullscreen at.
        FullscreenState& fs = *git->second.fullscreen;
        const Size had = client_area(fs.saved.w, fs.saved.h, frame_insets(config, fs.saved_decor));
        const Size shown = client_area(g.width, g.height, frame_insets(config, g.decor));
        fs.asked = fullscreen_asked_size(fs.asked, had, shown, req);
        return send_synthetic_configure(*id);
    }
    if (g.maximized && !(req.mask & (R::X | R::Y | R::WIDTH | R::HEIGHT))) return send_synthetic_configure(*id);
    FrameGeometry before{g.x, g.y, g.width, g.height, g.unshaded_height, g.shaded};
    const auto areas = monitor_areas(*this);
    ConfigureOutcome out = hold_configure_request(req, before, frame_insets(config, g.decor), size_constraint(w), areas,
                                                  work_areas(*this, areas));
    if (auto r = configure_group(*this, *id, out); !r) return r;
    if (auto r = send_synthetic_configure(*id); !r) return r;
    return adopt_set_desktop(*id);
}

Result<void> Wm::handle_configure_request(const x::ConfigureRequestEvent& ev) {
    namespace bit = x::config_window;
    auto cit = clients.find(ev.window);
    if (auto f = frames.find(ev.window); cit == clients.end() && f != frames.end()) {
        // Another client (an old pager, xdotool) asking for a frame is heard
        // as the shown window's own request: the group moves and sizes as the
        // manager would let that window, and its place in the stack stays the
        // manager's, as for any managed window.
        auto g = groups.find(f->second);
        std::optional<Window> shown = g == groups.end() ? std::nullopt : g->second.active_window();
        if (!shown) return {};
        using R = ConfigureRequest;
        const uint16_t mask = ev.value_mask & (R::X | R::Y | R::WIDTH | R::HEIGHT);
        if (mask == 0) return {};
        const Size client = client_area(ev.width, ev.height, frame_insets(config, g->second.decor));
        return configure_as_asked(*shown, ConfigureRequest{mask, ev.x, ev.y, client.w, client.h, gravity::NORTH_WEST, 0});
    }
    if (cit == clients.end()) {
        // A window nobody manages gets exactly what it asked for.
        x::WindowChanges ch;
        if (ev.value_mask & bit::X) ch.x = ev.x;
        if (ev.value_mask & bit::Y) ch.y = ev.y;
        if (ev.value_mask & bit::WIDTH) ch.width = ev.width;
        if (ev.value_mask & bit::HEIGHT) ch.height = ev.height;
        if (ev.value_mask & bit::BORDER_WIDTH) ch.border_width = ev.border_width;
        if (ev.value_mask & bit::STACK_MODE) {
            ch.stack_mode = ev.stack_mode;
            if (ev.value_mask & bit::SIBLING) ch.sibling = ev.sibling;
        }
        return conn->configure_window(ev.window, ch);
    }
    const Client& c = cit->second;
    return configure_as_asked(ev.window, ConfigureRequest{ev.value_mask, ev.x, ev.y, ev.width, ev.height,
                                                          win_gravity(c.size_hints), c.border_width});
}

Result<void> Wm::update_size_hints(Window w) {
    auto cit = clients.find(w);
    if (cit == clients.end()) return {};
    auto hints = icccm::normal_hints(*conn, w);
    if (hints == cit->second.size_hints) return {};
    const bool was_fixed = fixed_size(cit->second.size_hints);
    cit->second.size_hints = std::move(hints);
    const bool fixed = fixed_size(cit->second.size_hints);
    if (fixed != was_fixed) {
        if (auto r = publish_allowed_actions(w); !r) return r;
        // Its maximize button comes or goes.
        if (auto r = redraw_group_frame(w); !r) return r;
    }
    // The frame is sized by the window it shows.
    const GroupId id = cit->second.group;
    auto git = groups.find(id);
    if (git == groups.end() || git->second.active_window() != w) return {};
    // Maximized before its size was fixed (by a rule, or by the state it
    // mapped in, before a toolkit set its hints), it goes back to where it
    // was: maximized it would only move.
    if (fixed && !was_fixed && git->second.maximized) {
        if (auto r = set_maximized(w, false); !r) return r;
        git = groups.find(id);
        if (git == groups.end()) return {};
    }
    const Group& g = git->second;
    if (g.maximized || g.fullscreen) return refit_group(id);
    const Size now = client_area(g.width, g.shaded ? g.unshaded_height : g.height, frame_insets(config, g.decor));
    const SizeConstraint hold = size_constraint(w);
    if (!hold || hold(now, SizeLead::Width) == now) return {};
    // As if the client asked for the size it has, in place.
    using R = ConfigureRequest;
    return configure_as_asked(w, ConfigureRequest{uint16_t(R::WIDTH | R::HEIGHT), 0, 0, now.w, now.h,
                                                  win_gravity(cit->second.size_hints), cit->second.border_width});
}

}  // namespace halvane::wm
