// Groups and their frames: creating and recording them, the per-member
// properties a group publishes, and the synthetic ConfigureNotify.
#include <algorithm>

#include "common/numeric.h"
#include "ewmh.h"
#include "icccm.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
// FocusChange: a focus another client moves onto the frame itself goes back.
constexpr uint32_t FRAME_EVENT_MASK = x::mask::BUTTON_PRESS | x::mask::BUTTON_RELEASE | x::mask::ENTER_WINDOW |
                                       x::mask::BUTTON_MOTION | x::mask::EXPOSURE | x::mask::SUBSTRUCTURE_NOTIFY |
                                       x::mask::SUBSTRUCTURE_REDIRECT | x::mask::FOCUS_CHANGE;
}  // namespace

std::optional<Window> Wm::active_window_of_group(GroupId id) const {
    auto it = groups.find(id);
    if (it == groups.end()) return std::nullopt;
    return it->second.active_window();
}

uint32_t frame_pixel(const Group& g, uint32_t colour) { return g.argb ? 0xFF000000u | colour : colour; }

namespace {
// The colormap a frame of this visual needs, made once.
Result<x::Colormap> argb_colormap(Wm& wm, x::Visual visual) {
    if (auto it = wm.argb_colormaps.find(visual); it != wm.argb_colormaps.end()) return it->second;
    auto id = wm.conn->generate_id();
    if (!id) return fail(id.error());
    if (auto r = wm.conn->create_colormap(*id, wm.root, visual); !r) return fail(r.error());
    wm.argb_colormaps[visual] = *id;
    return *id;
}
}  // namespace

Result<Window> create_frame_window(Wm& wm, int16_t x, int16_t y, uint16_t w, uint16_t h, bool with_cursor,
                                  std::optional<x::Visual> argb_visual) {
    std::optional<x::Colormap> colormap;
    if (argb_visual) {
        auto c = argb_colormap(wm, *argb_visual);
        if (!c) return fail(c.error());
        colormap = *c;
    }
    auto id = wm.conn->generate_id();
    if (!id) return fail(id.error());
    x::CreateWindowArgs a;
    a.id = *id;
    a.parent = wm.root;
    a.x = x;
    a.y = y;
    a.width = w;
    a.height = h;
    a.border_width = 0;
    a.window_class = x::WindowClass::InputOutput;
    a.visual = wm.root_visual;
    a.attributes.background_pixel = wm.config.border_color;
    a.attributes.border_pixel = wm.config.border_color;
    a.attributes.event_mask = FRAME_EVENT_MASK;
    if (with_cursor) a.attributes.cursor = wm.cursors.left_ptr;
    if (argb_visual) {
        // Opaque border colours in the client's visual, with its colormap.
        a.depth = 32;
        a.visual = *argb_visual;
        a.attributes.colormap = colormap;
        a.attributes.background_pixel = a.attributes.border_pixel = 0xFF000000u | wm.config.border_color;
    }
    if (auto r = wm.conn->create_window(a); !r) return fail(r.error());
    if (argb_visual && wm.argb_gc == 0) {
        auto gc = wm.conn->generate_id();
        if (!gc) return fail(gc.error());
        if (auto r = wm.conn->create_gc(*gc, *id, {}); !r) return fail(r.error());
        wm.argb_gc = *gc;
    }
    return *id;
}

Result<GroupId> Wm::create_group_frame(Window w, int16_t x, int16_t y, uint16_t cw, uint16_t ch, uint32_t desktop) {
    config::Decor decor{true, true};
    Insets in = frame_insets(config, decor);
    Size fs = frame_for_client(cw, ch, in);
    std::optional<x::Visual> argb;
    if (auto c = clients.find(w); c != clients.end()) argb = c->second.argb_visual;
    auto frame = create_frame_window(*this, x, y, fs.w, fs.h, true, argb);
    if (!frame) return fail(frame.error());
    if (auto r = conn->reparent_window(w, *frame, int16_t(in.left), int16_t(in.top)); !r) return fail(r.error());
    GroupId id = new_group(*this, w, *frame, desktop, decor, x, y, fs.w, fs.h);
    groups[id].argb = argb.has_value();
    // Shaped before it is mapped, as a new window's frame is.
    if (auto r = shape_frame_corners(id); !r) return fail(r.error());
    // Under the windows kept above, as a new window's frame, before it shows.
    if (auto r = stack_new_frame(*frame); !r) return fail(r.error());
    if (auto r = conn->map_window(*frame); !r) return fail(r.error());
    if (auto r = map_member(w); !r) return fail(r.error());
    return id;
}

GroupId new_group(Wm& wm, Window w, Window frame, uint32_t desktop, config::Decor decor, int16_t x, int16_t y,
                  uint16_t width, uint16_t height) {
    GroupId id = wm.next_group_id++;
    if (auto it = wm.clients.find(w); it != wm.clients.end()) it->second.group = id;
    Group g;
    g.windows = {w};
    g.frame = frame;
    g.desktop = desktop;
    g.decor = decor;
    g.x = x;
    g.y = y;
    g.width = width;
    g.height = g.unshaded_height = height;
    wm.frames[frame] = id;
    wm.groups[id] = std::move(g);
    // Created last, the frame is on top of every other.
    wm.stacking.add(frame);
    wm.client_list_stale = true;
    return id;
}

void erase_group(Wm& wm, GroupId id) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end()) return;
    wm.frames.erase(it->second.frame);
    wm.stacking.remove(it->second.frame);
    wm.client_list_stale = true;
    wm.groups.erase(it);
}

