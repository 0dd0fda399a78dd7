#pragma once
// Pure rules, no X: window cycling. Next and previous walk an order taken
// from the stacking order once and then frozen, so repeated presses visit
// every candidate instead of toggling between the two top-most groups.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvane::wm {

struct CycleState {
    std::vector<uint32_t> list;  // the frozen order, top-most first when taken
    size_t pos = 0;              // where the last step went
    bool on_monitor = false;     // taken for the monitor variant
};

struct CyclePress {
    std::vector<uint32_t> candidates;  // top-most first
    std::optional<uint32_t> focused;   // the group of the focused managed client
    bool focused_iconified = false;
    bool forward = true;
    bool on_monitor = false;
};

namespace workspace {
// Every id of `ids` occurs in `list` (true for none).
bool all_ids_in(std::span<const uint32_t> ids, std::span<const uint32_t> list);
}  // namespace workspace

// The group a press focuses, none when it does nothing; the state follows.
std::optional<uint32_t> cycle_step(CycleState& state, const CyclePress& press);

}  // namespace halvane::wm
