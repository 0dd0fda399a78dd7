#pragma once
// Pure rules, no X: the geometry of pointer drags. Snapping a moved frame,
// the resize grips and borders under a press, one resize step, the band a
// dragged tab stays in and where a torn-off tab lands, the double click, and
// what a _NET_WM_MOVERESIZE direction starts.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "common/rect.h"
#include "config/config.h"
#include "wm/model/geometry.h"

namespace halvane::wm {

// The edges of a frame that follow the pointer in a resize.
struct ResizeEdges {
    bool left = false, right = false, top = false, bottom = false;
    bool any() const { return left || right || top || bottom; }
    friend bool operator==(const ResizeEdges&, const ResizeEdges&) = default;
};

}  // namespace halvane::wm

namespace halvane::wm::input {

// The gap kept between windows: [gaps] window when a [gaps] table is given,
// else [snap] gap (the screen gap is screen_gap in model/geometry.h).
int32_t window_gap(const config::Config& config);

// A moved frame's position after snapping, each axis on its own: its left
// (top) or right (bottom) edge to a monitor's edge less the screen gap, then
// against or along each other frame with the window gap. The nearest
// candidate within `distance` wins; on a tie the earlier one, so a monitor
// edge beats a window edge.
std::pair<int16_t, int16_t> snap_position(const Rect& proposed, std::span<const Rect> monitors,
                                          std::span<const Rect> others, const config::Snap& snap, int32_t screen_gap,
                                          int32_t window_gap);

// What a press at (x, y) of a frame (frame coordinates) finds.
struct FrameFacts {
    uint16_t width = 1, height = 1;
    config::Decor decor;
    bool shaded = false;
};

// The resize grips: the bottom strip of a bordered frame, the lowest grip rows
// of the title-bar band; left or right within the corner zone at either end.
std::optional<ResizeEdges> grip_edges_at(const FrameFacts& f, const FrameStyle& style, uint16_t corner, int32_t x,
                                         int32_t y);

// The border: a side border resizes that side, and diagonally near a corner
// (within the corner zone along either border).
std::optional<ResizeEdges> border_edges_at(const FrameFacts& f, const FrameStyle& style, uint16_t corner, int32_t x,
                                           int32_t y);

// Whether a point of the frame lies in its title bar.
bool in_titlebar(const FrameFacts& f, const FrameStyle& style, int32_t x, int32_t y);

// One resize step from the frame at the drag's start and the pointer's
// travel: the frame keeps a minimum of its insets plus 10, the client size
// goes through `constrain` (the client's size hints; none for no hints) led
// by the side the pointer moves most, and the edges that do not move stay
// where they were.
struct ResizeStep {
    Rect frame;
    Size client;
    friend bool operator==(const ResizeStep&, const ResizeStep&) = default;
};
ResizeStep resize_step(const Rect& start, ResizeEdges edges, int32_t dx, int32_t dy, const Insets& in,
                       const SizeConstraint& constrain = {});

// A dragged tab stays in its title bar while the pointer (frame coordinates)
// is within max(title-bar height, 12) of the bar; the point clamped into the
// bar then, none once it left.
std::optional<std::pair<int16_t, int16_t>> tab_band_point(int32_t rx, int32_t ry, uint16_t inset, uint16_t bar_width,
                                                          uint16_t titlebar_height);

// Where a torn-off tab's new frame goes: the pointer keeps its horizontal
// offset into the bar (held inside the new bar) and sits halfway down it.
std::pair<int16_t, int16_t> torn_tab_position(int32_t px, int32_t py, int32_t grab_offset, uint16_t inset,
                                              uint16_t bar_width, uint16_t titlebar_height);

// Whether a move drag of a maximized frame, the pointer this far from where
// it was pressed, takes it off maximized: not for a click that trembles.
bool leaves_maximized(int32_t dx, int32_t dy);

// Where a maximized frame (`from`) taken by a move drag comes off at its
// own size: under the pointer (px, py), which keeps its place across the
// frame in proportion to the width, and its depth into the frame as far as
// the new height allows.
Rect off_maximized_under_pointer(const Rect& from, Size own, int32_t px, int32_t py);

// A second title-bar press on the same window within 250 ms (timestamps wrap).
bool is_double_click(std::optional<std::pair<uint32_t, uint32_t>> last, uint32_t window, uint32_t time);

// What a _NET_WM_MOVERESIZE direction starts: 0 to 7 resize from the edges
// clockwise from the top-left corner, 8 and 10 move, 9 resizes from the
// bottom-right corner, 11 cancels; anything above names no drag and starts
// none.
struct MoveResizeStart {
    enum class Kind : uint8_t { Move, Resize, Cancel, None } kind = Kind::Move;
    ResizeEdges edges;
    friend bool operator==(const MoveResizeStart&, const MoveResizeStart&) = default;
};
MoveResizeStart moveresize_start(uint32_t direction);

}  // namespace halvane::wm::input
