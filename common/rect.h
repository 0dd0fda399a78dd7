#pragma once
// Screen geometry (Rect), areas inside painted images (HitRect), and which
// side leads when a size is held to a ratio (SizeLead).
#include <cstdint>

#include "common/numeric.h"

namespace halvane {

// x and y signed 16-bit, width and height unsigned 16-bit.
struct Rect {
    int16_t x = 0;
    int16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;

    // The widest and tallest a window is made: at the origin it reaches the
    // end of X's 16-bit coordinate range, and nothing of it lies beyond.
    static constexpr uint16_t MAX_SIZE = 32767;

    // Computed coordinates are held to the 16-bit range (at most 32767).
    static constexpr int16_t clamp_coord(int64_t v) { return sat_cast<int16_t>(v); }
    static constexpr uint16_t clamp_size(int64_t v) { return sat_cast<uint16_t>(v); }

    constexpr int32_t right() const { return int32_t(x) + int32_t(w); }
    constexpr int32_t bottom() const { return int32_t(y) + int32_t(h); }
    constexpr bool contains(int32_t px, int32_t py) const {
        return px >= x && px < right() && py >= y && py < bottom();
    }
    constexpr bool operator==(const Rect&) const = default;
};

// How far the spans [a, a + a_len) and [b, b + b_len) overlap; 0 when apart.
constexpr int32_t overlap_length(int32_t a, int32_t a_len, int32_t b, int32_t b_len) {
    int32_t from = a > b ? a : b, to = a + a_len < b + b_len ? a + a_len : b + b_len;
    return to > from ? to - from : 0;
}
// The area two rectangles share.
constexpr int64_t overlap_area(const Rect& a, const Rect& b) {
    return int64_t(overlap_length(a.x, a.w, b.x, b.w)) * overlap_length(a.y, a.h, b.y, b.h);
}

// Offsets added to a HitRect saturate at 65535; hit tests sum in 32 bits.
struct HitRect {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;

    constexpr bool contains(int32_t px, int32_t py) const {
        return px >= int32_t(x) && px < int32_t(x) + int32_t(w) && py >= int32_t(y) && py < int32_t(y) + int32_t(h);
    }
    constexpr HitRect offset(uint16_t dx, uint16_t dy) const {
        return HitRect{sat_add<uint16_t>(x, dx), sat_add<uint16_t>(y, dy), w, h};
    }
    constexpr bool operator==(const HitRect&) const = default;
};

// Which side of a wished size stays as wished where a rule such as an
// aspect ratio ties the two sides: the other side follows it. Fit shrinks
// whichever side is too long instead, so nothing grows past the wish.
enum class SizeLead : uint8_t { Fit, Width, Height };

}  // namespace halvane
