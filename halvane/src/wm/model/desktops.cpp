/*
 * Maps desktops onto monitor sets. Set 0 is the primary set and set i + 1 belongs to block i of
 * the layout, tied to an output; set_desktops holds the desktop each set shows and set_present
 * which sets have a monitor. STICKY counts as shown on every set. On a layout change
 * carry_set_desktops moves each set's desktop through desktop_after_layout_change and then calls
 * normalise_set_desktops, which resizes both vectors and pulls stray desktops back into their
 * block. next_visible_desktop walks a list with a skip test such as skipped_by_cycling.
 */
#include "wm/model/desktops.h"

#include <algorithm>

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

uint32_t new_window_desktop(bool desktop_window, size_t set, std::span<const uint64_t> set_desktops) {
    if (desktop_window) return STICKY;
    // A new window joins the desktop its set shows; a set past the list gives desktop 0.
    return set < set_desktops.size() ? uint32_t(set_desktops[set]) : 0;
}

uint32_t desktop_after_move(bool holds_desktop_window, uint32_t asked) { return holds_desktop_window ? STICKY : asked; }

uint64_t primary_desktop_count(const config::DesktopLayout& layout) {
    // With blocks, the primary desktops are those below the first block's start: a first block at
    // 4 leaves 0 to 3.
    return layout.monitor_sets.empty() ? layout.count : layout.monitor_sets.front().first;
}

uint64_t first_visible_desktop(uint64_t primary_count, std::span<const uint64_t> hidden) {
    for (uint64_t d = 0; d < primary_count; ++d)
        if (std::find(hidden.begin(), hidden.end(), d) == hidden.end()) return d;
    // 0 also when every primary desktop is hidden.
    return 0;
}

std::vector<uint64_t> desktops_of_set(size_t set, const config::DesktopLayout& layout,
                                      const std::vector<bool>& set_present) {
    std::vector<uint64_t> out;
    for (uint64_t d = 0; d < layout.count; ++d)
        if (set_of_desktop(d, layout.monitor_sets, set_present) == set) out.push_back(d);
    return out;
}

std::vector<bool> occupied_desktops(std::span<const uint32_t> group_desktops, uint64_t count) {
    std::vector<bool> occupied(count, false);
    for (uint32_t d : group_desktops)
        if (d != STICKY && d < count) occupied[d] = true;
    return occupied;
}

config::DesktopFacts desktop_facts(const std::vector<bool>& set_present, std::vector<bool> occupied) {
    config::DesktopFacts facts;
    // Entry i of the facts is monitor set i + 1 here; set 0 is always present.
    facts.set_present.assign(set_present.begin() + (set_present.empty() ? 0 : 1), set_present.end());
    facts.occupied = std::move(occupied);
    return facts;
}

bool skipped_by_cycling(uint64_t d, const config::DesktopLayout& layout, const config::DesktopFacts& facts) {
    return config::desktop_is_hidden(d, layout) || config::desktop_is_dormant(d, layout, facts);
}

std::optional<uint64_t> next_visible_desktop(std::span<const uint64_t> list, uint64_t current, bool forward,
                                             const std::function<bool(uint64_t)>& skipped) {
    size_t n = list.size();
    // With fewer than two desktops there is nothing to switch to.
    if (n < 2) return std::nullopt;
    auto at = std::find(list.begin(), list.end(), current);
    // When `current` is not in the list, the walk starts from index 0.
    size_t i = at == list.end() ? 0 : size_t(at - list.begin());
    for (size_t step = 0; step < n; ++step) {
        i = forward ? (i + 1) % n : (i + n - 1) % n;
        if (skipped(list[i])) continue;
        // Coming back round to `current` means every other desktop was skipped.
        if (list[i] == current) return std::nullopt;
        return list[i];
    }
    return std::nullopt;
}

uint32_t published_current_desktop(std::span<const uint64_t> set_desktops, size_t active_set,
                                   uint32_t published_count) {
    uint64_t d = active_set < set_desktops.size() ? set_desktops[active_set] : 0;
    uint32_t last = published_count == 0 ? 0 : published_count - 1;
    // The shown desktop is capped at the last published one: desktop 9 with six published gives 5,
    // and none published gives 0.
    return uint32_t(std::min<uint64_t>(d, last));
}

