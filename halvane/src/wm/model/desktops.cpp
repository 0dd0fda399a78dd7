#include "wm/model/desktops.h"

namespace halvane::wm {

size_t set_of_output(std::string_view output, std::span<const config::MonitorSet> blocks,
                     const std::vector<bool>& set_present) {
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i + 1 < set_present.size() && set_present[i + 1] && blocks[i].output == output) return i + 1;
    return 0;
}

bool desktop_is_shown(uint64_t d, size_t set, std::span<const uint64_t> set_desktops) {
    if (d == STICKY) return true;
    return set < set_desktops.size() && set_desktops[set] == d;
}

config::DesktopFacts desktop_facts(const std::vector<bool>& set_present) {
    config::DesktopFacts facts;
    // Entry i of the facts is monitor set i + 1 here; set 0 is always present.
    facts.set_present.assign(set_present.begin() + (set_present.empty() ? 0 : 1), set_present.end());
    return facts;
}

}  // namespace halvane::wm
