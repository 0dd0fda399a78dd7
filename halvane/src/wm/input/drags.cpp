// Pointer drags: starting them (from a press or _NET_WM_MOVERESIZE), each
// motion step (move with snapping, resize with the size readout, tab drags,
// a held title-bar button) and the release that ends them. The geometry is
// model/drags.h.
//
// Motion must stay cheap: every step is computed from the drag's start, so a
// motion with a newer one queued behind it is skipped, and a step sends no
// request that waits for a reply.
#include <algorithm>
#include <variant>

#include "log.h"
#include "wm/model/drags.h"
#include "wm/model/monitors.h"
#include "wm/model/tabs.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::input";
constexpr uint16_t DRAG_EVENT_MASK = x::mask::BUTTON_RELEASE | x::mask::POINTER_MOTION | x::mask::BUTTON_MOTION;

x::Cursor drag_cursor(const Cursors& c, const Drag& d) {
    if (d.kind != Drag::Kind::Resize) return c.fleur;
    const ResizeEdges& e = d.edges;
    if (e.top && e.left) return c.top_left_corner;
    if (e.top && e.right) return c.top_right_corner;
    if (e.top) return c.top_side;
    if (e.left && e.bottom) return c.bottom_left_corner;
    if (e.left) return c.left_side;
    if (e.bottom && e.right) return c.bottom_right_corner;
    if (e.bottom) return c.bottom_side;
    if (e.right) return c.right_side;
    return c.bottom_right_corner;
}

// Whether a newer motion waits behind this one, with no press, release, key
// or client message between them. What the server has sent so far is taken
// in first, without waiting.
bool newer_motion_queued(Wm& wm) {
    auto scan = [&]() -> std::optional<bool> {
        for (const x::Event& e : wm.read_ahead) {
            if (std::holds_alternative<x::ClientMessageEvent>(e)) return false;
            if (auto* in = std::get_if<x::InputEvent>(&e)) return in->kind == x::InputEvent::Kind::Motion;
        }
        return std::nullopt;
    };
    if (auto found = scan()) return *found;
    for (;;) {
        auto ev = wm.conn->poll_for_event();
        if (!ev || !*ev) break;
        wm.queue_event(std::move(**ev));
    }
    return scan().value_or(false);
}

// While a resize drag runs its frame keeps what it shows as it changes size,
// so each width sends only the title bar's columns that changed; otherwise
// a size change exposes the frame whole, as every other road expects.
Result<void> keep_frame_contents(Wm& wm, const Drag& d, bool keep) {
    if (d.kind != Drag::Kind::Resize) return {};
    const Group* g = wm.group_of_window(d.window);
    if (!g) return {};
    x::WindowAttributes a;
    a.bit_gravity = keep ? x::gravity::NORTH_WEST : x::gravity::FORGET;
    return wm.conn->change_window_attributes(g->frame, a);
}

// The group's frame moved to (x, y), its members told.
Result<void> place_frame(Wm& wm, GroupId id, int16_t x, int16_t y) {
    Group& g = wm.groups.at(id);
    g.x = x;
    g.y = y;
    x::WindowChanges ch;
    ch.x = x;
    ch.y = y;
    if (auto r = wm.conn->configure_window(g.frame, ch); !r) return r;
    return wm.send_synthetic_configure(id);
}

// A maximized frame taken by a move comes off maximized at its own size,
// under the pointer: the size it had is not lost, and one that filled a
// larger monitor fits the one it is taken to. The drag goes on from there.
Result<void> take_off_maximized(Wm& wm, GroupId id, Drag& d) {
    Group& g = wm.groups.at(id);
    const Rect own = g.unmaximized_geometry();
    const Rect at = input::off_maximized_under_pointer(d.start_rect, Size{own.w, own.h}, d.start_x, d.start_y);
    g.maximized.reset();
    d.start_rect = at;
    d.off_maximized = true;
    if (wm.drag) wm.drag = d;
    if (auto r = wm.move_resize_group(id, at); !r) return r;
    return wm.shape_frame_corners(id);
}

