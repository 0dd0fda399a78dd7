/*
 * Steps focus through candidate groups for next and previous window. cycle_step keeps the order in
 * CycleState between presses while focus still rests where the last step left it, so repeated
 * presses go round every candidate. Otherwise it takes the order afresh from the press's
 * candidates and starts from the focused group.
 */
#include "wm/model/cycling.h"

#include <algorithm>

namespace halvane::wm {

namespace workspace {
bool all_ids_in(std::span<const uint32_t> ids, std::span<const uint32_t> list) {
    // Each id is found by a linear search, so an empty `ids` gives true.
    return std::all_of(ids.begin(), ids.end(),
                       [&](uint32_t id) { return std::find(list.begin(), list.end(), id) != list.end(); });
}
}  // namespace workspace

std::optional<uint32_t> cycle_step(CycleState& state, const CyclePress& press) {
    const auto& candidates = press.candidates;
    if (candidates.empty()) return std::nullopt;
    if (candidates.size() == 1) {
        // With one candidate a press does nothing only when that candidate already has focus and
        // is not iconified; otherwise it focuses it again.
        if (press.focused == candidates[0] && !press.focused_iconified) return std::nullopt;
        return candidates[0];
    }
    auto is_candidate = [&](uint32_t id) { return std::find(candidates.begin(), candidates.end(), id) != candidates.end(); };
    // The saved order is kept only for the same variant, with focus still on the last stop, at
    // least two of its groups still candidates and no new candidate missing from it.
    const bool frozen = press.focused && press.on_monitor == state.on_monitor && state.pos < state.list.size() &&
                        state.list[state.pos] == *press.focused &&
                        std::count_if(state.list.begin(), state.list.end(), is_candidate) >= 2 &&
                        workspace::all_ids_in(candidates, state.list);
    if (!frozen) {
        state.list = candidates;
        auto at = press.focused ? std::find(candidates.begin(), candidates.end(), *press.focused) : candidates.end();
        // A focused group missing from the candidates starts the walk at index 0.
        state.pos = at == candidates.end() ? 0 : size_t(at - candidates.begin());
        state.on_monitor = press.on_monitor;
    }
    const size_t n = state.list.size();
    // Going back is a step of n - 1 modulo n: with four entries, position 0 goes to 3.
    const size_t step = press.forward ? 1 : n - 1;
    size_t pos = state.pos;
    for (size_t i = 0; i < n; ++i) {
        pos = (pos + step) % n;
        // A saved order may hold groups that are no longer candidates; the walk skips them.
        if (!is_candidate(state.list[pos])) continue;
        state.pos = pos;
        return state.list[pos];
    }
    return std::nullopt;
}

}  // namespace halvane::wm
