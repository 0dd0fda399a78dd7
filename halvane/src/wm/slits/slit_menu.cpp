// The slit menu and what its rows do: a slit moved to another edge, a dock
// application moved along its slit (the new order saved to the slitlist) or
// sent into another slit.
#include <algorithm>

#include "config/slitlist.h"
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::slits";
}  // namespace

Result<void> Wm::open_slit_menu(size_t slit, std::optional<Window> dockapp, int16_t x, int16_t y) {
    if (slit >= slits.size()) return {};
    return open_menu(slits::menu_rows(slits, slit, dockapp), {}, x, y);
}

Result<void> Wm::set_slit_edge(size_t slit, SlitEdge edge) {
    if (slit >= slits.size()) return {};
    slits[slit].edge = edge;
    return relayout_slit(slit);
}

Result<void> Wm::move_dockapp(size_t slit, Window w, bool up) {
    if (slit >= slits.size()) return {};
    if (!slits::move_dockapp(slits[slit].dockapps, w, up)) return {};
    if (auto r = relayout_slit(slit); !r) return r;
    std::vector<std::string> order = slits::saved_order(slits[slit].dockapps, config.slitlist);
    if (auto r = config::save_slitlist(order); !r) log::warn(TARGET, "could not save slitlist order: {}", r.error().message);
    // Dock applications that arrive later are placed by the new order even
    // when it could not be saved.
    config.slitlist = std::move(order);
    return {};
}

Result<void> Wm::send_dockapp(size_t slit, Window w) {
    auto it = dockapp_slits.find(w);
    if (it == dockapp_slits.end()) return {};
    size_t from = it->second;
    if (from == slit || from >= slits.size() || slit >= slits.size()) return {};
    auto& apps = slits[from].dockapps;
    auto pos = std::find_if(apps.begin(), apps.end(), [&](const Dockapp& d) { return d.window == w; });
    if (pos == apps.end()) return {};
    size_t old_place = size_t(pos - apps.begin());
    Dockapp moving = std::move(*pos);
    apps.erase(pos);
    // Leaving the old slit unmaps it there; that is not the application leaving.
    expected_dockapp_unmaps.insert(w);
    auto moved = conn->reparent_window(w, slits[slit].window, 0, 0);
    if (moved) moved = conn->map_window(w);
    if (!moved) {
        // Back into the old slit, so it is held by some slit whatever happened.
        expected_dockapp_unmaps.erase(w);
        apps.insert(apps.begin() + std::ptrdiff_t(old_place), std::move(moving));
        return moved;
    }
    slits[slit].dockapps.push_back(std::move(moving));
    it->second = slit;
    order_slit(slit);
    auto r = relayout_slit(from);
    auto r2 = relayout_slit(slit);
    if (!r) return r;
    if (!r2) return r2;
    log::debug(TARGET, "sent dockapp 0x{:x} from slit {} to slit {}", w, from, slit);
    return {};
}

}  // namespace halvane::wm