// A frame that came off maximized lies, once dropped, wholly on the work
// area of the monitor under the pointer (`at`; where the drag ended
// otherwise, the frame's centre): its title bar and edges in reach. Where
// its own size does not fit (a monitor smaller than the one it came off),
// it is maximized there, that size kept to restore.
Result<void> hold_in_reach(Wm& wm, const Drag& d, std::optional<std::pair<int16_t, int16_t>> at) {
    auto id = wm.group_id_of(d.window);
    if (!d.off_maximized || !id || !wm.groups.contains(*id)) return {};
    Group& g = wm.groups.at(*id);
    if (g.maximized || g.fullscreen) return {};
    const Rect whole = g.restorable_geometry();
    auto [px, py] = at.value_or(rect_centre(whole));
    const Rect wa = wm.work_area_at(px, py);
    if (auto pos = onto_work_area({g.x, g.y}, Size{whole.w, whole.h}, wa); pos != std::pair{g.x, g.y}) {
        std::tie(g.x, g.y) = pos;
        if (auto r = wm.place_frame(*id); !r) return r;
    }
    if (whole.w <= wa.w && whole.h <= wa.h) return {};
    return wm.set_maximized(d.window, true);
}

Result<void> move_step(Wm& wm, Drag d, const x::InputEvent& ev) {
    auto id = wm.group_id_of(d.window);
    if (!id || !wm.groups.contains(*id)) return {};
    if (const Group& g = wm.groups.at(*id); g.maximized && !g.fullscreen) {
        // A click on the title bar that trembles leaves it as it is.
        if (!input::leaves_maximized(int32_t(ev.root_x) - d.start_x, int32_t(ev.root_y) - d.start_y)) return {};
        if (auto r = take_off_maximized(wm, *id, d); !r) return r;
    } else if (auto r = wm.clear_maximized_on_drag(*id); !r) {
        return r;
    }
    const Group& g = wm.groups.at(*id);
    Rect proposed{Rect::clamp_coord(int32_t(d.start_rect.x) + ev.root_x - d.start_x),
                  Rect::clamp_coord(int32_t(d.start_rect.y) + ev.root_y - d.start_y), g.width, g.height};
    std::vector<Rect> monitors, others;
    if (wm.config.snap.edges)
        for (const auto& m : wm.monitors) monitors.push_back(Rect{m.x, m.y, m.width, m.height});
    if (wm.config.snap.windows) {
        others.reserve(wm.groups.size());
        for (const auto& [oid, o] : wm.groups)
            if (oid != *id) others.push_back(o.frame_rect());
    }
    auto [x, y] = input::snap_position(proposed, monitors, others, wm.config.snap, screen_gap(wm.config),
                                       input::window_gap(wm.config));
    if (g.x == x && g.y == y) return {};
    return place_frame(wm, *id, x, y);
}

Result<void> resize_step(Wm& wm, const Drag& d, const x::InputEvent& ev) {
    auto id = wm.group_id_of(d.window);
    if (!id || !wm.groups.contains(*id)) return {};
    if (auto r = wm.clear_maximized_on_drag(*id); !r) return r;
    const Group& g = wm.groups.at(*id);
    input::ResizeStep step = input::resize_step(d.start_rect, d.edges, int32_t(ev.root_x) - d.start_x,
                                                int32_t(ev.root_y) - d.start_y, frame_insets(wm.config, g.decor),
                                                wm.size_constraint(d.window));
    if (g.frame_rect() != step.frame || g.unshaded_height != step.frame.h) {
        // The frame keeps its picture as it changes size: a new width moves
        // the buttons on the right.
        const bool narrower = step.frame.w < g.width;
        if (g.width != step.frame.w)
            if (auto r = wm.redraw_group_frame(d.window); !r) return r;
        ConfigureOutcome out;
        out.frame = {step.frame.x, step.frame.y, step.frame.w, step.frame.h, step.frame.h, g.shaded};
        out.client = step.client;
        if (auto r = configure_group(wm, *id, out); !r) return r;
        if (auto r = wm.send_synthetic_configure(*id); !r) return r;
        // Narrowed, it kept bar pixels where its right border now is, which
        // no paint of the bar reaches: that strip takes the border again.
        const FrameStyle style = frame_style(wm.config);
        const Group& now = wm.groups.at(*id);
        if (auto bar = titlebar_placement(now.width, style, now.decor); narrower && bar) {
            const int32_t end = int32_t(bar->x) + bar->width;
            if (end < now.width)
                if (auto r = wm.conn->clear_area(false, now.frame, int16_t(end), int16_t(bar->y),
                                                 uint16_t(now.width - end), style.titlebar_height);
                    !r)
                    return r;
        }
    }
    return wm.show_size_readout(d.window, step.frame);
}

