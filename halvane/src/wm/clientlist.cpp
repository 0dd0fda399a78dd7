// Publishing the client lists on the root and a group's _NET_WM_STATE, by
// the rules of model/clientlist.h.
#include <algorithm>

#include "ewmh.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
// The facts the listing rule reads; `blocks` holds the desktop ranges.
ListingFacts listing_facts(const Wm& wm, std::vector<DesktopRange>& blocks) {
    blocks.clear();
    for (const auto& set : wm.config.desktops.monitor_sets) blocks.push_back({set.first, set.count});
    return ListingFacts{blocks, wm.set_desktops, wm.set_present, wm.config.desktops.hidden};
}
}  // namespace

bool Wm::listed_in_client_list(Window, const Client& c) const {
    std::vector<DesktopRange> blocks;
    ListingFacts f = listing_facts(*this, blocks);
    std::optional<uint32_t> desktop;
    if (!groups.empty())
        if (auto g = groups.find(c.group); g != groups.end()) desktop = g->second.desktop;
    return wm::listed_in_client_list(desktop, f);
}

Result<void> Wm::write_client_list() {
    client_list_stale = true;
    return {};
}

namespace {
// One root list, written only when it changed: new windows at its end are
// appended, which spares the server and every pager a copy of the whole list.
Result<void> publish_list(x::Conn& conn, Window root, x::Atom atom, std::vector<Window> list,
                          std::vector<Window>& published) {
    if (list == published) return {};
    bool grew = list.size() > published.size() && std::equal(published.begin(), published.end(), list.begin());
    if (grew) {
        std::span<const Window> added(list.begin() + std::ptrdiff_t(published.size()), list.end());
        if (auto r = conn.change_property32(x::PropMode::Append, root, atom, x::atom::WINDOW, added); !r) return r;
    } else if (auto r = conn.change_property32(x::PropMode::Replace, root, atom, x::atom::WINDOW, list); !r) {
        return r;
    }
    published = std::move(list);
    return {};
}
}  // namespace

Result<void> Wm::publish_client_lists() {
    if (!client_list_stale) return {};
    client_list_stale = false;
    std::vector<DesktopRange> blocks;
    ListingFacts f = listing_facts(*this, blocks);
    auto listed = [&](const Client& c) {
        std::optional<uint32_t> desktop;
        if (auto g = groups.find(c.group); g != groups.end()) desktop = g->second.desktop;
        return wm::listed_in_client_list(desktop, f);
    };
    std::vector<Window> list;
    list.reserve(client_order.size());
    for (Window w : client_order)
        if (auto c = clients.find(w); c != clients.end()) {
            c->second.published = listed(c->second);
            if (c->second.published) list.push_back(w);
        }
    // Bottom to top: the frames as stacked, a group's tabs in their order.
    std::vector<Window> stack;
    stack.reserve(list.size());
    for (Window frame : stacking.bottom_to_top())
        if (auto fg = frames.find(frame); fg != frames.end())
            if (auto g = groups.find(fg->second); g != groups.end())
                for (Window m : g->second.windows)
                    if (auto c = clients.find(m); c != clients.end() && listed(c->second)) stack.push_back(m);
    // A send that fails leaves them to be written again.
    auto failed = [&](Result<void> r) {
        client_list_stale = true;
        return r;
    };
    // The window named active is named no more before the lists leave it
    // out (withdrawn, or on a hidden desktop no longer shown); the one the
    // focus goes to is named once they hold it.
    if (named_active) {
        auto c = clients.find(*named_active);
        if (c == clients.end() || !c->second.published) {
            if (auto r = ewmh::set_active_window(*conn, atoms, root, std::nullopt); !r) return failed(r);
            named_active.reset();
            active_pending = true;
        }
    }
    if (auto r = publish_list(*conn, root, atoms.NET_CLIENT_LIST, std::move(list), published_clients); !r)
        return failed(r);
    if (auto r = publish_list(*conn, root, atoms.NET_CLIENT_LIST_STACKING, std::move(stack), published_stacking); !r)
        return failed(r);
    return {};
}

Result<void> Wm::write_net_wm_state(GroupId id) const {
    auto it = groups.find(id);
    if (it == groups.end()) return {};
    const Group& g = it->second;
    StateFlags f;
    f.above = g.above;
    f.below = g.below;
    f.skip_taskbar = g.skip_taskbar;
    f.skip_pager = g.skip_pager;
    f.sticky = g.desktop == STICKY;
    f.iconified = g.iconified;
    f.shaded = g.shaded;
    f.maximized_vert = g.maximized && g.maximized_axes.vert;
    f.maximized_horz = g.maximized && g.maximized_axes.horz;
    f.fullscreen = g.fullscreen.has_value();
    f.demands_attention = g.demands_attention;
    std::vector<x::Atom> list;
    for (NetState s : net_wm_state_list(f)) {
        switch (s) {
        case NetState::Above: list.push_back(atoms.NET_WM_STATE_ABOVE); break;
        case NetState::Below: list.push_back(atoms.NET_WM_STATE_BELOW); break;
        case NetState::SkipTaskbar: list.push_back(atoms.NET_WM_STATE_SKIP_TASKBAR); break;
        case NetState::SkipPager: list.push_back(atoms.NET_WM_STATE_SKIP_PAGER); break;
        case NetState::Sticky: list.push_back(atoms.NET_WM_STATE_STICKY); break;
        case NetState::Hidden: list.push_back(atoms.NET_WM_STATE_HIDDEN); break;
        case NetState::Shaded: list.push_back(atoms.NET_WM_STATE_SHADED); break;
        case NetState::MaximizedVert: list.push_back(atoms.NET_WM_STATE_MAXIMIZED_VERT); break;
        case NetState::MaximizedHorz: list.push_back(atoms.NET_WM_STATE_MAXIMIZED_HORZ); break;
        case NetState::Fullscreen: list.push_back(atoms.NET_WM_STATE_FULLSCREEN); break;
        case NetState::DemandsAttention: list.push_back(atoms.NET_WM_STATE_DEMANDS_ATTENTION); break;
        }
    }
    // A modal dialog's own state goes with its window: a restart in place
    // reads it back from there.
    for (Window m : std::vector<Window>(g.windows)) {
        auto c = clients.find(m);
        const bool modal = c != clients.end() && c->second.modal;
        if (modal) list.push_back(atoms.NET_WM_STATE_MODAL);
        auto r = conn->change_property32(x::PropMode::Replace, m, atoms.NET_WM_STATE, x::atom::ATOM, list);
        if (modal) list.pop_back();
        if (!r) return r;
    }
    return {};
}

}  // namespace halvane::wm
