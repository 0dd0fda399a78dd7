// Pager strips: one override-redirect window per present monitor set, a
// cell per desktop it shows, painted by the renderer (rules in
// model/pager.h).
#include <algorithm>

#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::create_pager_windows() {
    std::vector<PagerWindow> kept;
    for (PagerWindow& p : std::exchange(pager_windows, {})) {
        if (p.set < set_present.size() && set_present[p.set]) {
            kept.push_back(std::move(p));
            continue;
        }
        stacking.remove(p.window);
        if (auto r = conn->destroy_window(p.window); !r) {
            pager_windows = std::move(kept);
            return r;
        }
    }
    pager_windows = std::move(kept);
    for (size_t set = 0; set <= config.desktops.monitor_sets.size(); ++set) {
        if (set >= set_present.size() || !set_present[set]) continue;
        if (std::any_of(pager_windows.begin(), pager_windows.end(), [&](const PagerWindow& p) { return p.set == set; }))
            continue;
        auto id = conn->generate_id();
        if (!id) return fail(id.error());
        x::CreateWindowArgs args;
        args.id = *id;
        args.parent = root;
        args.window_class = x::WindowClass::InputOutput;
        args.visual = root_visual;
        args.attributes.background_pixel = PAGER_BACKGROUND;
        args.attributes.override_redirect = true;
        // FocusChange: a focus another client moves onto it goes back.
        args.attributes.event_mask = x::mask::EXPOSURE | x::mask::BUTTON_PRESS | x::mask::FOCUS_CHANGE;
        if (auto r = conn->create_window(args); !r) return r;
        const uint32_t dock = atoms.NET_WM_WINDOW_TYPE_DOCK;
        if (auto r = conn->change_property32(x::PropMode::Replace, *id, atoms.NET_WM_WINDOW_TYPE, x::atom::ATOM,
                                             std::span(&dock, 1));
            !r)
            return r;
        // Among the frames, on top of them: lifted with the panels, under a
        // fullscreen window over them.
        pager_windows.push_back(PagerWindow{{}, {}, set, *id});
        stacking.add(*id);
        if (auto r = restack_frame(*id, StackMode::Above); !r) return r;
        if (!fullscreen_layer.frames.empty()) layers_stale = true;
    }
    return {};
}

Result<void> Wm::redraw_pager() {
    if (!config.pager || pager_windows.empty()) return {};
    const config::DesktopFacts facts = facts_of(*this);
    for (PagerWindow& p : pager_windows) {
        const uint64_t current = p.set < set_desktops.size() ? set_desktops[p.set] : 0;
        PagerCells cells = workspace::pager_cells(desktops_of_set(p.set), current, config.desktops, facts);
        if (cells.desktops.empty()) {
            if (auto r = conn->unmap_window(p.window); !r) return r;
            continue;
        }
        render::PagerImage image =
            renderer.paint_pager(cells.labels, cells.current, PAGER_CELL_WIDTH, PAGER_HEIGHT, config.titlebar);
        if (image.pixels.empty()) continue;
        // Inside the work area: a panel's strut or a slit along the bottom
        // edge keeps the strip above it, not under it.
        auto [cx, cy] = rect_centre(monitor_of_set(p.set));
        const Rect area = work_area_at(cx, cy);
        x::WindowChanges place;
        place.x = area.x;
        place.y = workspace::pager_strip_y(area);
        place.width = image.width;
        place.height = PAGER_HEIGHT;
        if (auto r = conn->configure_window(p.window, place); !r) return r;
        if (auto r = conn->put_image(p.window, gc, image.width, PAGER_HEIGHT, 0, 0, depth, image.pixels); !r)
            return r;
        // Placed among the frames when it was made: a redraw leaves the
        // stack alone.
        if (auto r = conn->map_window(p.window); !r) return r;
        p.cells = std::move(image.cells);
        p.desktops = std::move(cells.desktops);
    }
    return {};
}

bool Wm::is_pager_strip(Window w) const {
    return std::ranges::any_of(pager_windows, [&](const PagerWindow& p) { return p.window == w; });
}

}  // namespace halvane::wm
