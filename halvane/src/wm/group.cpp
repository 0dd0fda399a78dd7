// Groups and their frames: the per-member properties a group publishes, the
// synthetic ConfigureNotify, the title-bar paint and the rounded corners.
#include <algorithm>

#include "common/numeric.h"
#include "ewmh.h"
#include "icccm.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
// This is the log target for the debug line that merge_window_into writes.
constexpr std::string_view TARGET = "halvane::wm::group";
// ButtonPress, ButtonRelease, EnterWindow, ButtonMotion, Exposure,
// SubstructureNotify, SubstructureRedirect.
constexpr uint32_t FRAME_EVENT_MASK = 0x18A01C;
}  // namespace

// Insets and the title-bar placement are derived from these five configured values, so changing
// one of them moves every frame's client offset.
FrameStyle Wm::frame_style() const {
    return {config.border_width, config.titlebar.height, config.grips.width, config.grips.top, config.grips.bottom};
}

Insets Wm::insets_of(config::Decor decor) const { return frame_insets(frame_style(), decor); }

// The result is nullopt both for an unknown id and for a group that has no active window.
std::optional<Window> Wm::active_window_of_group(GroupId id) const {
    auto it = groups.find(id);
    if (it == groups.end()) return std::nullopt;
    return it->second.active_window();
}

// The frame is a top-level window with no X border. Its background is the border colour, so any
// part a client does not cover shows that colour. The cursor is set only when with_cursor asks for
// it.
Result<Window> Wm::create_frame_window(int16_t x, int16_t y, uint16_t w, uint16_t h, bool with_cursor) {
    auto id = conn->generate_id();
    if (!id) return fail(id.error());
    x::CreateWindowArgs a;
    a.id = *id;
    a.parent = root;
    a.x = x;
    a.y = y;
    a.width = w;
    a.height = h;
    a.border_width = 0;
    a.window_class = 1;  // InputOutput
    a.visual = root_visual;
    a.attributes.background_pixel = config.border_color;
    a.attributes.border_pixel = config.border_color;
    a.attributes.event_mask = FRAME_EVENT_MASK;
    if (with_cursor) a.attributes.cursor = cursors.left_ptr;
    if (auto r = conn->create_window(a); !r) return fail(r.error());
    return *id;
}

// Every new group starts with both decoration flags on. The frame is the client size grown by the
// insets, and the client is reparented at the inset offset. Buttons are grabbed before anything is
// mapped, and the frame is mapped before the client. The group is recorded only after all of these
// requests succeed.
Result<GroupId> Wm::create_group_frame(Window w, int16_t x, int16_t y, uint16_t cw, uint16_t ch, uint32_t desktop) {
    config::Decor decor{true, true};
    Insets in = insets_of(decor);
    Size fs = frame_for_client(cw, ch, in);
    auto frame = create_frame_window(x, y, fs.w, fs.h, true);
    if (!frame) return fail(frame.error());
    if (auto r = grab_window_buttons(*frame); !r) return fail(r.error());
    if (auto r = conn->reparent_window(w, *frame, int16_t(in.left), int16_t(in.top)); !r) return fail(r.error());
    if (auto r = conn->map_window(*frame); !r) return fail(r.error());
    if (auto r = conn->map_window(w); !r) return fail(r.error());
    GroupId id = next_group_id++;
    // The client is linked to its group only if it is already known as a client.
    if (auto it = clients.find(w); it != clients.end()) it->second.group = id;
    Group g;
    g.windows = {w};
    g.frame = *frame;
    g.desktop = desktop;
    g.decor = decor;
    g.x = x;
    g.y = y;
    g.width = fs.w;
    // A new group is not shaded, so the height it unshades to is its current height.
    g.height = g.unshaded_height = fs.h;
    insert_group(id, std::move(g));
    // Shaping runs after insert_group because shape_frame_corners finds the group by its id.
    if (auto r = shape_frame_corners(id); !r) return fail(r.error());
    return id;
}

// The frames map from frame to id and the groups map must stay in step; erase_group removes the
// entry from both.
void Wm::insert_group(GroupId id, Group g) {
    frames[g.frame] = id;
    groups[id] = std::move(g);
}

void Wm::erase_group(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return;
    frames.erase(it->second.frame);
    groups.erase(it);
}

