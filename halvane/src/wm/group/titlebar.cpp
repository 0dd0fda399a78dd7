// Title bars and frame corners: painting the title bar of a group's frame,
// the rounded-corner shape, and the Expose routing to every window the
// manager paints.
#include <algorithm>

#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::redraw_group_frame(Window member) {
    if (auto cit = clients.find(member); cit != clients.end()) frames_to_paint.insert(cit->second.group);
    return {};
}

Result<void> Wm::paint_marked_frames() {
    std::set<GroupId> marked;
    marked.swap(frames_to_paint);
    std::map<GroupId, uint64_t> fresh;
    fresh.swap(fresh_paints);
    for (GroupId id : marked) {
        if (auto f = fresh.find(id); f != fresh.end() && f->second == title_paint_key(id)) continue;
        if (auto r = paint_group_frame(id); !r) return r;
    }
    return {};
}

uint64_t Wm::title_paint_key(GroupId id) const {
    auto git = groups.find(id);
    if (git == groups.end()) return 0;
    const Group& g = git->second;
    // FNV-1a over everything the painter is given, and the frame's size.
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 0x100000001b3ull;
    };
    auto value = [&](auto v) { mix(&v, sizeof v); };
    value(g.width);
    value(g.height);
    value(g.shaded);
    value(g.decor.titlebar);
    value(g.decor.border);
    value(g.argb);
    value(g.active);
    value(g.demands_attention);
    value(g.pressed ? int(*g.pressed) : -1);
    value(g.active < g.windows.size() && focused && *focused == g.windows[g.active]);
    value(shows_fixed_size(g));
    for (Window m : g.windows) {
        auto c = clients.find(m);
        if (c == clients.end()) continue;
        value(c->second.title.size());
        mix(c->second.title.data(), c->second.title.size());
        if (const auto& icon = c->second.icon) {
            value(icon->width);
            value(icon->height);
            mix(icon->rgba.data(), icon->rgba.size());
        }
    }
    return h;
}

Result<void> Wm::paint_group_frame(GroupId id) {
    auto git = groups.find(id);
    if (git == groups.end()) return {};
    Group& g = git->second;
    FrameStyle style = frame_style(config);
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
    bool focus = g.active < g.windows.size() && focused && *focused == g.windows[g.active];
    // A window that cannot be maximized shows no button for it.
    using config::ButtonKind;
    auto is_maximize = [](ButtonKind k) { return k == ButtonKind::Maximize; };
    std::optional<config::Titlebar> fixed_style;
    const config::Titlebar& bar = config.titlebar;
    if (shows_fixed_size(g) && (std::ranges::any_of(bar.left, is_maximize) || std::ranges::any_of(bar.right, is_maximize))) {
        fixed_style = bar;
        std::erase_if(fixed_style->left, is_maximize);
        std::erase_if(fixed_style->right, is_maximize);
    }
    // As painted (RGBA): under a resize only the columns sent are converted.
    render::TitlebarImage img = renderer.paint_titlebar_rgba(place->width, style.titlebar_height, titles, icons,
                                                             g.active, focus, g.demands_attention, g.pressed,
                                                             fixed_style ? *fixed_style : bar);
    if (img.pixels.empty()) return {};
    ++batch_paints;
    const uint16_t w = place->width, h = style.titlebar_height;
    // Under a resize the frame keeps what it showed (it grows and shrinks
    // from its top left): only the columns from the first that changed go.
    const bool resizing = drag && drag->kind == Drag::Kind::Resize && group_id_of(drag->window) == id;
    uint16_t from = 0;
    if (resizing && sent_title && sent_title->group == id)
        from = render::first_changed_column(sent_title->pixels, sent_title->width, img.pixels, w, h);
    if (from < w) {
        // What is kept to compare with stays as painted; the rest is
        // converted where it lies.
        std::vector<uint8_t> sent;
        if (resizing) {
            sent.reserve(size_t(w - from) * h * 4);
            for (size_t y = 0; y < h; ++y) {
                auto row = img.pixels.begin() + ptrdiff_t((y * w + from) * 4);
                sent.insert(sent.end(), row, row + ptrdiff_t(size_t(w - from) * 4));
            }
        } else {
            sent = std::move(img.pixels);
        }
        sent = render::to_bgrx(std::move(sent));
        // In a frame with alpha the fourth byte of each pixel is its alpha.
        if (g.argb)
            for (size_t i = 3; i < sent.size(); i += 4) sent[i] = 0xFF;
        if (auto r = conn->put_image(g.frame, g.argb ? argb_gc : gc, uint16_t(w - from), h,
                                     int16_t(place->x + from), int16_t(place->y), g.argb ? 32 : depth, sent);
            !r)
            return r;
        if (!resizing) renderer.recycle(std::move(sent));
    }
    if (resizing) {
        if (sent_title) renderer.recycle(std::move(sent_title->pixels));
        sent_title = SentTitle{id, w, std::min(from, w), std::move(img.pixels)};
    } else if (sent_title && sent_title->group == id) {
        sent_title.reset();
    }
    // The paint may have run long; look the group up again before storing.
    git = groups.find(id);
    if (git == groups.end()) return {};
    Group& gg = git->second;
    gg.painted_at = conn->last_image_sequence();
    gg.buttons.clear();
    for (const auto& b : img.buttons) gg.buttons.push_back({b.kind, b.rect.offset(place->x, place->y)});
    gg.tabs.clear();
    for (const auto& t : img.tabs) gg.tabs.push_back(t.offset(place->x, place->y));
    gg.icons.clear();
    for (const auto& t : img.icons) gg.icons.push_back(t.offset(place->x, place->y));
    return {};
}

