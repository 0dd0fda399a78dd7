#include "wm/model/adoption.h"

#include <algorithm>
#include <map>

namespace halvane::wm {

std::optional<SavedTab> parse_saved_tab(std::span<const uint32_t> v, uint32_t window) {
    if (v.empty()) return std::nullopt;
    return SavedTab{v[0], v.size() > 1 ? v[1] : 0, window, v.size() > 2 && v[2] == 1};
}

bool adoptable(uint8_t map_state, uint8_t format, std::span<const uint32_t> wm_state) {
    if (map_state != 0) return true;
    constexpr uint32_t iconic = 3;
    return format == 32 && !wm_state.empty() && wm_state[0] == iconic;
}

std::optional<uint64_t> restored_current_desktop(std::span<const uint32_t> value, uint64_t desktop_count) {
    if (value.empty() || value[0] >= desktop_count) return std::nullopt;
    return value[0];
}

std::vector<std::vector<SavedTab>> saved_groups(std::span<const SavedTab> tabs) {
    std::vector<std::vector<SavedTab>> groups;
    std::map<uint32_t, size_t> index;
    for (const SavedTab& t : tabs) {
        auto [it, fresh] = index.try_emplace(t.group, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(t);
    }
    for (auto& g : groups)
        std::stable_sort(g.begin(), g.end(), [](const SavedTab& a, const SavedTab& b) { return a.tab < b.tab; });
    return groups;
}

std::vector<uint32_t> reorder_members(std::span<const uint32_t> members, std::span<const SavedTab> sorted) {
    auto rank = [&](uint32_t w) {
        for (size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i].window == w) return i;
        return sorted.size();
    };
    std::vector<uint32_t> out(members.begin(), members.end());
    std::stable_sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) { return rank(a) < rank(b); });
    return out;
}

}  // namespace halvane::wm