Result<void> Wm::publish_frame_extents(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    Insets in = insets_of(it->second.decor);
    // _NET_FRAME_EXTENTS is ordered left, right, top, bottom, which is not the order Insets fields
    // are usually read in.
    const uint32_t v[4] = {in.left, in.right, in.top, in.bottom};
    for (Window m : std::vector<Window>(it->second.windows))
        if (auto r = conn->change_property32(x::PropMode::Replace, m, atoms.NET_FRAME_EXTENTS, x::atom::CARDINAL, v);
            !r)
            return r;
    return {};
}

// WM_NORMAL_HINTS are read from the server on each call, not from the cached client hints. A
// window whose min and max make it fixed size is offered no resize, maximize or fullscreen.
std::vector<x::Atom> Wm::allowed_actions(Window w) {
    std::vector<x::Atom> v{atoms.NET_WM_ACTION_MOVE,  atoms.NET_WM_ACTION_MINIMIZE,       atoms.NET_WM_ACTION_SHADE,
                           atoms.NET_WM_ACTION_STICK, atoms.NET_WM_ACTION_CHANGE_DESKTOP, atoms.NET_WM_ACTION_CLOSE,
                           atoms.NET_WM_ACTION_ABOVE};
    auto hints = icccm::normal_hints(*conn, w);
    std::optional<SizePair> mn, mx;
    if (hints && hints->min) mn = SizePair{hints->min->width, hints->min->height};
    if (hints && hints->max) mx = SizePair{hints->max->width, hints->max->height};
    if (!has_fixed_size(mn, mx)) {
        v.insert(v.end(), {atoms.NET_WM_ACTION_RESIZE, atoms.NET_WM_ACTION_MAXIMIZE_HORZ,
                           atoms.NET_WM_ACTION_MAXIMIZE_VERT, atoms.NET_WM_ACTION_FULLSCREEN});
    }
    return v;
}

// Each member gets HALVANE_GROUP, then frame extents, then its allowed actions. The first failing
// request stops the rest, which can leave some members with new values and others with old ones.
Result<void> Wm::publish_group_properties(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    const std::vector<Window> members = it->second.windows;
    for (size_t i = 0; i < members.size(); ++i) {
        // The value pairs the group id with the member's tab index; for example, the third tab of
        // group 7 gets {7, 2}.
        const uint32_t v[2] = {id, uint32_t(i)};
        if (auto r = conn->change_property32(x::PropMode::Replace, members[i], atoms.HALVANE_GROUP, x::atom::CARDINAL, v);
            !r)
            return r;
    }
    if (auto r = publish_frame_extents(id); !r) return r;
    for (Window m : members) {
        std::vector<x::Atom> actions = allowed_actions(m);
        if (auto r = conn->change_property32(x::PropMode::Replace, m, atoms.NET_WM_ALLOWED_ACTIONS, x::atom::ATOM,
                                             actions);
            !r)
            return r;
    }
    return {};
}

