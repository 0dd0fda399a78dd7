#pragma once
// A tabbed group: one frame, its member windows in tab order, the active tab,
// its geometry, desktop, decoration and state flags.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "common/rect.h"
#include "config/rules.h"
#include "config/types.h"
#include "render/renderer.h"
#include "wm/client.h"
#include "wm/model/desktops.h"
#include "wm/model/states.h"
#include "wm/model/tabs.h"
#include "x/conn.h"

namespace halvane::wm {

struct FullscreenState {
    config::Decor saved_decor;
    Rect saved;  // the frame geometry before
    config::FullscreenMode mode;
    bool promoted = false;
    // The client size its client asked for while fullscreen, or was made at
    // when it went fullscreen before it was first shown: what it leaves at.
    std::optional<Size> asked;
};

struct Group {
    std::vector<x::Window> windows;            // tab order; never empty while the group exists
    std::vector<render::ButtonHit> buttons;    // of the last paint, frame coordinates
    std::vector<HitRect> tabs;
    std::vector<HitRect> icons;
    size_t active = 0;
    std::optional<FullscreenState> fullscreen;
    x::Window frame = 0;
    uint32_t desktop = 0;  // or STICKY
    std::optional<Rect> maximized;  // the geometry to restore
    // The axes it is maximized on while `maximized` is present; `maximized`
    // holds the extent to restore on each of them.
    MaxAxes maximized_axes;
    std::optional<std::pair<uint16_t, uint16_t>> shape_size;  // size the corner mask was built for
    uint32_t painted_at = 0;  // request sequence of the last title-bar paint
    // The frame has its client's 32-bit visual: its pixels carry alpha.
    bool argb = false;
    config::Decor decor;
    int16_t x = 0, y = 0;
    uint16_t width = 1, height = 1;
    uint16_t unshaded_height = 1;
    bool above = false;
    bool below = false;
    bool skip_taskbar = false;
    bool skip_pager = false;
    bool iconified = false;
    bool shaded = false;
    bool demands_attention = false;
    std::optional<config::FullscreenMode> fullscreen_rule;
    std::optional<config::ButtonKind> pressed;

    Rect frame_rect() const { return Rect{x, y, width, height}; }

    // The geometry maximize saves and judges: while fullscreen, the one
    // leaving fullscreen restores; while shaded, the one unshading restores.
    Rect restorable_geometry() const {
        if (fullscreen) return fullscreen->saved;
        return unshaded_geometry(x, y, width, height, shaded, unshaded_height);
    }

    // The geometry it restores to: on each axis it is maximized on, the one
    // saved before.
    Rect unmaximized_geometry() const {
        Rect now = restorable_geometry();
        return maximized ? take_axes(now, *maximized, maximized_axes) : now;
    }

    // The member shown, when `active` is valid.
    std::optional<x::Window> active_window() const {
        return active < windows.size() ? std::optional(windows[active]) : std::nullopt;
    }

    // Whether a member's own window is mapped: the active tab of a group
    // neither shaded nor minimized (a minimized client is unmapped, as the
    // ICCCM has it for the Iconic state). Only such a window reports an unmap.
    bool member_mapped(x::Window w) const { return !shaded && !iconified && active_window() == w; }

    // Takes a member out of the tab list, and gives the tab to map in its
    // place: the new active one, only when the member taken out was shown. A
    // tab that stays active is not mapped again, since it either is mapped or
    // has just been unmapped by its own client.
    std::optional<x::Window> take_out(x::Window w) {
        const bool shown = member_mapped(w);
        group::remove_member(windows, active, w);
        return shown ? active_window() : std::nullopt;
    }
};

}  // namespace halvane::wm
