/*
 * Reads panel reservations from strut property values and cuts rectangles by them. screen_extent
 * gives the bounding box that plain struts and the bottom and right cuts measure from.
 * shrink_to_free_area cuts an Area strut by strut, and free_screen_area applies it to the whole
 * screen and narrows the result to a Rect.
 */
#include "wm/model/struts.h"

#include <algorithm>

#include "common/numeric.h"

namespace halvane::wm {

Extent screen_extent(std::span<const Rect> monitors) {
    // With no monitors the extent is 1 by 1.
    Extent e{1, 1};
    for (const Rect& m : monitors) {
        e.w = std::max(e.w, m.right());
        e.h = std::max(e.h, m.bottom());
    }
    return e;
}

namespace {
// Reinterprets the bits, so a value with its top bit set is negative and fails the > 0 tests
// below.
int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }
}  // namespace

bool struts_from_partial(std::span<const uint32_t> v, std::vector<Strut>& out) {
    if (v.size() < 12) return false;
    // Values 0 to 3 are the thicknesses (left, right, top, bottom). The start and end pairs follow
    // from value 4 in the same order.
    if (s32(v[0]) > 0) out.push_back({s32(v[0]), s32(v[4]), s32(v[5]), strut_side::LEFT});
    if (s32(v[1]) > 0) out.push_back({s32(v[1]), s32(v[6]), s32(v[7]), strut_side::RIGHT});
    if (s32(v[2]) > 0) out.push_back({s32(v[2]), s32(v[8]), s32(v[9]), strut_side::TOP});
    if (s32(v[3]) > 0) out.push_back({s32(v[3]), s32(v[10]), s32(v[11]), strut_side::BOTTOM});
    return true;
}

void struts_from_plain(std::span<const uint32_t> v, Extent e, std::vector<Strut>& out) {
    if (v.size() < 4) return;
    if (s32(v[0]) > 0) out.push_back({s32(v[0]), 0, e.h, strut_side::LEFT});
    if (s32(v[1]) > 0) out.push_back({s32(v[1]), 0, e.h, strut_side::RIGHT});
    if (s32(v[2]) > 0) out.push_back({s32(v[2]), 0, e.w, strut_side::TOP});
    if (s32(v[3]) > 0) out.push_back({s32(v[3]), 0, e.w, strut_side::BOTTOM});
}

void shrink_to_free_area(std::span<const Strut> struts, Extent e, Area& a) {
    // Property values are any 32-bit numbers: compute in 64 bits so no sum
    // overflows, the results stay within the rectangle. A strut takes at most
    // half of what is left to it: a panel asking for more than the screen,
    // even on two opposite edges, leaves room for the windows.
    auto cut = [](int64_t v, int64_t left) {
        return int32_t(std::clamp<int64_t>(v, 0, std::max<int64_t>(left, 0) / 2));
    };
    for (const Strut& s : struts) {
        int64_t x = a.x, y = a.y, w = a.w, h = a.h;
        bool horizontal = s.side == strut_side::TOP || s.side == strut_side::BOTTOM;
        // A strut cuts only when its range along its edge overlaps the rectangle's extent on that
        // edge.
        bool applies = horizontal ? (s.start < x + w && s.end > x) : (s.start < y + h && s.end > y);
        if (!applies) continue;
        switch (s.side) {
        case strut_side::TOP: {
            // The cut is how far the strut reaches past the area's top. Example: with y 0 and h
            // 1000, a value of 30 cuts 30 and a value of 5000 cuts 500.
            int32_t o = cut(int64_t(s.value) - y, h);
            a.y += o;
            a.h -= o;
            break;
        }
        // e.h - value is where a bottom strut begins; the cut is how far the area reaches past
        // that point.
        case strut_side::BOTTOM: a.h -= cut(y + h - (int64_t(e.h) - s.value), h); break;
        case strut_side::LEFT: {
            int32_t o = cut(int64_t(s.value) - x, w);
            a.x += o;
            a.w -= o;
            break;
        }
        case strut_side::RIGHT: a.w -= cut(x + w - (int64_t(e.w) - s.value), w); break;
        default: break;
        }
    }
}

Rect free_screen_area(std::span<const Strut> struts, Extent e) {
    Area a{0, 0, e.w, e.h};
    shrink_to_free_area(struts, e, a);
    return Rect{sat_cast<int16_t>(a.x), sat_cast<int16_t>(a.y),
                std::max<uint16_t>(sat_cast<uint16_t>(a.w), 1), std::max<uint16_t>(sat_cast<uint16_t>(a.h), 1)};
}


}  // namespace halvane::wm
