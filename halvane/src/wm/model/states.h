#pragma once
// Pure rules, no X: the window states of a group. The maximize toggle, the
// fullscreen transition table with its three entry points, and the height a
// shaded group is judged and restored by.
#include <cstdint>
#include <optional>

#include "common/rect.h"
#include "config/types.h"
#include "wm/model/geometry.h"

namespace halvane::wm {

// The geometry a group is judged by: a shaded frame counts at the height it
// unshades to, so neither a maximize nor a fullscreen saves a title bar's height.
Rect unshaded_geometry(int16_t x, int16_t y, uint16_t width, uint16_t height, bool shaded,
                       uint16_t unshaded_height);

// The axes a group is maximized on: _NET_WM_STATE_MAXIMIZED_HORZ (x and
// width) and _NET_WM_STATE_MAXIMIZED_VERT (y and height).
struct MaxAxes {
    bool horz = true, vert = true;
    bool any() const { return horz || vert; }
    friend bool operator==(const MaxAxes&, const MaxAxes&) = default;
};
inline constexpr MaxAxes BOTH_AXES{true, true};
inline constexpr MaxAxes NO_AXES{false, false};

// `base` with the horizontal extent (x, width) of `from` on `axes.horz` and
// its vertical extent (y, height) on `axes.vert`.
Rect take_axes(const Rect& base, const Rect& from, MaxAxes axes);

// A group maximized on `now` (with `saved` the geometry to restore on each)
// asked to be maximized on `want`, from its `current` geometry: an axis it
// leaves is restored, an axis it takes saves the current extent, an axis it
// keeps keeps what it saved. `frame` is the geometry before the axes of
// `want` are filled.
struct MaximizePlan {
    Rect saved;
    Rect frame;
    friend bool operator==(const MaximizePlan&, const MaximizePlan&) = default;
};
MaximizePlan maximize_plan(const Rect& saved, MaxAxes now, const Rect& current, MaxAxes want);

// What the maximize toggle does: maximize a group that is not maximized;
// restore one whose geometry still fills its work area; refit one whose work
// area changed since (keeping the geometry saved the first time).
enum class MaximizeStep : uint8_t { Maximize, Restore, Refit };
MaximizeStep maximize_toggle_step(bool maximized, const Rect& geometry, const Rect& fitting);

// A group's fullscreen state as the transition table reads it.
struct FullscreenNow {
    config::FullscreenMode mode;
    bool promoted = false;
};
using FullscreenRequest = std::optional<config::FullscreenMode>;

// The three entry points: the requested state for the state now. `rule` is
// the group's window-rule mode, else the configured policy.
FullscreenRequest fullscreen_set_request(bool on, config::FullscreenMode rule);
FullscreenRequest fullscreen_fill_toggle_request(std::optional<FullscreenNow> now);
FullscreenRequest fullscreen_cover_toggle_request(std::optional<FullscreenNow> now);

// What a request changes. Entering saves the geometry and decoration;
// switching keeps what was saved and sets `promoted` (cover entered from fill);
// leaving restores what was saved on entry.
struct FullscreenChange {
    enum class Kind : uint8_t { None, Enter, Switch, Leave };
    Kind kind = Kind::None;
    config::FullscreenMode mode;  // Enter and Switch
    bool promoted = false;        // Switch
    friend bool operator==(const FullscreenChange&, const FullscreenChange&) = default;
};
FullscreenChange fullscreen_change(std::optional<FullscreenNow> now, FullscreenRequest requested);

// The client size a fullscreen group's client has asked for, once more
// asked: the sides the request gives, but for one that only restates the
// size fullscreen gives it (`shown`); a side it does not give as asked
// before, else as it `had` before fullscreen. None while nothing is asked.
std::optional<Size> fullscreen_asked_size(std::optional<Size> asked, Size had, Size shown,
                                          const ConfigureRequest& req);

// Where a group leaves fullscreen: the frame it had (`saved`, with insets
// `in`), its client at the size it asked for while fullscreen, else the size
// it had, held as a request of that size would be to the work area of its
// monitor and to its current hints. A game made fullscreen, whose hints gave
// it the screen's size as its minimum then, so comes back at the size its
// hints give it now.
Rect fullscreen_leave_rect(const Rect& saved, const Insets& in, std::optional<Size> asked, const Rect& work_area,
                           int32_t gravity, const SizeConstraint& constrain);

}  // namespace halvane::wm
