#pragma once
// Pure rules, no X: operations on a group's tab list, the tab and frame hit
// tests, and where a detached tab's frame opens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/rect.h"
#include "wm/model/geometry.h"

namespace halvane::wm::group {

// Removes the first occurrence of `w` and keeps `active` pointing at the same
// window where possible, else the nearest valid tab. False when absent.
bool remove_member(std::vector<uint32_t>& windows, size_t& active, uint32_t w);

// Moves `w` to min(position, last index); the other tabs keep their order and
// `active` stays on the window it named. False when nothing moved.
bool move_member(std::vector<uint32_t>& windows, size_t& active, uint32_t w, size_t position);

// The tab one step from `active`, wrapping; none for fewer than two tabs.
std::optional<size_t> cycled_tab(size_t active, size_t count, bool forward);

// Where one step moves tab `index`: right is index + 1, left stops at 0.
size_t step_position(size_t index, bool right);

// A detached tab's frame opens 30 pixels right of and below the old one,
// never past 32767.
int16_t detached_coord(int16_t old);

// Where a tab torn off a group at (gx, gy) opens, with the client size it
// had there, in a frame of insets `in`: 30 pixels on while that lies wholly on
// the work area of the group's monitor, else moved back onto it as a new
// window is; a client too large for that work area (a fullscreen tab) is cut
// to fit it.
struct TornOff {
    int16_t x = 0, y = 0;
    Size client;
    friend bool operator==(const TornOff&, const TornOff&) = default;
};
TornOff torn_off_place(int16_t gx, int16_t gy, Size client, const Insets& in, const Rect& work_area);

// The index of the first rectangle holding the point; the walk stops there.
std::optional<size_t> hit_index(std::span<const HitRect> rects, int32_t x, int32_t y);

}  // namespace halvane::wm::group