Result<void> tab_step(Wm& wm, const Drag& d, const x::InputEvent& ev) {
    auto c = wm.clients.find(d.window);
    const GroupId gid = c == wm.clients.end() ? 0 : c->second.group;
    auto git = wm.groups.find(gid);
    if (git == wm.groups.end()) {
        wm.drag.reset();
        return {};
    }
    const uint16_t T = wm.config.titlebar.height;
    auto bar_of = [&](const Group& g) {
        uint16_t inset = g.decor.border ? wm.config.border_width : 0;
        uint16_t bar = uint16_t(std::max<int32_t>(int32_t(g.width) - 2 * inset, 1));
        return std::pair{inset, bar};
    };
    const Group& g = git->second;
    const int32_t rx = int32_t(ev.root_x) - g.x, ry = int32_t(ev.root_y) - g.y;
    auto [inset, bar] = bar_of(g);
    if (auto p = input::tab_band_point(rx, ry, inset, bar, T)) {
        auto over = wm.tab_at(d.window, p->first, p->second);
        if (!over) return {};
        auto pos = std::find(g.windows.begin(), g.windows.end(), *over);
        if (pos == g.windows.end()) return {};
        return wm.move_tab_to(gid, d.window, size_t(pos - g.windows.begin()));
    }
    // Torn off: the tab gets a frame of its own under the pointer, which
    // then follows it as a move.
    if (auto r = wm.detach_window(d.window); !r) return r;
    c = wm.clients.find(d.window);
    if (c == wm.clients.end() || c->second.group == gid || !wm.groups.contains(c->second.group)) {
        wm.drag.reset();
        return {};
    }
    const GroupId nid = c->second.group;
    auto [ninset, nbar] = bar_of(wm.groups.at(nid));
    auto [x, y] = input::torn_tab_position(ev.root_x, ev.root_y, rx, ninset, nbar, T);
    if (auto r = place_frame(wm, nid, x, y); !r) return r;
    if (auto r = wm.raise_group(d.window); !r) return r;
    Drag move;
    move.kind = Drag::Kind::Move;
    move.window = d.window;
    move.start_x = ev.root_x;
    move.start_y = ev.root_y;
    move.start_rect = wm.groups.at(nid).frame_rect();
    return wm.change_active_pointer_grab(move);
}

Result<void> held_button_step(Wm& wm, const Drag& d, const x::InputEvent& ev) {
    Group* g = wm.group_of_window(d.window);
    if (!g) return {};
    std::optional<config::ButtonKind> pressed;
    if (d.button_rect.contains(ev.event_x, ev.event_y)) pressed = d.button;
    if (g->pressed == pressed) return {};
    g->pressed = pressed;
    return wm.redraw_group_frame(d.window);
}

// What a drag leaves behind however it ends, short of what its release point
// adds: the frame repainted (a held button no longer pressed), a moved or
// resized group in reach (`at`: the release point, where there is one) and
// on the desktop of the monitor set it now lies on.
Result<void> settle(Wm& wm, const Drag& d, std::optional<std::pair<int16_t, int16_t>> at = std::nullopt) {
    switch (d.kind) {
    case Drag::Kind::Move:
    case Drag::Kind::Resize: {
        if (auto r = hold_in_reach(wm, d, at); !r) return r;
        auto gid = wm.group_id_of(d.window);
        if (!gid) return {};
        if (auto r = wm.redraw_group_frame(d.window); !r) return r;
        return wm.adopt_set_desktop(*gid);
    }
    case Drag::Kind::TitlebarButton:
        if (Group* g = wm.group_of_window(d.window)) g->pressed.reset();
        return wm.redraw_group_frame(d.window);
    case Drag::Kind::Tab: return wm.redraw_group_frame(d.window);
    case Drag::Kind::Group: return {};
    }
    return {};
}

Result<void> end_move(Wm& wm, const Drag& d, const x::InputEvent& ev) {
    auto areas = monitor_areas(wm);
    Rect m = monitor_at(areas, ev.root_x, ev.root_y);
    if (auto forward = edge_carry_direction(areas, m, ev.root_x, ev.root_y)) {
        auto moved = wm.drag_to_adjacent_desktop(d.window, ev.root_x, ev.root_y, *forward);
        if (!moved) return fail(moved.error());
        if (*moved) return hold_in_reach(wm, d, std::pair{ev.root_x, ev.root_y});
    }
    auto gid = wm.group_id_of(d.window);
    if (!gid) return {};
    if (ev.state & wm.config.mod_mask)
        if (auto target = wm.titlebar_group_at(ev.root_x, ev.root_y, *gid))
            if (auto into = wm.active_window_of_group(*target)) return wm.merge_window_into(d.window, *into);
    return settle(wm, d, std::pair{ev.root_x, ev.root_y});
}

}  // namespace

