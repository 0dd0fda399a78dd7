// The banner painter: one line of text on a flat background; also the size
// readout shown while resizing.
#include <algorithm>

#include "common/numeric.h"
#include "render/renderer.h"
#include "render/renderer_impl.h"

namespace halvane::render {

std::vector<uint8_t> Renderer::paint_banner(std::string_view text, uint16_t width, uint16_t height,
                                            uint32_t background, const Titlebar& style) {
    auto canvas = Canvas::create(std::max<uint16_t>(width, 1), std::max<uint16_t>(height, 1));
    if (!canvas) return {};
    Canvas& c = *canvas;
    fill_rect(c, {0, 0, c.width, c.height}, background);
    const uint16_t tw = std::max<uint16_t>(sat_sub<uint16_t>(width, 12), 11);
    impl().draw_text(c, {6, 0, tw, height}, text, style.font, style.font_size, 0,
                     contrast_text_colour(style, background));
    return to_bgrx(std::move(c.rgba));
}

}  // namespace halvane::render
