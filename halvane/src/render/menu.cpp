// The popup-menu painter.
#include <algorithm>

#include "common/numeric.h"
#include "render/renderer.h"
#include "render/renderer_impl.h"

namespace halvane::render {

std::vector<uint8_t> Renderer::paint_menu(std::span<const MenuRowImage> rows, std::optional<size_t> highlighted,
                                          uint16_t width, uint16_t row_height, const Titlebar& style) {
    const uint16_t rh = row_height;
    uint16_t height = sat_cast<uint16_t>(sat_mul<uint64_t>(std::max<size_t>(rows.size(), 1), rh));
    auto canvas = Canvas::create(std::max<uint16_t>(width, 1), height == 0 ? 1 : height);
    if (!canvas) return {};
    Canvas& c = *canvas;
    fill_rect(c, {0, 0, c.width, c.height}, style.bg);

    const uint32_t normal = contrast_text_colour(style, style.bg);
    const uint32_t lit = contrast_text_colour(style, style.bg_focused);
    const bool any_icon = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.icon.has_value(); });
    // Every label starts right of the icon column, with or without its own icon.
    const uint16_t col = any_icon ? rh : 0;
    const uint16_t side = sat_sub<uint16_t>(rh, 4);

    for (size_t i = 0; i < rows.size(); ++i) {
        const uint16_t y = sat_cast<uint16_t>(sat_mul<uint64_t>(i, rh));
        const bool lit_row = highlighted == i;
        if (lit_row) fill_rect(c, {0, y, width, rh}, style.bg_focused);
        if (rows[i].icon)
            if (const Image* img = load_image(*rows[i].icon)) draw_image(c, *img, {2, sat_add<uint16_t>(y, 2), side, side});
        impl().draw_text(c, {col, y, sat_sub<uint16_t>(width, col), rh}, rows[i].label, style.font, style.font_size,
                         rows[i].flags, lit_row ? lit : normal);
    }
    return to_bgrx(std::move(c.rgba));
}

}  // namespace halvane::render