std::optional<uint32_t> desktop_after_layout_change(uint32_t d, const config::DesktopLayout& before,
                                                    const config::DesktopLayout& now) {
    // Sticky windows never move, and a layout without desktops gives nowhere to go.
    if (d == STICKY || now.count == 0) return std::nullopt;
    const uint64_t primary_before = primary_desktop_count(before);
    const uint64_t last_primary = std::max<uint64_t>(primary_desktop_count(now), 1) - 1;
    uint64_t to = d;
    if (d < primary_before) {
        // Primary desktops fold onto the last primary: going from six to four, desktop 5 goes to
        // 3.
        to = std::min<uint64_t>(d, last_primary);
    } else if (auto was = std::ranges::find_if(
                   before.monitor_sets, [&](const auto& b) { return d >= b.first && d - b.first < b.count; });
               was != before.monitor_sets.end()) {
        auto is = std::ranges::find(now.monitor_sets, was->output, &config::MonitorSet::output);
        // A desktop in an old block follows its output with the same offset, capped at the new
        // block's end: old block at 6 with d 8, new block at 4 of 2 gives 5. A vanished output
        // sends it to the last primary.
        to = is == now.monitor_sets.end() ? last_primary : is->first + std::min(d - was->first, is->count - 1);
    } else if (d >= now.count) {
        to = last_primary;  // past every desktop before as well
    }
    // The final cap keeps the result within the new desktop count.
    to = std::min<uint64_t>(to, now.count - 1);
    // An unchanged desktop gives nullopt, so callers touch only windows that move.
    if (to == d) return std::nullopt;
    return uint32_t(to);
}

void carry_set_desktops(std::vector<uint64_t>& set_desktops, std::vector<bool>& set_present, size_t& active_set,
                        const config::DesktopLayout& before, const config::DesktopLayout& now) {
    const auto& blocks = now.monitor_sets;
    std::vector<uint64_t> desktops(blocks.size() + 1, 0);
    std::vector<bool> present(blocks.size() + 1, false);
    size_t active = 0;
    auto carried = [&](uint64_t d) {
        // A value wider than 32 bits cannot pass through the layout rule and is kept as it is.
        return d > UINT32_MAX ? d : desktop_after_layout_change(uint32_t(d), before, now).value_or(d);
    };
    // The primary set on a folded desktop goes back to its first below.
    if (!set_desktops.empty())
        desktops[0] = set_desktops[0] < primary_desktop_count(before) ? carried(set_desktops[0]) : set_desktops[0];
    for (size_t i = 0; i < blocks.size(); ++i) {
        // A set whose output is new starts on its block's first desktop and absent.
        desktops[i + 1] = blocks[i].first;
        auto was = std::ranges::find(before.monitor_sets, blocks[i].output, &config::MonitorSet::output);
        if (was == before.monitor_sets.end()) continue;
        const size_t old = size_t(was - before.monitor_sets.begin()) + 1;
        if (old < set_desktops.size()) desktops[i + 1] = carried(set_desktops[old]);
        present[i + 1] = old < set_present.size() && set_present[old];
        // The active set follows its output; if that output is gone, the primary set becomes
        // active.
        if (active_set == old) active = i + 1;
    }
    set_desktops = std::move(desktops);
    set_present = std::move(present);
    active_set = active;
    normalise_set_desktops(set_desktops, set_present, now);
}

void normalise_set_desktops(std::vector<uint64_t>& set_desktops, std::vector<bool>& set_present,
                            const config::DesktopLayout& layout) {
    const auto& blocks = layout.monitor_sets;
    // Resizing drops sets whose blocks are gone and adds absent ones on desktop 0.
    set_desktops.resize(blocks.size() + 1, 0);
    set_present.resize(blocks.size() + 1, false);
    set_present[0] = true;
    if (set_desktops[0] >= primary_desktop_count(layout)) set_desktops[0] = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        uint64_t& d = set_desktops[i + 1];
        // `d - first` is tested only once `d >= first` holds, so the subtraction cannot wrap:
        // block at 4 of 2 turns 7 into 4.
        if (d < blocks[i].first || d - blocks[i].first >= blocks[i].count) d = blocks[i].first;
    }
}

}  // namespace halvane::wm
