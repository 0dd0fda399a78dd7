#pragma once
// Pure rules, no X: adopting windows already on screen: which windows qualify
// and how the saved tab groups are put back together.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvane::wm {

// A window's place in the group the previous image recorded (_HALVANE_GROUP).
struct SavedTab {
    uint32_t group = 0;
    uint32_t tab = 0;
    uint32_t window = 0;
    bool active = false;  // the shown tab when the windows were handed back
    friend bool operator==(const SavedTab&, const SavedTab&) = default;
};
// The first value is the group id, the second the tab index (0 when missing),
// a third one, written only as the windows are handed back, is 1 on the
// group's active tab.
std::optional<SavedTab> parse_saved_tab(std::span<const uint32_t> values, uint32_t window);

// An unmapped window (map state 0) is adopted only when its WM_STATE (format
// 32) says Iconic; mapped windows always are. The server maps every window
// the manager before held as its connection closes: one unmapped since, its
// WM_STATE still Normal, was withdrawn by its program while no manager ran.
bool adoptable(uint8_t map_state, uint8_t wm_state_format, std::span<const uint32_t> wm_state);

// The desktop the manager before showed (its _NET_CURRENT_DESKTOP), shown
// again when this layout has it.
std::optional<uint64_t> restored_current_desktop(std::span<const uint32_t> value, uint64_t desktop_count);

// Saved groups in the order of their first window in tree order, each with
// its windows sorted by saved tab index (stable: tree order breaks ties).
std::vector<std::vector<SavedTab>> saved_groups(std::span<const SavedTab> tabs);

// Members reordered by their position in `sorted`; members not listed follow
// in their previous order.
std::vector<uint32_t> reorder_members(std::span<const uint32_t> members, std::span<const SavedTab> sorted);

}  // namespace halvane::wm
