#pragma once
// Pure rules, no X: the desktop model. Which monitor set a desktop or an output
// belongs to, whether a desktop is shown, and the facts the published desktop
// count depends on.
#include <cstddef>
#include <cstdint>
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

// What the published desktop count depends on: the presence of each block's set.
config::DesktopFacts desktop_facts(const std::vector<bool>& set_present);

}  // namespace halvane::wm
