/*
 * Decides which windows the EWMH client lists include and builds a group's _NET_WM_STATE list from
 * its flags. Membership goes through desktop_is_shown for the set the desktop belongs to, so only
 * a hidden desktop that its set is not showing drops a window.
 */
#include "wm/model/clientlist.h"

#include <algorithm>

namespace halvane::wm {

size_t set_of_desktop(uint64_t d, const ListingFacts& f) { return set_of_desktop(d, f.monitor_blocks, f.set_present); }

bool listed_in_client_list(std::optional<uint32_t> desktop, const ListingFacts& f) {
    // An unknown group, or one on a desktop its set now shows, is always listed.
    if (!desktop || desktop_is_shown(*desktop, set_of_desktop(*desktop, f), f.set_desktops)) return true;
    return std::find(f.hidden.begin(), f.hidden.end(), uint64_t(*desktop)) == f.hidden.end();
}

std::vector<NetState> net_wm_state_list(const StateFlags& f) {
    // The order of these checks fixes the order written; an iconified group is written as Hidden.
    std::vector<NetState> out;
    if (f.above) out.push_back(NetState::Above);
    if (f.below) out.push_back(NetState::Below);
    if (f.skip_taskbar) out.push_back(NetState::SkipTaskbar);
    if (f.skip_pager) out.push_back(NetState::SkipPager);
    if (f.sticky) out.push_back(NetState::Sticky);
    if (f.iconified) out.push_back(NetState::Hidden);
    if (f.shaded) out.push_back(NetState::Shaded);
    if (f.maximized_vert) out.push_back(NetState::MaximizedVert);
    if (f.maximized_horz) out.push_back(NetState::MaximizedHorz);
    if (f.fullscreen) out.push_back(NetState::Fullscreen);
    if (f.demands_attention) out.push_back(NetState::DemandsAttention);
    return out;
}

}  // namespace halvane::wm
