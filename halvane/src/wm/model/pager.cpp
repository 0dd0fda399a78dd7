/*
 * Builds the cells of a set's pager strip from candidate desktops, puts the strip on the bottom
 * edge of its area, and maps a click in a strip window back to a desktop. The click lookup uses
 * the cells and desktops recorded at the strip's last paint.
 */
#include "wm/model/pager.h"

#include <algorithm>

#include "wm/model/desktops.h"

namespace halvane::wm::workspace {

PagerCells pager_cells(std::span<const uint64_t> candidates, uint64_t current, const config::DesktopLayout& layout,
                       const config::DesktopFacts& facts) {
    PagerCells out;
    for (uint64_t d : candidates) {
        if (skipped_by_cycling(d, layout, facts)) continue;
        // When the current desktop is skipped or not among the candidates, `current` stays 0, so
        // the first cell is lit.
        if (d == current) out.current = out.desktops.size();
        out.desktops.push_back(d);
        // Desktops past the layout's names are labelled by their 1-based number: desktop 4 with
        // three names reads "5".
        out.labels.push_back(d < layout.names.size() ? layout.names[d] : std::to_string(d + 1));
    }
    return out;
}

int16_t pager_strip_y(const Rect& monitor) { return Rect::clamp_coord(int64_t(monitor.bottom()) - PAGER_HEIGHT); }

std::optional<uint64_t> pager_cell_at(std::span<const PagerWindow> strips, uint32_t window, int16_t x, int16_t y) {
    auto strip = std::find_if(strips.begin(), strips.end(), [&](const PagerWindow& p) { return p.window == window; });
    if (strip == strips.end()) return std::nullopt;
    for (size_t i = 0; i < strip->cells.size(); ++i) {
        const HitRect& c = strip->cells[i];
        // The sums are widened to int32 so that a cell's far edge cannot wrap in int16.
        if (x >= c.x && y >= c.y && int32_t(x) < int32_t(c.x) + c.w && int32_t(y) < int32_t(c.y) + c.h)
            return i < strip->desktops.size() ? std::optional(strip->desktops[i]) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace halvane::wm::workspace
