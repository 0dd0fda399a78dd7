/*
 * Holds the geometry and transition rules for maximize, fullscreen and shade. maximize_plan splits
 * axes into those taken and those left, and swaps extents between the saved and current rectangles
 * through take_axes. The fullscreen request functions feed fullscreen_change, which classifies
 * each request as enter, switch or leave. fullscreen_leave_rect places a leaving group by running
 * a width-and-height configure request through clamp_configure_request.
 */
#include "wm/model/states.h"

#include <algorithm>

namespace halvane::wm {

using config::FullscreenMode;

Rect unshaded_geometry(int16_t x, int16_t y, uint16_t width, uint16_t height, bool shaded,
                       uint16_t unshaded_height) {
    return Rect{x, y, width, shaded ? unshaded_height : height};
}

Rect take_axes(const Rect& base, const Rect& from, MaxAxes axes) {
    Rect out = base;
    if (axes.horz) {
        out.x = from.x;
        out.w = from.w;
    }
    if (axes.vert) {
        out.y = from.y;
        out.h = from.h;
    }
    return out;
}

MaximizePlan maximize_plan(const Rect& saved, MaxAxes now, const Rect& current, MaxAxes want) {
    // Example: maximized horizontally only and asked for vertical only, taken is vert and left is
    // horz. saved gets current's y and height, frame gets saved's x and width, and axes kept on
    // both sides stay as they were.
    const MaxAxes taken{want.horz && !now.horz, want.vert && !now.vert};
    const MaxAxes left{now.horz && !want.horz, now.vert && !want.vert};
    return {take_axes(saved, current, taken), take_axes(current, saved, left)};
}

MaximizeStep maximize_toggle_step(bool maximized, const Rect& geometry, const Rect& fitting) {
    if (!maximized) return MaximizeStep::Maximize;
    return geometry == fitting ? MaximizeStep::Restore : MaximizeStep::Refit;
}

FullscreenRequest fullscreen_set_request(bool on, FullscreenMode rule) {
    if (!on) return std::nullopt;
    return rule;
}

FullscreenRequest fullscreen_fill_toggle_request(std::optional<FullscreenNow> now) {
    if (now && now->mode == FullscreenMode::Fill) return std::nullopt;
    return FullscreenMode::Fill;
}

FullscreenRequest fullscreen_cover_toggle_request(std::optional<FullscreenNow> now) {
    // Cover is entered from no fullscreen or from fill. A cover promoted from fill drops back to
    // fill, and any other cover leaves fullscreen.
    if (!now || now->mode == FullscreenMode::Fill) return FullscreenMode::Cover;
    if (now->promoted) return FullscreenMode::Fill;
    return std::nullopt;
}

FullscreenChange fullscreen_change(std::optional<FullscreenNow> now, FullscreenRequest requested) {
    using Kind = FullscreenChange::Kind;
    if (!requested) return now ? FullscreenChange{Kind::Leave, {}, false} : FullscreenChange{};
    if (!now) return {Kind::Enter, *requested, false};
    if (now->mode == *requested) return {};
    // promoted is set only on a switch from fill to cover, which is what lets the cover toggle
    // later return to fill.
    bool promoted = now->mode == FullscreenMode::Fill && *requested == FullscreenMode::Cover;
    return {Kind::Switch, *requested, promoted};
}

std::optional<Size> fullscreen_asked_size(std::optional<Size> asked, Size had, Size shown,
                                          const ConfigureRequest& req) {
    using R = ConfigureRequest;
    // A side counts only when the request carries it and it differs from the fullscreen size.
    // Sides that count are raised to at least 1.
    const bool w = (req.mask & R::WIDTH) && req.width != shown.w;
    const bool h = (req.mask & R::HEIGHT) && req.height != shown.h;
    if (!w && !h) return asked;
    Size out = asked.value_or(had);
    if (w) out.w = std::max<uint16_t>(req.width, 1);
    if (h) out.h = std::max<uint16_t>(req.height, 1);
    return out;
}

Rect fullscreen_leave_rect(const Rect& saved, const Insets& in, std::optional<Size> asked, const Rect& work_area,
                           int32_t gravity, const SizeConstraint& constrain) {
    using R = ConfigureRequest;
    const Size want = asked.value_or(client_area(saved.w, saved.h, in));
    const R req{.mask = uint16_t(R::WIDTH | R::HEIGHT), .width = want.w, .height = want.h, .gravity = gravity};
    const FrameGeometry had{saved.x, saved.y, saved.w, saved.h, saved.h, false};
    const FrameGeometry f = clamp_configure_request(req, had, work_area, in, constrain).frame;
    return Rect{f.x, f.y, f.width, f.height};
}

}  // namespace halvane::wm
