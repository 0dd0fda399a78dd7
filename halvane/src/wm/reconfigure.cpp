// Reconfigure: every configuration file read again and applied to the
// running manager; the managed windows keep their size and place on screen,
// and the new configuration stays in force even when a later step fails.
#include "config/files.h"
#include "ewmh.h"
#include "log.h"
#include "profile.h"
#include "wm/wm.h"
#include "x/resources.h"

namespace halvane::wm {

namespace {
// A frame laid out anew for the insets of the new configuration (`before`:
// the old one's): the client keeps its size and its place on screen; a
// maximized or fullscreen frame keeps filling its area and the client takes
// what the insets leave. The geometries kept for a later restore move the
// same way, so restoring gives the client its old size back.
Result<void> reinset_group(Wm& wm, GroupId id, const FrameStyle& before) {
    auto it = wm.groups.find(id);
    if (it == wm.groups.end()) return {};
    Group& g = it->second;
    const FrameStyle now = frame_style(wm.config);
    const config::Decor restored_decor = g.fullscreen ? g.fullscreen->saved_decor : g.decor;
    const Insets restored_from = frame_insets(before, restored_decor), restored_to = frame_insets(now, restored_decor);
    if (g.maximized) g.maximized = reinset_frame(*g.maximized, restored_from, restored_to);
    if (g.fullscreen) g.fullscreen->saved = reinset_frame(g.fullscreen->saved, restored_from, restored_to);
    const Insets from = frame_insets(before, g.decor), to = frame_insets(now, g.decor);
    if (from == to) return {};
    Rect f{g.x, g.y, g.width, g.shaded ? g.unshaded_height : g.height};
    if (!g.maximized && !g.fullscreen) f = reinset_frame(f, from, to);
    const FrameGeometry geometry{f.x, f.y, f.w, g.shaded ? to.top : f.h, f.h, g.shaded};
    // The members move to the new insets inside the frame.
    if (auto r = configure_group(wm, id, ConfigureOutcome{geometry, client_area(f.w, f.h, to)}); !r) return r;
    if (auto r = wm.publish_frame_extents(id); !r) return r;
    return wm.send_synthetic_configure(id);
}
}  // namespace

Result<void> Wm::reconfigure() {
    if (auto r = refresh_monitors(); !r) return r;
    const FrameStyle style_before = frame_style(config);
    const uint32_t old_desktop_color = config.desktop_color;
    const std::vector<std::string> old_backgrounds = config.desktops.backgrounds;
    const config::DesktopLayout layout_before = config.desktops;
    config = config::Config::load(config::config_dir(), x::resource_manager_text(*conn, root), &config_last_good);
    renderer.release_styles();
    // Windows and shown desktops keep their places within their sets before
    // the sets are evaluated, which reads where each window is.
    carry_desktop_sets(layout_before);
    if (auto r = carry_groups_to_layout(layout_before); !r) return r;
    if (auto r = refresh_monitor_sets(std::vector<monitor::Monitor>(monitors)); !r) return r;
    // Panels read the names beside the desktop count.
    if (auto r = ewmh::set_desktop_names(*conn, atoms, root, config.desktops.names); !r) return r;
    // _NET_WORKAREA holds one rectangle per desktop of the new layout.
    if (auto r = rescan_struts(); !r) return r;

    if (config.pager) {
        if (auto r = create_pager_windows(); !r) return r;
        if (auto r = redraw_pager(); !r) return r;
    } else {
        for (const PagerWindow& p : std::exchange(pager_windows, {})) {
            stacking.remove(p.window);
            if (auto r = conn->destroy_window(p.window); !r) return r;
        }
    }
    if (auto r = write_client_list(); !r) return r;
    if (auto r = reconfigure_slits(); !r) return r;
    if (auto r = rebuild_key_bindings(); !r) return r;
    if (auto r = grab_mouse_bindings(); !r) return r;

    // Frames: new insets, corners, border colours and title bars.
    std::optional<GroupId> focused_group;
    if (focused && clients.contains(*focused)) focused_group = group_id_of(*focused);
    std::vector<GroupId> ids;
    ids.reserve(groups.size());
    for (const auto& entry : groups) ids.push_back(entry.first);
    for (GroupId id : ids) {
        if (auto r = reinset_group(*this, id, style_before); !r) return r;
        if (auto r = clear_frame_shape(id); !r) return r;
        if (auto r = shape_frame_corners(id); !r) return r;
        auto it = groups.find(id);
        if (it == groups.end()) continue;
        const uint32_t colour = id == focused_group ? config.border_color_focused : config.border_color;
        if (auto r = paint_frame(*conn, it->second, colour); !r) return r;
        if (auto w = active_window_of_group(id))
            if (auto r = redraw_group_frame(*w); !r) return r;
    }
    coloured_group = focused_group;
    fresh_paints.clear();
    sent_title.reset();
    // A background image in force stays; the plain root takes the new colour
    // only when the background settings changed, so a wallpaper another
    // program set survives a reload.
    if (!background_key &&
        (config.desktop_color != old_desktop_color || config.desktops.backgrounds != old_backgrounds))
        if (auto r = reset_root_background(); !r) return r;

    if (auto r = show_config_warnings(); !r) return r;
    log::info("halvane::wm", "config reloaded (slits, keybindings, corners, theme re-applied)");
    return {};
}

}  // namespace halvane::wm
