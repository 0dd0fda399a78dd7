// The pager-strip painter: one cell per desktop of a set.
#include <algorithm>

#include "common/numeric.h"
#include "render/renderer.h"
#include "render/renderer_impl.h"

namespace halvane::render {

PagerImage Renderer::paint_pager(std::span<const std::string> labels, size_t current, uint16_t cell_width,
                                 uint16_t height, const Titlebar& style) {
    PagerImage out;
    const uint16_t w = sat_cast<uint16_t>(sat_mul<uint64_t>(std::max<size_t>(labels.size(), 1), cell_width));
    out.width = w == 0 ? 1 : w;
    auto canvas = Canvas::create(out.width, std::max<uint16_t>(height, 1));
    if (!canvas) return out;
    Canvas& c = *canvas;
    fill_rect(c, {0, 0, c.width, c.height}, style.bg);

    const uint32_t other_bg = style.bg_to.value_or(scale_colour(style.bg, 0.7f));
    const uint32_t current_fg = contrast_text_colour(style, style.bg_focused);
    const uint32_t other_fg = contrast_text_colour(style, other_bg);
    for (size_t i = 0; i < labels.size(); ++i) {
        const HitRect cell{sat_cast<uint16_t>(sat_mul<uint64_t>(i, cell_width)), 0, cell_width, height};
        const bool is_current = i == current;
        fill_rect(c, cell, is_current ? style.bg_focused : other_bg);
        impl().draw_text(c, cell, labels[i], style.font, style.font_size, 0, is_current ? current_fg : other_fg);
        out.cells.push_back(cell);
    }
    out.pixels = to_bgrx(std::move(c.rgba));
    return out;
}

}  // namespace halvane::render
