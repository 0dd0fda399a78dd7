#include "wm/clientlist.h"

#include <algorithm>

namespace halvane::wm {

namespace {
constexpr uint32_t STICKY_DESKTOP = 0xFFFFFFFF;
}

size_t set_of_desktop(uint64_t d, const ListingFacts& f) {
    for (size_t i = 0; i < f.monitor_blocks.size(); ++i) {
        const DesktopRange& b = f.monitor_blocks[i];
        if (d >= b.first && d < b.first + b.count) {
            size_t s = i + 1;
            return s < f.set_present.size() && f.set_present[s] ? s : 0;
        }
    }
    return 0;
}

bool listed_in_client_list(std::optional<uint32_t> desktop, const ListingFacts& f) {
    if (!desktop || *desktop == STICKY_DESKTOP) return true;
    uint64_t d = *desktop;
    size_t s = set_of_desktop(d, f);
    if (s < f.set_desktops.size() && f.set_desktops[s] == d) return true;
    return std::find(f.hidden.begin(), f.hidden.end(), d) == f.hidden.end();
}

std::vector<NetState> net_wm_state_list(const StateFlags& f) {
    std::vector<NetState> out;
    if (f.above) out.push_back(NetState::Above);
    if (f.below) out.push_back(NetState::Below);
    if (f.skip_taskbar) out.push_back(NetState::SkipTaskbar);
    if (f.skip_pager) out.push_back(NetState::SkipPager);
    if (f.sticky) out.push_back(NetState::Sticky);
    if (f.iconified) out.push_back(NetState::Hidden);
    if (f.shaded) out.push_back(NetState::Shaded);
    if (f.maximized) {
        out.push_back(NetState::MaximizedVert);
        out.push_back(NetState::MaximizedHorz);
    }
    if (f.fullscreen) out.push_back(NetState::Fullscreen);
    if (f.demands_attention) out.push_back(NetState::DemandsAttention);
    return out;
}

}  // namespace halvane::wm
