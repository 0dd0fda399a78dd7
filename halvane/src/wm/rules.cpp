// Window rules at manage time: every matching [[window-rule]] merged, then
// applied once to the new window's group. Rules are not applied again later.
#include "log.h"
#include "wm/model/rules.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

// A new decoration keeps the client's size: the frame grows or shrinks
// around it, and the members move to the new insets.
Result<void> change_decor(Wm& wm, GroupId id, config::Decor to) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end() || it->second.decor == to) return {};
    Group& g = it->second;
    const Insets from_in = frame_insets(wm.config, g.decor);
    const Insets to_in = frame_insets(wm.config, to);
    DecorChange change = decor_change(g.width, g.height, from_in, to_in);
    g.decor = to;
    g.width = change.frame.w;
    g.height = g.unshaded_height = change.frame.h;
    if (!to.titlebar) {
        g.buttons.clear();
        g.tabs.clear();
        g.icons.clear();
        g.pressed.reset();
    }
    x::WindowChanges fch;
    fch.width = g.width;
    fch.height = g.height;
    if (auto r = wm.conn->configure_window(g.frame, fch); !r) return r;
    if (auto r = place_members(wm, g, change.client); !r) return r;
    if (auto shown = wm.active_window_of_group(id))
        if (auto r = wm.redraw_group_frame(*shown); !r) return r;
    if (auto r = wm.publish_frame_extents(id); !r) return r;
    if (auto r = wm.shape_frame_corners(id); !r) return r;
    if (auto r = wm.send_synthetic_configure(id); !r) return r;
    log::debug(TARGET, "group {} decor → {} (frame {}x{})", id, to, change.frame.w, change.frame.h);
    return {};
}

// Position and client size from a rule, the size held to the window's hints
// as any other request is; the synthetic ConfigureNotify comes at the end of
// managing.
Result<void> change_geometry(Wm& wm, Window w, GroupId id, const config::WindowRule& m) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end()) return {};
    const Group& g = it->second;
    const Insets in = frame_insets(wm.config, g.decor);
    Size frame = rule_frame_size(g.width, g.height, in, m.width, m.height);
    if (const SizeConstraint fit = wm.size_constraint(w)) {
        const Size client = fit(client_area(frame.w, frame.h, in), SizeLead::Fit);
        frame = frame_for_client(client.w, client.h, in);
    }
    FrameGeometry to{m.x.value_or(g.x), m.y.value_or(g.y), frame.w, frame.h, frame.h, g.shaded};
    return configure_group(wm, id, ConfigureOutcome{to, client_area(frame.w, frame.h, in)});
}
}  // namespace

Result<bool> Wm::apply_window_rules(Window w, std::string_view window_class, std::string_view instance,
                                    std::string_view title, bool restored) {
    auto merged = merge_window_rules(config.window_rules, window_class, instance, title);
    if (!merged) return false;
    const config::WindowRule& m = *merged;
    const bool skip_grouping = m.skip_grouping.value_or(false);
    log::debug(TARGET, "window-rule match for 0x{:x} (class={} instance={})", w, window_class, instance);
    auto cit = clients.find(w);
    if (cit == clients.end()) return skip_grouping;
    GroupId id = cit->second.group;

    if (m.fullscreen)
        if (auto it = groups.find(id); it != groups.end()) it->second.fullscreen_rule = m.fullscreen;
    if (m.decor)
        if (auto r = change_decor(*this, id, *m.decor); !r) return fail(r.error());
    // Where a restored window is and what state it is in were the user's
    // since, under this manager or another: placed once already.
    if (restored) return skip_grouping;
    if (m.x || m.y || m.width || m.height)
        if (auto r = change_geometry(*this, w, id, m); !r) return fail(r.error());
    // No configured count reaches STICKY: such a desktop is as far out of
    // range as any other, not a request to stick.
    if (m.desktop && *m.desktop < STICKY)
        if (auto r = move_group_to_desktop(w, uint32_t(*m.desktop)); !r) return fail(r.error());
    // A new group is never sticky, maximized, shaded or above: each toggle
    // turns its state on.
    const std::pair<const std::optional<bool>&, Result<void> (Wm::*)(Window)> toggles[] = {
        {m.sticky, &Wm::toggle_sticky},
        {m.maximized, &Wm::toggle_maximize},
        {m.shaded, &Wm::toggle_shade},
        {m.above, &Wm::toggle_above},
    };
    for (const auto& [wanted, toggle] : toggles)
        if (wanted.value_or(false))
            if (auto r = (this->*toggle)(w); !r) return fail(r.error());
    return skip_grouping;
}

}  // namespace halvane::wm
