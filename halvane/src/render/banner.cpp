// The banner painter: lines of text on a flat background, one row each; also
// the size readout shown while resizing.
#include <algorithm>

#include "common/numeric.h"
#include "common/utf8.h"
#include "render/renderer.h"
#include "render/renderer_impl.h"

namespace halvane::render {

namespace {

// The lines of a configuration error that quote the file: "12 | text" and
// the bars around it ("   |", "   |     ^^^"). They are drawn in a fixed-width
// face, so the bars line up.
bool is_source_line(std::string_view line) {
    const size_t digits = line.find_first_not_of("0123456789");
    return digits != 0 && digits != std::string_view::npos && line.substr(digits).starts_with(" | ");
}
bool is_bar_line(std::string_view line) {
    const size_t spaces = line.find_first_not_of(' ');
    return spaces != 0 && spaces != std::string_view::npos && line[spaces] == '|' &&
           line.find_first_not_of(" ^", spaces + 1) == std::string_view::npos;
}

// The first n characters of a line, padded with blanks when it is shorter.
std::string first_chars(std::string_view line, size_t n) {
    std::u32string chars = utf8::decode(line);
    chars.resize(n, U' ');
    return utf8::encode(chars);
}

}  // namespace

std::vector<uint8_t> Renderer::paint_banner(std::string_view text, uint16_t width, uint16_t height,
                                            uint32_t background, const Titlebar& style) {
    auto canvas = Canvas::create(std::max<uint16_t>(width, 1), std::max<uint16_t>(height, 1));
    if (!canvas) return {};
    Canvas& c = *canvas;
    fill_rect(c, {0, 0, c.width, c.height}, background);
    const uint16_t tw = std::max<uint16_t>(sat_sub<uint16_t>(width, 12), 11);
    const uint32_t colour = contrast_text_colour(style, background);
    // Only the face and its size of this one are read.
    Titlebar fixed;
    fixed.font = {"monospace"};
    fixed.font_size = style.font_size;
    // One row of equal height per line, from the top.
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    const auto rows = static_cast<uint16_t>(std::min<size_t>(lines, std::max<uint16_t>(height, 1)));
    const uint16_t row_height = std::max<uint16_t>(height / rows, 1);
    std::string_view above;  // the quoted source line the carets point into
    size_t at = 0;
    for (uint16_t row = 0; row < rows; ++row) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // A file with CRLF line ends keeps the CR in the quoted line.
        while (line.ends_with('\r')) line.remove_suffix(1);
        const HitRect box{6, uint16_t(row * row_height), tw, row_height};
        const bool source = is_source_line(line), bar = !source && is_bar_line(line);
        if (!source && !bar) {
            impl().draw_text(c, box, line, style.font, style.font_size, 0, colour);
            continue;
        }
        const size_t caret = bar ? line.find('^') : std::string_view::npos;
        if (caret == std::string_view::npos || above.empty()) {
            impl().draw_text(c, box, line, fixed.font, fixed.font_size, 0, colour);
            if (source) above = line;
            continue;
        }
        // The carets go under the character they name: as far in as the
        // quoted line's text before it is wide (tabs, wide characters).
        impl().draw_text(c, box, line.substr(0, caret), fixed.font, fixed.font_size, 0, colour);
        const uint16_t before = measure_text(first_chars(above, utf8::count(line.substr(0, caret))), fixed, 0);
        const HitRect carets{sat_add<uint16_t>(box.x, before), box.y, sat_sub<uint16_t>(box.w, before), box.h};
        impl().draw_text(c, carets, line.substr(caret), fixed.font, fixed.font_size, 0, colour);
        above = {};
    }
    return to_bgrx(std::move(c.rgba));
}

}  // namespace halvane::render