input::FrameFacts frame_facts(const Group& g) { return {g.width, g.height, g.decor, g.shaded}; }

Result<void> Wm::change_active_pointer_grab(const Drag& started) {
    Drag d = started;
    // A shaded window is unshaded as its resize starts, which then sizes the
    // window as it shows: a rolled-up frame never grows past its title bar,
    // and the height it unshades to is never lost.
    if (const Group* g = group_of_window(d.window); d.kind == Drag::Kind::Resize && g && g->shaded) {
        if (auto r = toggle_shade(d.window); !r) return r;
        if (const Group* now = group_of_window(d.window)) d.start_rect = now->frame_rect();
    }
    drag = d;
    if (auto r = keep_frame_contents(*this, d, true); !r) return r;
    if (d.kind == Drag::Kind::TitlebarButton) return {};
    x::Cursor cursor = drag_cursor(cursors, d);
    if (cursor == 0) return {};
    if (auto r = conn->change_active_pointer_grab(cursor, x::CURRENT_TIME, DRAG_EVENT_MASK); !r)
        log::trace(TARGET, "change_active_pointer_grab: {}", r.error().message);
    return {};
}

Result<void> Wm::begin_drag(Window w, int16_t x, int16_t y, ResizeEdges edges) {
    const Group* g = group_of_window(w);
    if (!edges.any() || !g) return {};
    Drag d;
    d.kind = Drag::Kind::Resize;
    d.edges = edges;
    d.window = w;
    d.start_x = x;
    d.start_y = y;
    d.start_rect = g->frame_rect();
    return change_active_pointer_grab(d);
}

std::optional<ResizeEdges> Wm::grip_edges_at(Window w, int16_t x, int16_t y) const {
    auto gid = group_id_of(w);
    auto it = gid ? groups.find(*gid) : groups.end();
    if (it == groups.end()) return std::nullopt;
    return input::grip_edges_at(frame_facts(it->second), frame_style(config), config.grips.corner, x, y);
}

std::optional<ResizeEdges> Wm::border_edges_at(Window w, int16_t x, int16_t y) const {
    auto gid = group_id_of(w);
    auto it = gid ? groups.find(*gid) : groups.end();
    if (it == groups.end()) return std::nullopt;
    return input::border_edges_at(frame_facts(it->second), frame_style(config), config.grips.corner, x, y);
}

Result<bool> Wm::tab_drag_snapshot(Window w, int16_t x, int16_t y, const TabRects& rects) {
    auto gid = group_id_of(w);
    if (!gid || !groups.contains(*gid)) return false;
    const Group& g = groups.at(*gid);
    if (g.windows.size() < 2 || !g.decor.titlebar) return false;
    const int32_t px = int32_t(x) - g.x, py = int32_t(y) - g.y;
    if (!input::in_titlebar(frame_facts(g), frame_style(config), px, py)) return false;
    auto i = group::hit_index(rects.tabs, px, py);
    if (!i || *i >= g.windows.size()) return true;
    Drag d;
    d.kind = Drag::Kind::Tab;
    d.window = g.windows[*i];
    d.start_x = x;
    d.start_y = y;
    d.start_rect = g.frame_rect();
    if (auto r = select_tab(*gid, *i); !r) return fail(r.error());
    if (auto r = change_active_pointer_grab(d); !r) return fail(r.error());
    return true;
}

Result<void> Wm::start_moveresize(Window w, int16_t x, int16_t y, uint32_t direction) {
    using K = input::MoveResizeStart::Kind;
    const input::MoveResizeStart start = input::moveresize_start(direction);
    if (start.kind == K::Cancel) {
        if (drag) return end_drag();
        return menu ? Result<void>{} : conn->ungrab_pointer(x::CURRENT_TIME);
    }
    // No drag for a direction that names none, a window that is going, or
    // while a menu holds the pointer: nothing would end it.
    const Group* g = group_of_window(w);
    if (start.kind == K::None || !g || menu || destroy_known(w)) return {};
    const Rect start_rect = g->frame_rect();
    auto grabbed = conn->grab_pointer(false, root, DRAG_EVENT_MASK, x::GrabMode::Async, x::GrabMode::Async, x::NONE,
                                      x::NONE, x::CURRENT_TIME);
    if (!grabbed && !grabbed.error().is_x_error()) return fail(Error(grabbed.error()));
    if (!grabbed || *grabbed != x::grab_status::SUCCESS) {
        log::debug(TARGET, "_NET_WM_MOVERESIZE of 0x{:x}: the pointer is held elsewhere; no drag", w);
        return {};
    }
    // Asked once the grab holds, so a release after the answer comes to us:
    // the client may have seen its button go up already (a quick click), and
    // its window may be gone.
    auto pointer = conn->query_pointer(w);
    if (!pointer && !pointer.error().is_x_error()) return fail(Error(pointer.error()));
    if (!pointer || (pointer->mask & x::modmask::BUTTONS) == 0) {
        log::debug(TARGET, "_NET_WM_MOVERESIZE of 0x{:x}: no button held or the window is gone; no drag", w);
        return conn->ungrab_pointer(x::CURRENT_TIME);
    }
    Drag d;
    d.kind = start.kind == K::Move ? Drag::Kind::Move : Drag::Kind::Resize;
    d.edges = start.edges;
    d.window = w;
    d.start_x = x;
    d.start_y = y;
    d.start_rect = start_rect;
    if (auto r = raise_group(w); !r) return r;
    return change_active_pointer_grab(d);
}

