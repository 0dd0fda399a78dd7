/*
 * Decides what may show while the screen is pinned to one group, and what the lock banner says.
 * chain_reaches follows a window up its transient-for parents through the caller's lookup and
 * stops at the first one in the locked group. group_permitted lets a group show when any member's
 * walk succeeds, so a dialog of a locked window can bring its own group along. The banner names
 * the first key binding, then the first chord, whose action parses to ToggleLock.
 */
#include "wm/model/lock.h"

#include <fmt/format.h>

#include "action.h"

namespace halvane::wm::lock {

bool chain_reaches(uint32_t window, uint32_t locked, const LinkOf& link_of) {
    std::optional<uint32_t> current = window;
    // seen counts windows looked at, the first included, so at most CHAIN_LIMIT lookups happen; a
    // cycle A→B→A ends with false once the limit is reached, and an unmanaged window anywhere in
    // the chain ends it at once.
    for (size_t seen = 0; current && seen < CHAIN_LIMIT; ++seen) {
        auto link = link_of(*current);
        if (!link) return false;
        if (link->group == locked) return true;
        current = link->transient_for;
    }
    return false;
}

bool group_permitted(std::span<const uint32_t> members, uint32_t locked, const LinkOf& link_of) {
    for (uint32_t m : members)
        if (chain_reaches(m, locked, link_of)) return true;
    return false;
}

std::vector<Rect> collect_slit_rects(std::span<const Slit> slits) {
    std::vector<Rect> out;
    for (const Slit& s : slits)
        if (s.mapped) out.push_back(s.rect);
    return out;
}

std::string banner_text(const config::BindingPairs& keys, const config::BindingPairs& chords,
                        std::string_view chord_leader) {
    auto is_lock = [](const std::string& text) {
        auto a = Action::parse(text);
        return a && a->kind == Action::Kind::ToggleLock;
    };
    for (const auto& [combo, action] : keys)
        if (is_lock(action)) return fmt::format("Locked to this window — {} unlocks", combo);
    for (const auto& [key, action] : chords)
        if (is_lock(action)) return fmt::format("Locked to this window — {} then {} unlocks", chord_leader, key);
    return "Locked to this window — bind lock-window to unlock";
}

}  // namespace halvane::wm::lock
