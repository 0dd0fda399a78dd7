/*
 * Lays out the notice banner and the size readout, and formats the readout's text. banner_rect
 * uses shown_lines to cut the notice to as many rows as the monitor holds, then sizes the banner
 * from the longest line left. readout_rect centres a box on a frame, and geometry_label turns a
 * client size into pixels or into size increments. Widths are estimated from character counts
 * times the font size, not from measured glyphs.
 */
#include "wm/model/banner.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/numeric.h"
#include "common/utf8.h"

namespace halvane::wm::banner {

std::string_view shown_lines(std::string_view text, size_t rows) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    rows = std::max<size_t>(rows, 1);
    for (size_t row = 0, at = 0;; ++row) {
        const size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) return text;
        // Returns through row `rows` without its newline: "a\nb\nc" with two rows gives "a\nb".
        if (row + 1 == rows) return text.substr(0, nl);
        at = nl + 1;
    }
}

Rect banner_rect(const Rect& monitor, std::string_view text, float font_size) {
    // Rows that fit below the 4 px offsets: a 1080 px monitor gives 1072 / 26 = 41; a monitor of 8
    // px or less still gets one.
    const size_t fit = std::max<size_t>(monitor.h > 8 ? (monitor.h - 8u) / HEIGHT : 0u, 1);
    const std::string_view shown = shown_lines(text, fit);
    size_t longest = 0, rows = 0;
    // Looping while `at <= size` counts the last line and gives an empty text one row; `at` passes
    // the end only after the final line.
    for (size_t at = 0; at <= shown.size(); ++rows) {
        size_t end = std::min(shown.find('\n', at), shown.size());
        longest = std::max(longest, utf8::count(shown.substr(at, end - at)));
        at = end + 1;
    }
    // About 0.6 of the font size per character, saturated into 16 bits.
    const uint32_t text_width = sat_cast<uint16_t>(static_cast<float>(longest) * font_size * 0.6f);
    const uint32_t widest = std::max<uint32_t>(80, monitor.w > 8 ? monitor.w - 8u : 0u);
    // 24 px of padding, then kept between 80 px and the monitor's width less 8.
    const auto width = static_cast<uint16_t>(std::clamp<uint32_t>(text_width + 24, 80, widest));
    const int32_t x = monitor.x + (int32_t(monitor.w) - int32_t(width)) / 2;
    return Rect{Rect::clamp_coord(x), Rect::clamp_coord(int32_t(monitor.y) + 4), width,
                sat_cast<uint16_t>(rows * HEIGHT)};
}

Rect readout_rect(const Rect& frame, std::string_view label, float font_size) {
    const auto n = static_cast<float>(utf8::count(label));
    // 1.6 times the font size and at least 20 px, so size 10 gives 20, not 16.
    const uint16_t height = std::max<uint16_t>(sat_cast<uint16_t>(std::round(1.6f * font_size)), 20);
    // About 0.62 of the font size per character plus 20 px of padding, at least 50 px wide.
    const uint16_t width = std::max<uint16_t>(sat_cast<uint16_t>(int64_t(sat_cast<uint16_t>(n * font_size * 0.62f)) + 20), 50);
    const int32_t x = frame.x + (int32_t(frame.w) - int32_t(width)) / 2;
    const int32_t y = frame.y + (int32_t(frame.h) - int32_t(height)) / 2;
    return Rect{Rect::clamp_coord(x), Rect::clamp_coord(y), width, height};
}

std::string geometry_label(uint16_t width, uint16_t height, const std::optional<LabelHints>& hints) {
    const auto inc = hints ? hints->increment : std::nullopt;
    // Pixels when there is no increment or both increments are 1.
    if (!inc || (inc->w <= 1 && inc->h <= 1)) return fmt::format("{} x {}", width, height);
    // The count starts from the base size, else the minimum, else 0.
    const SizePair base = hints->base ? *hints->base : hints->min ? *hints->min : SizePair{};
    auto axis = [](int64_t size, int64_t step, int64_t from) -> int64_t {
        // Whole increments above the base, never negative: width 490, step 6, base 10 gives 80; an
        // axis with step 1 stays in pixels.
        return step > 1 ? std::max<int64_t>(size - from, 0) / step : size;
    };
    return fmt::format("{} x {}", axis(width, inc->w, base.w), axis(height, inc->h, base.h));
}

}  // namespace halvane::wm::banner
