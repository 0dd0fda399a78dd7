#pragma once
// Pure rules, no X: screen-edge reservations of panels and docks
// (_NET_WM_STRUT_PARTIAL and _NET_WM_STRUT), cutting rectangles by them, and the
// free area published as _NET_WORKAREA. Wm reads the properties.
#include <cstdint>
#include <span>
#include <vector>

#include "common/rect.h"

namespace halvane::wm {

struct Strut {
    int32_t value = 0;  // thickness inwards from the edge of the monitors' bounding box
    int32_t start = 0;  // the reserved range along the edge, half-open
    int32_t end = 0;
    uint8_t side = 0;  // 0 top, 1 bottom, 2 left, 3 right
    friend bool operator==(const Strut&, const Strut&) = default;
};

namespace strut_side {
inline constexpr uint8_t TOP = 0, BOTTOM = 1, LEFT = 2, RIGHT = 3;
}

// Bottom-right corner of the monitors' bounding box, each at least 1.
struct Extent {
    int32_t w = 1, h = 1;
    friend bool operator==(const Extent&, const Extent&) = default;
};
Extent screen_extent(std::span<const Rect> monitors);

// Appends the struts of a _NET_WM_STRUT_PARTIAL value; false (nothing added)
// when it has fewer than 12 values, so the caller falls back to _NET_WM_STRUT.
bool struts_from_partial(std::span<const uint32_t> values, std::vector<Strut>& out);
// Appends the full-edge struts of a _NET_WM_STRUT value (at least 4 values).
void struts_from_plain(std::span<const uint32_t> values, Extent extent, std::vector<Strut>& out);

// Cuts the rectangle by every strut that overlaps it, in list order; each cut
// sees the rectangle the earlier ones left, and takes at most half of it.
struct Area {
    int32_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Area&, const Area&) = default;
};
void shrink_to_free_area(std::span<const Strut> struts, Extent extent, Area& a);

// The whole screen less the struts, clamped to what a Rect holds (sizes at
// least 1): the value of _NET_WORKAREA.
Rect free_screen_area(std::span<const Strut> struts, Extent extent);

}  // namespace halvane::wm
