#pragma once
// Pure rules, no X: which managed windows the EWMH client lists show, and the
// _NET_WM_STATE list of a group.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "wm/model/desktops.h"

namespace halvane::wm {

// What the listing rule needs to know of the desktop layout.
struct ListingFacts {
    std::span<const DesktopRange> monitor_blocks;
    std::span<const uint64_t> set_desktops;  // shown desktop per monitor set
    const std::vector<bool>& set_present;    // entry 0 is the primary set
    std::span<const uint64_t> hidden;        // hidden global desktops
};

// set_of_desktop over the facts' blocks.
size_t set_of_desktop(uint64_t desktop, const ListingFacts& facts);

// A window is left out only while its group sits on a hidden desktop that its
// set is not showing. `desktop` is absent when the group is unknown.
bool listed_in_client_list(std::optional<uint32_t> desktop, const ListingFacts& facts);

// The states of a group's _NET_WM_STATE, in the order they are written.
enum class NetState : uint8_t {
    Above,
    Below,
    SkipTaskbar,
    SkipPager,
    Sticky,
    Hidden,
    Shaded,
    MaximizedVert,
    MaximizedHorz,
    Fullscreen,
    DemandsAttention,
};
struct StateFlags {
    bool above = false, below = false, skip_taskbar = false, skip_pager = false, sticky = false,
         iconified = false, shaded = false, maximized_vert = false, maximized_horz = false, fullscreen = false,
         demands_attention = false;
};
std::vector<NetState> net_wm_state_list(const StateFlags& flags);

}  // namespace halvane::wm
