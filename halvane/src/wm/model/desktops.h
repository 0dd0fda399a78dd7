#pragma once
// Pure rules, no X: the desktop model. Which monitor set a desktop or an output
// belongs to, whether a desktop is shown, hidden or dormant, which desktops a
// set cycles through, and the facts the published desktop count depends on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace halvane::wm {

// The desktop of a group shown on every desktop, as written to _NET_WM_DESKTOP.
inline constexpr uint32_t STICKY = 0xFFFFFFFF;

// A [[workspaces.monitor]] block's global desktops.
struct DesktopRange {
    uint64_t first = 0, count = 0;
};

// The monitor set a desktop belongs to: 1 + the first block whose range holds
// it when that set is present, else the primary set 0. `Blocks` is any list of
// records with `first` and `count` (DesktopRange, config::MonitorSet).
template <class Blocks>
size_t set_of_desktop(uint64_t d, const Blocks& blocks, const std::vector<bool>& set_present) {
    size_t set = 1;
    for (const auto& b : blocks) {
        if (d >= b.first && d < b.first + b.count) return set < set_present.size() && set_present[set] ? set : 0;
        ++set;
    }
    return 0;
}

// The present set whose block names the output, else the primary set 0.
size_t set_of_output(std::string_view output, std::span<const config::MonitorSet> blocks,
                     const std::vector<bool>& set_present);

// A desktop is shown when it is STICKY or the current desktop of its set.
bool desktop_is_shown(uint64_t d, size_t set, std::span<const uint64_t> set_desktops);

// The desktop a new window opens on: the one its monitor set shows. A
// desktop window (the icons and the wallpaper under every window) is on
// every desktop, whatever desktop it asked for.
uint32_t new_window_desktop(bool desktop_window, size_t set, std::span<const uint64_t> set_desktops);

// The desktop a group asked to move to `asked` goes to: one holding a
// desktop window stays on every desktop.
uint32_t desktop_after_move(bool holds_desktop_window, uint32_t asked);

// The [workspaces] desktops: those before the first block's.
uint64_t primary_desktop_count(const config::DesktopLayout& layout);
// The first primary desktop that is not hidden, 0 when all are.
uint64_t first_visible_desktop(uint64_t primary_count, std::span<const uint64_t> hidden);

// The desktops 0..count-1 whose set is `set`, ascending.
std::vector<uint64_t> desktops_of_set(size_t set, const config::DesktopLayout& layout,
                                      const std::vector<bool>& set_present);

// Which global desktops some group (not a sticky one) lies on.
std::vector<bool> occupied_desktops(std::span<const uint32_t> group_desktops, uint64_t count);

// What the published desktop count depends on.
config::DesktopFacts desktop_facts(const std::vector<bool>& set_present, std::vector<bool> occupied = {});

// Cycling skips hidden desktops and dormant ones (a desktop of an absent set
// that holds no group).
bool skipped_by_cycling(uint64_t d, const config::DesktopLayout& layout, const config::DesktopFacts& facts);

// The desktop after (or before) `current` in `list`, passing over skipped
// ones; none when that is `current` again or every other one is skipped.
std::optional<uint64_t> next_visible_desktop(std::span<const uint64_t> list, uint64_t current, bool forward,
                                             const std::function<bool(uint64_t)>& skipped);

// _NET_CURRENT_DESKTOP: the active set's desktop, at most published_count - 1.
uint32_t published_current_desktop(std::span<const uint64_t> set_desktops, size_t active_set,
                                   uint32_t published_count);

// Brings the set lists in line with a new layout: one entry per set, the
// primary set present, and every set's desktop inside its own range.
void normalise_set_desktops(std::vector<uint64_t>& set_desktops, std::vector<bool>& set_present,
                            const config::DesktopLayout& layout);

// Where a group on desktop `d` of layout `before` stands in `now`: at the
// same place within its own set (the primary desktops, or the block of the
// same output), on that set's last desktop when the set has fewer now, and
// on the last primary desktop when its block is gone. None where the number
// stays and for STICKY.
std::optional<uint32_t> desktop_after_layout_change(uint32_t d, const config::DesktopLayout& before,
                                                    const config::DesktopLayout& now);

// The sets' state carried over to a new layout: each block's set, found by
// its output, keeps its presence and whether it is active, and shows the
// place within the set it showed (as its groups keep theirs); a new block's
// set is absent on its first desktop. Then normalised as above, so the
// primary set showing a folded desktop goes back to its first.
void carry_set_desktops(std::vector<uint64_t>& set_desktops, std::vector<bool>& set_present, size_t& active_set,
                        const config::DesktopLayout& before, const config::DesktopLayout& now);

}  // namespace halvane::wm
