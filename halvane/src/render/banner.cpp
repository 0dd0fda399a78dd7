// The banner painter: lines of text on a flat background, one row each; also
// the size readout shown while resizing.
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
    // One row of equal height per line, from the top.
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    const auto rows = static_cast<uint16_t>(std::min<size_t>(lines, std::max<uint16_t>(height, 1)));
    const uint16_t row_height = std::max<uint16_t>(height / rows, 1);
    size_t at = 0;
    for (uint16_t row = 0; row < rows; ++row) {
        const size_t end = std::min(text.find('\n', at), text.size());
        impl().draw_text(c, {6, uint16_t(row * row_height), tw, row_height}, text.substr(at, end - at), style.font,
                         style.font_size, 0, contrast_text_colour(style, background));
        at = end + 1;
    }
    return to_bgrx(std::move(c.rgba));
}

}  // namespace halvane::render