// Every member, hidden tabs included, is told the same geometry: the frame origin plus the insets
// in root coordinates, with the unshaded height so that a shaded member learns the size it will
// have.
Result<void> Wm::send_synthetic_configure(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    const Group& g = it->second;
    Insets in = insets_of(g.decor);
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

// Nothing is drawn when the member is unknown, its group is gone, or titlebar_placement yields no
// bar. Unknown members appear as an empty title with no icon, which keeps titles and icons aligned
// with tab indexes.
Result<void> Wm::redraw_group_frame(Window member) {
    auto cit = clients.find(member);
    if (cit == clients.end()) return {};
    GroupId id = cit->second.group;
    auto git = groups.find(id);
    if (git == groups.end()) return {};
    Group& g = git->second;
    FrameStyle style = frame_style();
    auto place = titlebar_placement(g.width, style, g.decor);
    if (!place) return {};
    std::vector<std::string> titles;
    std::vector<const Icon*> icons;
    titles.reserve(g.windows.size());
    icons.reserve(g.windows.size());
    for (Window m : g.windows) {
        auto c = clients.find(m);
        titles.push_back(c == clients.end() ? std::string() : c->second.title);
        icons.push_back(c == clients.end() || !c->second.icon ? nullptr : &*c->second.icon);
    }
    // The bar is drawn as focused only when the active index is in range and that tab is the
    // focused window.
    bool focus = g.active < g.windows.size() && focused && *focused == g.windows[g.active];
    render::TitlebarImage img = renderer.paint_titlebar(place->width, style.titlebar_height, titles, icons, g.active,
                                                        focus, g.demands_attention, g.pressed, config.titlebar);
    // An empty image leaves the frame unpainted and keeps the hit rectangles of the last paint.
    if (img.pixels.empty()) return {};
    if (auto r = conn->put_image(g.frame, gc, place->width, style.titlebar_height, int16_t(place->x),
                                 int16_t(place->y), depth, img.pixels);
        !r)
        return r;
    // The paint may have run long; look the group up again before storing.
    git = groups.find(id);
    if (git == groups.end()) return {};
    Group& gg = git->second;
    gg.buttons.clear();
    // The renderer gives the rectangles in image coordinates. Shifting them by the bar's place
    // puts them in frame coordinates for later pointer hit tests.
    for (const auto& b : img.buttons) gg.buttons.push_back({b.kind, b.rect.offset(place->x, place->y)});
    gg.tabs.clear();
    for (const auto& t : img.tabs) gg.tabs.push_back(t.offset(place->x, place->y));
    gg.icons.clear();
    for (const auto& t : img.icons) gg.icons.push_back(t.offset(place->x, place->y));
    return {};
}

// Frames are rounded only when corners are configured, the radius is non-zero, the shape extension
// is present and the frame is neither maximized nor fullscreen. shape_size records the size of the
// mask last applied, so a frame that has not changed size is not reshaped.
Result<void> Wm::shape_frame_corners(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    Group& g = it->second;
    uint16_t w = g.width, h = g.height;
    bool square = g.maximized || g.fullscreen;
    const auto& corners = config.corners;
    // The configured radius is adjusted to the frame size, and a result of zero turns rounding
    // off.
    uint16_t r = corner_radius(corners.radius, w, h);
    bool rounding = (corners.top || corners.bottom) && corners.radius != 0 && extensions.shape && r != 0 && !square;
    if (!rounding) {
        if (g.shape_size) {
            // A zero pixmap clears the frame's shape, so it shows as a plain rectangle again.
            if (auto s = conn->shape_mask(0, 0, g.frame, 0, 0, 0); !s) return s;
            g.shape_size.reset();
        }
        return {};
    }
    if (g.shape_size == std::pair(w, h)) return {};
    Window frame = g.frame;
    auto pix = conn->generate_id();
    if (!pix) return fail(pix.error());
    // A depth-1 pixmap serves as the mask: bits set to 1 are shown and bits set to 0 are cut away.
    if (auto s = conn->create_pixmap(1, *pix, frame, w, h); !s) return s;
    auto mask_gc = conn->generate_id();
    if (!mask_gc) return fail(mask_gc.error());
    if (auto s = conn->create_gc(*mask_gc, *pix, {}); !s) return s;
    x::GcValues v;
    v.foreground = 0;
    if (auto s = conn->change_gc(*mask_gc, v); !s) return s;
    // A new pixmap's contents are undefined, so the whole mask is cleared to 0 before the kept
    // parts are filled in with 1.
    const x::Rectangle outside{0, 0, w, h};
    if (auto s = conn->poly_fill_rectangle(*pix, *mask_gc, std::span(&outside, 1)); !s) return s;
    v.foreground = 1;
    if (auto s = conn->change_gc(*mask_gc, v); !s) return s;
    CornerMask m = corner_mask(w, h, r, corners.top, corners.bottom);
    auto to_rects = [](const std::vector<MaskRect>& in) {
        std::vector<x::Rectangle> out;
        for (const auto& q : in) out.push_back({q.x, q.y, q.w, q.h});
        return out;
    };
    // The inside rectangles, the corner arcs and any square corners are all filled with 1, so
    // their union is the visible frame.
    if (auto s = conn->poly_fill_rectangle(*pix, *mask_gc, to_rects(m.inside)); !s) return s;
    if (!m.arcs.empty()) {
        std::vector<x::Arc> arcs;
        for (const auto& a : m.arcs) arcs.push_back({a.x, a.y, a.w, a.h, a.angle1, a.angle2});
        if (auto s = conn->poly_fill_arc(*pix, *mask_gc, arcs); !s) return s;
    }
    if (!m.squares.empty())
        if (auto s = conn->poly_fill_rectangle(*pix, *mask_gc, to_rects(m.squares)); !s) return s;
    // The server takes the mask's contents when the request is made, so the GC and the pixmap can
    // be freed right after.
    if (auto s = conn->shape_mask(0, 0, frame, 0, 0, *pix); !s) return s;
    if (auto s = conn->free_gc(*mask_gc); !s) return s;
    if (auto s = conn->free_pixmap(*pix); !s) return s;
    // The size is stored only after every request has succeeded, so a failed attempt is retried on
    // the next call.
    if (auto again = groups.find(id); again != groups.end()) again->second.shape_size = std::pair(w, h);
    return {};
}

// Without the shape extension this does nothing. Clearing shape_size makes the next
// shape_frame_corners build a new mask.
Result<void> Wm::clear_frame_shape(GroupId id) {
    auto it = groups.find(id);
    if (!extensions.shape || it == groups.end()) return {};
    it->second.shape_size.reset();
    return conn->shape_mask(0, 0, it->second.frame, 0, 0, 0);
}

// An out-of-range index, the current tab or an unknown group leaves everything as it is. The old
// tab is unmapped, and the new one is sized to the current client area before it is mapped and
// focused.
Result<void> Wm::select_tab(GroupId id, size_t index) {
    auto it = groups.find(id);
    if (it == groups.end() || index >= it->second.windows.size() || index == it->second.active) return {};
    Group& g = it->second;
    std::optional<Window> old = g.active_window();
    g.active = index;
    Window shown = g.windows[index];
    Size c = client_area(g.width, g.shaded ? g.unshaded_height : g.height, insets_of(g.decor));
    // While the group is shaded, the old tab counts as unmapped.
    bool was_mapped = !g.shaded;
    if (old) {
        // Only an unmap that really happens produces an UnmapNotify to swallow.
        if (auto oc = clients.find(*old); oc != clients.end() && was_mapped) ++oc->second.ignore_unmaps;
        if (auto r = conn->unmap_window(*old); !r) return r;
    }
    x::WindowChanges ch;
    ch.width = c.w;
    ch.height = c.h;
    if (auto r = conn->configure_window(shown, ch); !r) return r;
    if (auto r = conn->map_window(shown); !r) return r;
    return focus_window(shown);
}

// Window a leaves its group and becomes the last tab of b's group, which is then selected. Both
// windows being in one group, or an unknown target group, makes this a no-op. The client size
// comes from the target's current height.
Result<void> Wm::merge_window_into(Window a, Window b) {
    auto ac = clients.find(a);
    auto bc = clients.find(b);
    if (ac == clients.end() || bc == clients.end()) return {};
    GroupId s = ac->second.group, t = bc->second.group;
    if (s == t) return {};
    auto tit = groups.find(t);
    if (tit == groups.end()) return {};
    Insets in = insets_of(tit->second.decor);
    Size c = client_area(tit->second.width, tit->second.height, in);
    Window t_frame = tit->second.frame;

    auto sit = groups.find(s);
    std::optional<Window> s_frame;
    bool a_mapped = false;
    if (sit != groups.end()) {
        Group& sg = sit->second;
        s_frame = sg.frame;
        a_mapped = sg.active_window() == a && !sg.shaded;
        remove_member(sg.windows, sg.active, a);
    }
    // Reparenting a mapped window unmaps it; an unmapped tab produces no
    // UnmapNotify, and counting one would swallow its later withdrawal.
    if (a_mapped) ++ac->second.ignore_unmaps;
    ac->second.group = t;

    if (auto r = conn->reparent_window(a, t_frame, int16_t(in.left), int16_t(in.top)); !r) return r;
    x::WindowChanges ch;
    ch.width = c.w;
    ch.height = c.h;
    if (auto r = conn->configure_window(a, ch); !r) return r;

    // A source group left with members maps its new active tab and repaints it. An emptied source
    // group is erased and its frame destroyed.
    bool s_remains = false;
    if (sit != groups.end()) {
        if (!sit->second.windows.empty()) {
            s_remains = true;
            if (auto w = sit->second.active_window()) {
                if (auto r = conn->map_window(*w); !r) return r;
                if (auto r = redraw_group_frame(*w); !r) return r;
            }
        } else {
            erase_group(s);
            if (auto r = conn->destroy_window(*s_frame); !r) return r;
        }
    }
    // The target is looked up again because the source group's removal and the repaint happen
    // between the two lookups.
    tit = groups.find(t);
    if (tit == groups.end()) return {};
    // The tab index is the member count before the push; for example, a target with two tabs makes
    // a tab 2.
    size_t tab = tit->second.windows.size();
    tit->second.windows.push_back(a);
    if (auto r = select_tab(t, tab); !r) return r;
    if (auto r = publish_group_properties(t); !r) return r;
    // The source group is republished only if it still exists after the steps above.
    if (s_remains && groups.contains(s))
        if (auto r = publish_group_properties(s); !r) return r;
    if (auto r = send_synthetic_configure(t); !r) return r;
    log::debug(TARGET, "merged 0x{:x} into group {} (tab {})", a, t, tab);
    return {};
}

}  // namespace halvane::wm