Result<std::optional<std::pair<uint16_t, uint16_t>>> shape_frame(Wm& wm, Window frame, uint16_t w, uint16_t h,
                                                                  bool square,
                                                                  std::optional<std::pair<uint16_t, uint16_t>> current) {
    using Shape = std::optional<std::pair<uint16_t, uint16_t>>;
    x::Conn& conn = *wm.conn;
    const auto& corners = wm.config.corners;
    uint16_t r = corner_radius(corners.radius, w, h);
    bool rounding = (corners.top || corners.bottom) && corners.radius != 0 && wm.extensions.shape && r != 0 && !square;
    if (!rounding) {
        if (current)
            if (auto s = conn.shape_mask(x::ShapeOp::Set, x::ShapeKind::Bounding, frame, 0, 0, x::NONE); !s)
                return fail(s.error());
        return Shape{};
    }
    if (current == std::pair(w, h)) return current;
    std::vector<x::Rectangle> rects;
    for (const MaskRect& q : corner_rows(w, h, r, corners.top, corners.bottom)) rects.push_back({q.x, q.y, q.w, q.h});
    if (auto s = conn.shape_rectangles(x::ShapeOp::Set, x::ShapeKind::Bounding, frame, 0, 0, rects); !s)
        return fail(s.error());
    return Shape{std::pair(w, h)};
}

Result<void> Wm::shape_frame_corners(GroupId id) {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    Group& g = it->second;
    auto shape = shape_frame(*this, g.frame, g.width, g.height, g.maximized || g.fullscreen, g.shape_size);
    if (!shape) return fail(shape.error());
    if (auto again = groups.find(id); again != groups.end()) again->second.shape_size = *shape;
    return {};
}

Result<void> Wm::clear_frame_shape(GroupId id) {
    auto it = groups.find(id);
    if (!extensions.shape || it == groups.end()) return {};
    it->second.shape_size.reset();
    return conn->shape_mask(x::ShapeOp::Set, x::ShapeKind::Bounding, it->second.frame, 0, 0, x::NONE);
}

Result<void> Wm::handle_expose(const x::ExposeEvent& ev) {
    seen_sequence(ev.sequence);
    // Every rectangle of a frame counts: after a send of part of its title
    // bar only that part is known to be fresh. Other windows paint once, at
    // the last rectangle.
    if (ev.count != 0 && !group_of_frame(*this, ev.window)) return {};
    for (const auto& p : pager_windows)
        if (p.window == ev.window) return ev.count == 0 ? redraw_pager() : Result<void>{};
    if (ev.window == menu_window && menu_window != 0) return redraw_menu();
    if (ev.window == banner_window && banner_window != 0) return draw_banner();
    if (ev.window == readout_window && readout_window != 0) return draw_size_readout();
    if (auto c = managed_client_of(ev.window)) {
        const Group* g = group_of_window(*c);
        auto id = group_id_of(*c);
        const bool frame = g && ev.window == g->frame;
        std::optional<TitlebarPlacement> bar;
        if (frame) {
            // The server fills what lies outside the title bar with the
            // frame's background: only the bar is the manager's to paint.
            const FrameStyle style = frame_style(config);
            bar = titlebar_placement(g->width, style, g->decor);
            const int32_t bar_h = style.titlebar_height;
            if (!bar || ev.x >= bar->x + bar->width || ev.x + ev.width <= bar->x || ev.y >= bar->y + bar_h ||
                ev.y + ev.height <= bar->y)
                return {};
        }
        // An Expose the server sent before the frame's last paint was handled
        // (a new frame's map, most often) shows that paint already. After a
        // send of part of a title bar, only that part is known to show it.
        const bool partly = frame && id && sent_title && sent_title->group == *id;
        const bool covered = !partly || ev.x >= bar->x + sent_title->from;
        if (frame && covered && ev.sequence != 0 && g->painted_at != 0 && int32_t(g->painted_at - ev.sequence) > 0)
            return {};
        if (partly) sent_title.reset();
        // What the server lost is painted again, changed or not.
        if (id) fresh_paints.erase(*id);
        return redraw_group_frame(*c);
    }
    return {};
}

}  // namespace halvane::wm
