#pragma once
// Pure rules, no X: the pager strips. Which desktops a strip shows, their
// labels and the lit cell, where the strip sits, and which desktop a click on
// it hits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/rect.h"
#include "config/config.h"

namespace halvane::wm {

inline constexpr uint16_t PAGER_CELL_WIDTH = 34;
inline constexpr uint16_t PAGER_HEIGHT = 22;
inline constexpr uint32_t PAGER_BACKGROUND = 0x1a1a1a;

// One strip; `cells` and `desktops` are those of its last paint.
struct PagerWindow {
    std::vector<HitRect> cells;
    std::vector<uint64_t> desktops;
    size_t set = 0;  // the monitor set it shows
    uint32_t window = 0;
};

struct PagerCells {
    std::vector<uint64_t> desktops;
    std::vector<std::string> labels;
    size_t current = 0;  // the lit cell
};

namespace workspace {

// The cells of a set's strip: its desktops (ascending) less the hidden and
// the dormant ones, labelled by name or number; the set's current desktop
// lit, the first cell when it is left out.
PagerCells pager_cells(std::span<const uint64_t> candidates, uint64_t current, const config::DesktopLayout& layout,
                       const config::DesktopFacts& facts);

// The strip's top edge: on the bottom edge of the area it is given.
int16_t pager_strip_y(const Rect& monitor);

// The desktop under a point of a strip window, in the window's coordinates.
std::optional<uint64_t> pager_cell_at(std::span<const PagerWindow> strips, uint32_t window, int16_t x, int16_t y);

}  // namespace workspace
}  // namespace halvane::wm