Result<void> Wm::handle_motion(const x::InputEvent& ev) {
    if (!drag || newer_motion_queued(*this)) return {};
    log::trace(TARGET, "dragging at ({},{})", ev.root_x, ev.root_y);
    const Drag d = *drag;
    switch (d.kind) {
    case Drag::Kind::Move: return move_step(*this, d, ev);
    case Drag::Kind::Resize: return resize_step(*this, d, ev);
    case Drag::Kind::Tab: return tab_step(*this, d, ev);
    case Drag::Kind::TitlebarButton: return held_button_step(*this, d, ev);
    case Drag::Kind::Group: return {};
    }
    return {};
}

Result<void> Wm::handle_button_release(const x::InputEvent& ev) {
    Result<void> out = conn->ungrab_pointer(x::CURRENT_TIME);
    auto keep = [&](Result<void> r) {
        if (!r && out) out = std::move(r);
    };
    keep(hide_size_readout());
    std::optional<Drag> ended = std::exchange(drag, std::nullopt);
    if (!ended) return out;
    const Drag& d = *ended;
    keep(keep_frame_contents(*this, d, false));
    switch (d.kind) {
    case Drag::Kind::Move: keep(end_move(*this, d, ev)); break;
    case Drag::Kind::Group: {
        auto own = group_id_of(d.window);
        auto target = group_at(ev.root_x, ev.root_y);
        if (own && target && *target != *own)
            if (auto into = active_window_of_group(*target)) keep(merge_window_into(d.window, *into));
        break;
    }
    case Drag::Kind::TitlebarButton:
        if (Group* g = group_of_window(d.window)) g->pressed.reset();
        if (d.button_rect.contains(ev.event_x, ev.event_y))
            keep(titlebar_button_action(d.window, d.button, ev.root_x, ev.root_y));
        keep(settle(*this, d));
        break;
    case Drag::Kind::Resize:
    case Drag::Kind::Tab: keep(settle(*this, d)); break;
    }
    return out;
}

Result<void> Wm::end_drag() {
    std::optional<Drag> ended = std::exchange(drag, std::nullopt);
    if (!ended) return {};
    log::debug(TARGET, "drag of 0x{:x} ended before its release", ended->window);
    // The pointer goes back, unless an open menu holds it now.
    Result<void> out = menu ? Result<void>{} : conn->ungrab_pointer(x::CURRENT_TIME);
    for (Result<void> r : {hide_size_readout(), keep_frame_contents(*this, *ended, false), settle(*this, *ended)})
        if (!r && out) out = std::move(r);
    return out;
}

Result<void> Wm::end_drag_of(GroupId id) {
    if (drag && group_id_of(drag->window) == id) return end_drag();
    return {};
}

Result<void> Wm::hide_frame(Window frame) {
    if (auto f = frames.find(frame); f != frames.end())
        if (auto r = end_drag_of(f->second); !r) return r;
    return conn->unmap_window(frame);
}

std::optional<GroupId> Wm::titlebar_group_at(int16_t x, int16_t y, GroupId skip) {
    const FrameStyle style = frame_style(config);
    for (GroupId id : groups_in_stacking_order(false)) {
        const Group& g = groups.at(id);
        // Nothing merges with the desktop's own group, were it given a title bar.
        if (id == skip || holds_desktop_window(*this, g)) continue;
        if (input::in_titlebar(frame_facts(g), style, int32_t(x) - g.x, int32_t(y) - g.y)) return id;
    }
    return std::nullopt;
}

}  // namespace halvane::wm