Result<void> Wm::publish_frame_extents(GroupId id) const {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    Insets in = frame_insets(config, it->second.decor);
    const uint32_t v[4] = {in.left, in.right, in.top, in.bottom};
    for (Window m : std::vector<Window>(it->second.windows))
        if (auto r = conn->change_property32(x::PropMode::Replace, m, atoms.NET_FRAME_EXTENTS, x::atom::CARDINAL, v);
            !r)
            return r;
    return {};
}

namespace {
// _NET_WM_ALLOWED_ACTIONS of a member: what is done when asked. A fixed-size
// window is neither resized nor maximized, but it is made fullscreen (a game
// of a fixed size asks for that).
std::vector<x::Atom> allowed_actions(const x::Atoms& atoms, const std::optional<icccm::SizeHints>& hints) {
    std::vector<x::Atom> v{atoms.NET_WM_ACTION_MOVE,  atoms.NET_WM_ACTION_MINIMIZE,       atoms.NET_WM_ACTION_SHADE,
                           atoms.NET_WM_ACTION_STICK, atoms.NET_WM_ACTION_CHANGE_DESKTOP, atoms.NET_WM_ACTION_CLOSE,
                           atoms.NET_WM_ACTION_ABOVE};
    if (!fixed_size(hints))
        v.insert(v.end(),
                 {atoms.NET_WM_ACTION_RESIZE, atoms.NET_WM_ACTION_MAXIMIZE_HORZ, atoms.NET_WM_ACTION_MAXIMIZE_VERT});
    v.push_back(atoms.NET_WM_ACTION_FULLSCREEN);
    return v;
}
}  // namespace

Result<void> Wm::publish_allowed_actions(Window w) const {
    auto it = clients.find(w);
    std::vector<x::Atom> actions = allowed_actions(atoms, it == clients.end() ? std::nullopt : it->second.size_hints);
    return conn->change_property32(x::PropMode::Replace, w, atoms.NET_WM_ALLOWED_ACTIONS, x::atom::ATOM, actions);
}

Result<void> publish_tab_indexes(const Wm& wm, GroupId id) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end()) return {};
    const std::vector<Window> members = it->second.windows;
    for (size_t i = 0; i < members.size(); ++i) {
        const uint32_t v[2] = {id, uint32_t(i)};
        if (auto r = wm.conn->change_property32(x::PropMode::Replace, members[i], wm.atoms.HALVANE_GROUP,
                                                x::atom::CARDINAL, v);
            !r)
            return r;
    }
    return {};
}

Result<void> Wm::publish_group_properties(GroupId id) const {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    const std::vector<Window> members = it->second.windows;
    if (auto r = publish_tab_indexes(*this, id); !r) return r;
    if (auto r = publish_frame_extents(id); !r) return r;
    for (Window m : members)
        if (auto r = publish_allowed_actions(m); !r) return r;
    return {};
}

// The members at the frame's insets with the client size: a frame that moves
// and resizes at once lets the server move its children by their own window
// gravity (a Static one keeps its place on the root), so the place is given
// each time, not only the size.
Result<void> place_members(Wm& wm, const Group& g, Size client) {
    const Insets in = frame_insets(wm.config, g.decor);
    x::WindowChanges ch;
    ch.x = int16_t(in.left);
    ch.y = int16_t(in.top);
    ch.width = client.w;
    ch.height = client.h;
    for (Window m : std::vector<Window>(g.windows))
        if (auto r = wm.conn->configure_window(m, ch); !r) return r;
    return {};
}

Result<void> configure_group(Wm& wm, GroupId id, const ConfigureOutcome& out) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end()) return {};
    Group& g = it->second;
    g.x = out.frame.x;
    g.y = out.frame.y;
    g.width = out.frame.width;
    g.height = out.frame.height;
    g.unshaded_height = out.frame.unshaded_height;
    x::WindowChanges fch;
    fch.x = g.x;
    fch.y = g.y;
    fch.width = g.width;
    fch.height = g.height;
    if (auto r = wm.conn->configure_window(g.frame, fch); !r) return r;
    if (auto r = place_members(wm, g, out.client); !r) return r;
    // Shaped with the size, not when the server confirms it: what the new
    // shape uncovers is then exposed before the frame's next paint, which
    // shows it, rather than after it, which would paint the bar again.
    return wm.shape_frame_corners(id);
}

Result<void> Wm::send_synthetic_configure(GroupId id) const {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    const Group& g = it->second;
    Insets in = frame_insets(config, g.decor);
    Size c = client_area(g.width, g.shaded ? g.unshaded_height : g.height, in);
    auto [cx, cy] = client_origin(g.x, g.y, in);
    for (Window m : std::vector<Window>(g.windows)) {
        x::ConfigureNotifyEvent ev;
        ev.event = ev.window = m;
        ev.above_sibling = 0;
        ev.x = cx;
        ev.y = cy;
        ev.width = c.w;
        ev.height = c.h;
        ev.border_width = 0;
        ev.override_redirect = false;
        if (auto r = conn->send_configure_notify(m, ev); !r) return r;
    }
    return {};
}

Result<void> Wm::handle_configure_notify(const x::ConfigureNotifyEvent& ev) {
    if (auto id = group_of_frame(*this, ev.window)) return shape_frame_corners(*id);
    return {};
}

}  // namespace halvane::wm
