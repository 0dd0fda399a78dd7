/*
 * Keeps a group's tab list, a vector of window ids plus an active index, in step as tabs are
 * removed or moved, so the active index keeps naming the same window. cycled_tab and step_position
 * give the next index. torn_off_place combines the geometry helpers to place a detached tab, and
 * hit_index finds the first hit rectangle.
 */
#include "wm/model/tabs.h"

#include <algorithm>

namespace halvane::wm::group {

bool remove_member(std::vector<uint32_t>& windows, size_t& active, uint32_t w) {
    auto it = std::find(windows.begin(), windows.end(), w);
    if (it == windows.end()) return false;
    size_t idx = size_t(it - windows.begin());
    windows.erase(it);
    // Example: with [a,b,c] and active 2, removing a leaves active 1, still on c. Removing c with
    // active 2 clamps active to 1, and an empty list gives 0.
    if (active > idx) --active;
    if (active >= windows.size()) active = windows.empty() ? 0 : windows.size() - 1;
    return true;
}

bool move_member(std::vector<uint32_t>& windows, size_t& active, uint32_t w, size_t position) {
    if (windows.empty()) return false;
    auto it = std::find(windows.begin(), windows.end(), w);
    if (it == windows.end()) return false;
    size_t from = size_t(it - windows.begin());
    // Example: position 9 in three tabs moves to index 2.
    size_t to = std::min(position, windows.size() - 1);
    if (to == from) return false;
    std::optional<uint32_t> shown;
    if (active < windows.size()) shown = windows[active];
    windows.erase(it);
    windows.insert(windows.begin() + ptrdiff_t(to), w);
    // The active index is found again by window id, because the erase and insert can shift it.
    if (shown) active = size_t(std::find(windows.begin(), windows.end(), *shown) - windows.begin());
    return true;
}

std::optional<size_t> cycled_tab(size_t active, size_t count, bool forward) {
    if (count < 2) return std::nullopt;
    // Adding count before subtracting avoids unsigned wraparound: active 0 of 3 goes back to 2.
    return forward ? (active + 1) % count : (active + count - 1) % count;
}

size_t step_position(size_t index, bool right) {
    if (right) return index + 1;
    return index == 0 ? 0 : index - 1;
}

// Capping at 32737 before adding 30 keeps the result within int16_t, so 32750 becomes 32767.
int16_t detached_coord(int16_t old) { return int16_t(std::min<int16_t>(old, 32737) + 30); }

TornOff torn_off_place(int16_t gx, int16_t gy, Size client, const Insets& in, const Rect& work_area) {
    // The client is cut to the work area first, so the frame that is placed is never larger than
    // that area.
    const Size fitted = fit_new_client(client.w, client.h, work_area, in);
    const Size frame = frame_for_client(fitted.w, fitted.h, in);
    auto [x, y] = onto_work_area({detached_coord(gx), detached_coord(gy)}, frame, work_area);
    return {x, y, fitted};
}

std::optional<size_t> hit_index(std::span<const HitRect> rects, int32_t x, int32_t y) {
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(x, y)) return i;
    return std::nullopt;
}

}  // namespace halvane::wm::group
