// The popup-menu painter.
#include <algorithm>

#include "common/numeric.h"
#include "render/renderer.h"
#include "render/renderer_impl.h"

namespace halvane::render {

namespace {

// The side of a hidden-rows mark: a third of the row, at least 6 px.
uint16_t mark_size(uint16_t rh) { return std::max<uint16_t>(rh / 3, 6); }

// A triangle pointing up or down at the right end of a row: it says rows lie
// hidden past that edge.
void draw_mark(Canvas& c, uint16_t row_y, uint16_t rh, bool up, uint32_t rgb) {
    const uint16_t side = mark_size(rh);
    const uint16_t half = side / 2;
    const int32_t centre = int32_t(c.width) - 8 - half;
    const int32_t top = int32_t(row_y) + (int32_t(rh) - half) / 2;
    for (uint16_t i = 0; i <= half; ++i) {
        const uint16_t reach = up ? i : uint16_t(half - i);
        const int32_t x = centre - reach;
        if (x < 0) continue;
        fill_rect(c, {uint16_t(x), sat_cast<uint16_t>(top + i), uint16_t(2 * reach + 1), 1}, rgb);
    }
}

}  // namespace

std::vector<uint8_t> Renderer::paint_menu(std::span<const MenuRowImage> rows, std::optional<size_t> highlighted,
                                          uint16_t width, uint16_t row_height, const Titlebar& style,
                                          MenuScroll scroll) {
    const uint16_t rh = row_height;
    uint16_t height = sat_cast<uint16_t>(sat_mul<uint64_t>(std::max<size_t>(rows.size(), 1), rh));
    auto canvas = Canvas::create(std::max<uint16_t>(width, 1), height == 0 ? 1 : height);
    if (!canvas) return {};
    Canvas& c = *canvas;
    fill_rect(c, {0, 0, c.width, c.height}, style.bg);

    const uint32_t normal = contrast_text_colour(style, style.bg);
    const uint32_t lit = contrast_text_colour(style, style.bg_focused);
    const bool any_icon =
        scroll.icons || std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.icon.has_value(); });
    // Every label starts right of the icon column, with or without its own
    // icon, and stays there as the menu scrolls.
    const uint16_t col = any_icon ? rh : 0;
    const uint16_t side = sat_sub<uint16_t>(rh, 4);
    // A row that carries a mark leaves it room.
    const uint16_t mark_room = sat_add<uint16_t>(mark_size(rh), 12);

    for (size_t i = 0; i < rows.size(); ++i) {
        const uint16_t y = sat_cast<uint16_t>(sat_mul<uint64_t>(i, rh));
        const bool lit_row = highlighted == i;
        const bool mark_up = scroll.above && i == 0;
        const bool mark_down = scroll.below && i + 1 == rows.size();
        if (lit_row) fill_rect(c, {0, y, width, rh}, style.bg_focused);
        if (rows[i].icon)
            if (const Image* img = load_image(*rows[i].icon)) draw_image(c, *img, {2, sat_add<uint16_t>(y, 2), side, side});
        uint16_t label_width = sat_sub<uint16_t>(width, col);
        if (mark_up || mark_down) label_width = sat_sub<uint16_t>(label_width, mark_room);
        impl().draw_text(c, {col, y, label_width, rh}, rows[i].label, style.font, style.font_size, rows[i].flags,
                         lit_row ? lit : normal);
        if (mark_up) draw_mark(c, y, rh, true, lit_row ? lit : normal);
        if (mark_down) draw_mark(c, y, rh, false, lit_row ? lit : normal);
    }
    return to_bgrx(std::move(c.rgba));
}

}  // namespace halvane::render
