#pragma once
// Pure rules, no X: the slit and dock-application records, which slit a new
// dock application joins, the slitlist order, the layout along an edge and the
// struts it publishes, where slit keyboard focus goes, the slit menu's rows
// and the order it saves after a move.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "action.h"
#include "common/rect.h"
#include "config/config.h"
#include "wm/model/menu.h"
#include "wm/model/struts.h"

namespace halvane::wm {

using config::SlitEdge;

// A swallowed dock application: the icon window it names, else its own window.
struct Dockapp {
    std::string class_;  // WM_CLASS class of the client window
    uint32_t window = 0;
    uint16_t width = 1, height = 1;  // when taken in; never 0
    std::string instance = {};       // WM_CLASS instance of the client window
    friend bool operator==(const Dockapp&, const Dockapp&) = default;
};

// One configured slit. The position in Wm.slits is its number, 0-based.
struct Slit {
    std::vector<Dockapp> dockapps;  // display order: left or top first
    Rect rect{0, 0, 1, 1};          // the slit window as last laid out
    std::optional<uint16_t> size;   // fixed thickness; none follows the dock applications
    uint32_t window = 0;
    bool mapped = false;  // shown: laid out with at least one dock application
    SlitEdge edge = SlitEdge::Right;
};

namespace slits {

struct Placement {
    uint32_t window = 0;
    int16_t x = 0, y = 0;  // relative to the slit window
    friend bool operator==(const Placement&, const Placement&) = default;
};

struct Layout {
    Rect rect;
    std::vector<Placement> placements;  // one per dock application, in list order
};

bool horizontal(SlitEdge edge);

// The slit centred on its edge of the monitor, dock applications end to end
// along it and centred across it (negative offsets when a fixed size is
// thinner than an application).
Layout layout(SlitEdge edge, std::optional<uint16_t> size, std::span<const Dockapp> apps, Rect monitor);

// The twelve _NET_WM_STRUT_PARTIAL values reserving the slit's edge of the
// screen; the first four are _NET_WM_STRUT.
std::array<uint32_t, 12> strut_values(SlitEdge edge, Rect slit, Extent screen);

// Exact byte equality with any element.
bool list_contains(std::string_view text, std::span<const std::string> list);

// Sorts stably by the first slitlist line naming each class, else by the first
// naming its instance (as other docks write the list); unlisted applications
// keep their arrival order behind the listed ones. An empty list changes nothing.
void order(std::vector<Dockapp>& apps, std::span<const std::string> slitlist);

// The slit a new dock application of `cls` joins (`slits` is not empty): the
// slit it asks for (clamped), else the first rule naming its class, else the
// first Right slit, else slit 0.
size_t choose_slit(std::span<const Slit> slits, std::optional<uint32_t> requested, std::string_view cls,
                   std::span<const config::SlitRule> rules);

// The first dock application whose placed rectangle holds the point (slit
// window coordinates).
std::optional<uint32_t> dockapp_at(const Layout& layout, std::span<const Dockapp> apps, int32_t x, int32_t y);

// Swaps the dock application with its neighbour towards the start (up) or the
// end; false when it is not there or already at that end.
bool move_dockapp(std::vector<Dockapp>& apps, uint32_t window, bool up);

// The slitlist after a move in one slit: that slit's classes in their new
// order, each once, then the other classes of the current order.
std::vector<std::string> saved_order(std::span<const Dockapp> apps, std::span<const std::string> current);

// The slit menu of `slit` (below slits.size()): for a clicked dock
// application its move rows and a send row per other slit, then the four
// edges with the slit's own marked. Labels count slits from 1.
std::vector<MenuRow> menu_rows(std::span<const Slit> slits, size_t slit, std::optional<uint32_t> dockapp);

// Where slit keyboard focus goes for a focus-slit target.
struct FocusNowhere {};  // nothing changes
struct FocusEnd {};      // the slit vanished or emptied: end it, refocusing
struct FocusAt {
    size_t slit = 0;
    size_t position = 0;
    friend bool operator==(const FocusAt&, const FocusAt&) = default;
};
using FocusStep = std::variant<FocusNowhere, FocusEnd, FocusAt>;
// `current` is the focused slit and dock window while slit focus is on.
struct FocusedDockapp {
    size_t slit = 0;
    uint32_t window = 0;
};
FocusStep focus_step(std::span<const Slit> slits, std::optional<FocusedDockapp> current, const SlitTarget& target);

}  // namespace slits
}  // namespace halvane::wm
