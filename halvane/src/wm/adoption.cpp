// Adopting the windows already on screen at start-up: after a restart the
// previous image's clients come back from the save-set, and their groups and
// desktops are rebuilt from _HALVANE_GROUP and _NET_WM_DESKTOP (the rules are
// model/adoption.h).
#include <algorithm>
#include <set>
#include <variant>

#include "icccm.h"
#include "log.h"
#include "wm/model/adoption.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
}

Result<void> Wm::adopt_existing_windows(x::Cookie had_active, const LeftBy& left_by) {
    // The window that has the focus: one a client focused since the manager
    // before ended. Asked first, so its answer comes with the tree's.
    auto focus = conn->get_input_focus_request();
    auto tree = conn->query_tree(root);
    if (!tree) return fail(Error(tree.error()));

    // Every read of every window goes out before the first reply is taken:
    // adoption waits on the server once, not once per read. A client's
    // events are selected before its reads, as for a new window; the
    // manager's own windows keep what they select.
    for (Window child : tree->children) {
        if (!conn->made_here(child))
            if (auto r = select_client_events(child); !r) return r;
        send_manage_reads(child);
        conn->read_ahead_property(child, atoms.WM_STATE, atoms.WM_STATE, 0, 2);
        conn->read_ahead_property(child, atoms.HALVANE_GROUP, x::atom::ANY, 0, 3);
        conn->read_ahead_property(child, atoms.NET_WM_DESKTOP, x::atom::ANY, 0, 1);
    }

    // None, PointerRoot and the root are no managed window: passed over below.
    std::vector<Window> had_focus;
    if (focus)
        if (auto w = conn->get_input_focus_reply(*focus)) had_focus.push_back(*w);
    if (auto active = conn->get_property_reply(had_active); active && active->format == x::format::CARD32)
        if (auto v = active->values32(); !v.empty() && v[0] != 0) had_focus.push_back(v[0]);

    struct Dock {
        Window window;
        icccm::DockHints hints;
        bool mapped;
    };
    std::vector<Dock> docks;
    std::set<Window> dock_windows;
    std::vector<std::pair<Window, uint8_t>> candidates;
    for (Window child : tree->children) {
        auto attrs = conn->get_window_attributes(child);
        if (!attrs) {
            if (attrs.error().is_x_error()) continue;
            return fail(Error(attrs.error()));
        }
        if (attrs->window_class == x::WindowClass::InputOnly || attrs->override_redirect) {
            if (auto r = deselect_client_events(child); !r) return r;
            continue;
        }
        icccm::DockHints hints = icccm::dock_app_hints(*conn, child);
        if (hints.starts_withdrawn) {
            dock_windows.insert(hints.has_icon_window ? hints.icon_window : child);
            docks.push_back({child, hints, attrs->map_state != x::map_state::UNMAPPED});
            continue;
        }
        candidates.emplace_back(child, attrs->map_state);
    }

    // Map requests already here (see adoptable).
    withdrawal_queued(0);
    auto map_queued = [&](Window w) {
        return std::ranges::any_of(read_ahead, [&](const x::Event& ev) {
            auto* m = std::get_if<x::MapRequestEvent>(&ev);
            return m && m->window == w;
        });
    };

    std::vector<SavedTab> saved;
    // The desktop each window was left on; for one another manager placed,
    // whether that manager showed it.
    struct SavedDesktop {
        Window window;
        uint32_t desktop;
        std::optional<bool> shown_by_another;
    };
    std::vector<SavedDesktop> saved_desktops;
    std::vector<Window> iconic;
    size_t adopted = 0;
    for (auto [w, map_state] : candidates) {
        if (dock_windows.contains(w)) {
            if (auto r = deselect_client_events(w); !r) return r;
            continue;
        }
        auto st = conn->get_property(w, atoms.WM_STATE, atoms.WM_STATE, 0, 2);
        std::vector<uint32_t> state = st ? st->values32() : std::vector<uint32_t>{};
        const bool mapped = map_state != x::map_state::UNMAPPED;
        if (!mapped && !(st && adoptable(map_state, map_queued(w), st->format, state))) {
            // Shown by the manager before and taken down by its program as
            // it left (Tk does so with a dialog): mapped again later, it is
            // as one adopted.
            if (st && left_shown(st->format, state)) {
                taken_over.adopted.insert(w);
                taken_over.placed.insert(w);
            }
            if (auto r = deselect_client_events(w); !r) return r;
            continue;
        }
        // Placed by a manager before, this one or another: where it is and
        // what state it is in were its user's since.
        const bool placed = st && st->format == x::format::CARD32 && !state.empty() && state[0] != 0;
        // Marks of this program's, left on it before another manager took it,
        // tell of groups that manager undid.
        std::optional<SavedTab> tab;
        if (left_by.own)
            if (auto g = get_property_u32_list(w, atoms.HALVANE_GROUP, 3)) tab = parse_saved_tab(*g, w);
        if (tab) saved.push_back(*tab);
        // Minimized by the manager before, this one or another: it comes
        // back minimized.
        auto states = get_property_u32_list(w, atoms.NET_WM_STATE, 16);
        auto listed = [&](uint32_t a) { return states && std::ranges::find(*states, a) != states->end(); };
        LeftStates left{.hidden = listed(atoms.NET_WM_STATE_HIDDEN), .shaded = listed(atoms.NET_WM_STATE_SHADED)};
        if (auto d = get_property_u32_list(w, atoms.NET_WM_DESKTOP, 1)) {
            // At its place within its own set, as a reload keeps it.
            const uint32_t saved = (*d)[0];
            const auto moved = left_by.numbered_in
                                   ? desktop_after_layout_change(saved, *left_by.numbered_in, config.desktops)
                                   : std::nullopt;
            const uint32_t desktop = moved.value_or(saved);
            left.on_desktop_not_shown = left_on_desktop_not_shown(
                desktop, listed(atoms.NET_WM_STATE_STICKY), left_by.shown, desktop_is_shown(desktop));
            // A manager that named no desktop current is taken at the
            // window's word, as one that numbered desktops as this one does.
            std::optional<bool> shown_by_another;
            if (!left_by.own && left_by.shown && placed) shown_by_another = !left.on_desktop_not_shown;
            saved_desktops.push_back({w, desktop, shown_by_another});
        }
        if (left_minimized(state, left)) iconic.push_back(w);
        if (auto r = manage_window(w, tab.has_value() || placed, mapped, true); !r) return r;
        // Also one its program took down just now, which it maps again.
        taken_over.adopted.insert(w);
        if (placed) taken_over.placed.insert(w);
        ++adopted;
    }

    for (const Dock& d : docks) {
        if (auto r = swallow_dockapp(d.window, d.hints.has_icon_window, d.hints.icon_window); !r) return r;
        // The icon window is what shows, in a slit; a manager before may have
        // left the application's own window mapped on the root, a second
        // picture that nothing would move or close.
        if (d.mapped && d.hints.has_icon_window && d.hints.icon_window != d.window && !slits.empty())
            if (auto r = conn->unmap_window(d.window); !r) return r;
    }

    for (const auto& tabs : saved_groups(saved)) {
        if (tabs.size() < 2) continue;
        Window first = tabs.front().window;
        for (size_t i = 1; i < tabs.size(); ++i)
            if (auto r = merge_window_into(tabs[i].window, first); !r) return r;
        auto gid = group_id_of(first);
        if (!gid) continue;
        auto git = groups.find(*gid);
        if (git == groups.end()) continue;
        Group& g = git->second;
        std::optional<Window> shown = g.active_window();
        g.windows = reorder_members(g.windows, tabs);
        if (shown) {
            auto pos = std::find(g.windows.begin(), g.windows.end(), *shown);
            if (pos != g.windows.end()) g.active = size_t(pos - g.windows.begin());
        }
        if (auto r = publish_group_properties(*gid); !r) return r;
        if (shown)
            if (auto r = redraw_group_frame(*shown); !r) return r;
        // The tab shown before comes back shown; without a mark, the first.
        auto marked = std::ranges::find_if(tabs, &SavedTab::active);
        auto at = marked == tabs.end() ? g.windows.end() : std::ranges::find(g.windows, marked->window);
        if (auto r = select_tab(*gid, at == g.windows.end() ? 0 : size_t(at - g.windows.begin())); !r) return r;
    }

    // Another manager numbered its desktops for the whole screen: a window
    // it placed stays on the monitor it is on, on a desktop of the set shown
    // there, or on one not shown that cycling and the pager reach.
    auto after_another = [&](const Group& g, uint32_t d, bool shown) {
        const size_t set = set_frame_lies_on(g.frame_rect(), g.desktop);
        std::vector<uint64_t> own = desktops_of_set(set);
        std::erase_if(own, [&](uint64_t o) { return config::desktop_is_hidden(o, config.desktops); });
        return desktop_left_by_another(d, shown, own, desktop_shown_by(set));
    };
    // A dialog goes where the window it belongs to goes, whatever desktop
    // it was left on: that window's family moves whole.
    for (const SavedDesktop& s : saved_desktops) {
        auto g = group_of_window(s.window);
        if (!g || family_head(s.window) != group_id_of(s.window)) continue;
        // One its _NET_WM_STATE made sticky stays so.
        const uint32_t desktop = !s.shown_by_another ? s.desktop
                                 : g->desktop == STICKY ? STICKY
                                                        : after_another(*g, s.desktop, *s.shown_by_another);
        if (g->desktop == desktop) continue;
        if (auto r = move_group_to_desktop(s.window, desktop); !r) return r;
    }
    for (Window w : iconic)
        if (auto r = iconify_group(w); !r) return r;
    // Each window took the focus as it was managed, the last one keeping it:
    // the one that had it gets it back, if it is shown. A hidden tab a
    // program focused while no manager ran is passed over for the window
    // named active.
    taken_over.had_keys = had_focus;
    auto shown = std::ranges::find_if(had_focus, [&](Window w) {
        const Group* g = group_of_window(w);
        return g && g->active_window() == w && !g->iconified && group_is_shown(*g);
    });
    if (shown != had_focus.end())
        if (auto r = focus_window(*shown, FocusCause::InPlace); !r) return r;

    if (adopted != 0) log::info(TARGET, "adopted {} pre-existing window(s) on startup", adopted);
    if (auto r = end_batch(); !r) return r;
    return conn->flush();
}

}  // namespace halvane::wm
