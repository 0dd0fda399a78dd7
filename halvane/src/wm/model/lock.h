#pragma once
// Pure rules, no X: the window lock. Which windows and groups may show while
// the screen is pinned to one group, and what the lock banner says.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/rect.h"
#include "config/config.h"
#include "wm/model/slits.h"

namespace halvane::wm::lock {

// What the chain walk needs of one managed client.
struct ChainLink {
    uint32_t group = 0;
    std::optional<uint32_t> transient_for;
};
// A window's link, or nothing when it is not a managed client.
using LinkOf = std::function<std::optional<ChainLink>(uint32_t window)>;

// The most windows one chain looks at, the first window included: a cycle or
// a long line of dialogs ends there.
inline constexpr size_t CHAIN_LIMIT = 8;

// Whether the window, or a WM_TRANSIENT_FOR ancestor within the limit,
// belongs to the locked group.
bool chain_reaches(uint32_t window, uint32_t locked, const LinkOf& link_of);

// Whether a group with these members may show: some member's chain reaches
// the locked group. A group without members may not.
bool group_permitted(std::span<const uint32_t> members, uint32_t locked, const LinkOf& link_of);

// The rectangles the shields cover: each shown slit's, in slit order.
std::vector<Rect> collect_slit_rects(std::span<const Slit> slits);

// The lock banner: names the first [keys] binding of lock-window, else the
// first such chord after the leader.
std::string banner_text(const config::BindingPairs& keys, const config::BindingPairs& chords,
                        std::string_view chord_leader);

}  // namespace halvane::wm::lock
