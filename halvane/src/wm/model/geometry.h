#pragma once
// Pure rules, no X: frame geometry, the insets a decoration takes, the client
// area inside a frame, sizing and placing a new window, window gravity,
// clamping a client's configure request, and the rounded-corner mask.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/rect.h"
#include "config/config.h"
#include "wm/model/monitors.h"
#include "wm/model/struts.h"

namespace halvane::wm {

// What the frame insets depend on in the configuration.
struct FrameStyle {
    uint16_t border_width = 2;
    uint16_t titlebar_height = 20;
    uint16_t grip_width = 8;
    bool grip_top = false;
    bool grip_bottom = true;
    friend bool operator==(const FrameStyle&, const FrameStyle&) = default;
};

struct Insets {
    uint16_t left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

struct Size {
    uint16_t w = 1, h = 1;
    friend bool operator==(const Size&, const Size&) = default;
};

// The part of the configuration the insets depend on.
FrameStyle frame_style(const config::Config& config);

// A frame with a border but no title bar has no border along its top edge.
Insets frame_insets(const FrameStyle& style, config::Decor decor);
Insets frame_insets(const config::Config& config, config::Decor decor);

// Client area of a frame: each side at least 1.
Size client_area(uint16_t frame_w, uint16_t frame_h, const Insets& in);

// Frame around a client area, each sum held to Rect::MAX_SIZE.
Size frame_for_client(uint16_t client_w, uint16_t client_h, const Insets& in);

// Client position in root coordinates, saturating at the i16 limits.
std::pair<int16_t, int16_t> client_origin(int16_t frame_x, int16_t frame_y, const Insets& in);

// The frame around the same client once its insets change from `from` to
// `to` (a theme with another title bar or border): the client keeps its size
// and its place on screen.
Rect reinset_frame(const Rect& frame, const Insets& from, const Insets& to);

// Where the title-bar image goes and how wide it is; none without a title bar.
struct TitlebarPlacement {
    uint16_t x = 0, y = 0, width = 1;
    friend bool operator==(const TitlebarPlacement&, const TitlebarPlacement&) = default;
};
std::optional<TitlebarPlacement> titlebar_placement(uint16_t frame_w, const FrameStyle& style, config::Decor decor);

// A new window's client size: its own size, no larger than the work area less
// the frame insets. Size hints are applied afterwards by the caller.
Size fit_new_client(uint16_t gw, uint16_t gh, const Rect& work_area, const Insets& in);

// The frame keeps the window's own position when it is not at the origin or
// its hints say the position was asked for.
bool keeps_own_position(int16_t gx, int16_t gy, bool us_or_p_position);

// Where a new frame at a place its program chose (not the user) goes: onto
// the work area, its top-left corner inside it, so that its title bar can be
// reached, and all of it where it fits.
std::pair<int16_t, int16_t> onto_work_area(std::pair<int16_t, int16_t> pos, Size frame, const Rect& work_area);

// How much of a window must show for the user to reach it: this much along
// each axis (all of it where it is smaller), some of its title bar among it.
inline constexpr uint16_t REACH = 48;

// Where a frame goes at a place its user gave, or that its client moves it to
// once shown. Kept while some of its title bar shows on a monitor and REACH
// pixels of it show along each axis on the monitors taken together (a window
// across a seam counts both sides); short of that, moved just enough that its
// title bar whole and REACH pixels of it show on the work area of the monitor
// it mostly covers; on no monitor, it goes wholly onto the fallback monitor's
// work area, as a place its program chose would. `titlebar`: the frame's top
// inset (0 without a title bar); `work_areas`: each monitor's, in the
// monitors' order.
std::pair<int16_t, int16_t> within_reach(const Rect& frame, uint16_t titlebar, std::span<const MonitorArea> monitors,
                                         std::span<const Rect> work_areas);

// Where a frame lands that a monitor change carries from monitor `from` to
// `to`: at its offset there (carry_position), then held on `to`'s work area as
// a place its program chose is, so its title bar lies under no panel, and a
// frame wider or taller than the work area starts at its edge.
std::pair<int16_t, int16_t> carry_onto_work_area(const Rect& frame, const Rect& from, const Rect& to,
                                                 const Rect& work_area);

// Placement of a frame that does not position itself on monitor `m`. Cascade
// advances `cascade_count` (wrapping).
std::pair<int16_t, int16_t> place_new_window(config::Placement policy, const Rect& m, uint16_t& cascade_count,
                                             uint16_t w, uint16_t h);

// The win_gravity values of WM_NORMAL_HINTS. Any other value (none given,
// Unmap, out of range) counts as NorthWest.
namespace gravity {
inline constexpr int32_t NORTH_WEST = 1, NORTH = 2, NORTH_EAST = 3, WEST = 4, CENTER = 5, EAST = 6, SOUTH_WEST = 7,
                         SOUTH = 8, SOUTH_EAST = 9, STATIC = 10;
}

// A client window as the client places it: the root position of its outer
// top-left corner, its size and its own border width.
struct ClientPlace {
    int32_t x = 0, y = 0;
    uint16_t w = 1, h = 1;
    uint16_t border = 0;
};
// Where a frame of the given size goes so that the point its client's gravity
// names (a corner, the middle of an edge, the centre, of the client's outer
// border) lies where the client has it; Static keeps the client's inside
// where it is. Each coordinate saturates at the i16 limits.
std::pair<int16_t, int16_t> frame_position(int32_t gravity, const ClientPlace& client, Size frame, const Insets& in);
// The other way: where a client of the given size and border goes when it
// leaves a frame at (fx, fy), so that a manager framing it again puts the
// frame back there.
std::pair<int16_t, int16_t> client_position(int32_t gravity, int16_t fx, int16_t fy, Size frame, Size client,
                                            uint16_t border, const Insets& in);

// The size a client's size hints let it take, for a wished one, the side
// that leads where its aspect ratio ties them; none for a client without
// hints.
using SizeConstraint = std::function<Size(Size, SizeLead)>;

// The frame that fills an area as far as the client's hints let it (what
// maximize and fullscreen fill give): held smaller, it sits centred in the
// area; made larger by a minimum, it starts at the area's edge.
Rect fill_area(const Rect& area, const Insets& in, const SizeConstraint& constrain);

// A ConfigureRequest of a managed client, clamped to the work area.
struct ConfigureRequest {
    // The request's value-mask bits this rule reads.
    static constexpr uint16_t X = 0x1, Y = 0x2, WIDTH = 0x4, HEIGHT = 0x8;
    uint16_t mask = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    // The client's win_gravity and own border, which place the frame around
    // a requested position.
    int32_t gravity = gravity::NORTH_WEST;
    uint16_t border = 0;
};
struct FrameGeometry {
    int16_t x = 0, y = 0;
    uint16_t width = 1, height = 1, unshaded_height = 1;
    bool shaded = false;
    friend bool operator==(const FrameGeometry&, const FrameGeometry&) = default;
};
struct ConfigureOutcome {
    FrameGeometry frame;  // the group's new geometry
    Size client;          // what every member is configured to
    friend bool operator==(const ConfigureOutcome&, const ConfigureOutcome&) = default;
};
// The areas that hold a request: `fit`, whose size limits the client's, and
// `span`, past whose edges a size without a position does not grow.
struct RequestAreas {
    Rect fit, span;
};
// The size goes through the client's hints after the fitting area's limit; a
// requested position places the frame as the client's gravity says, and a
// size without one keeps the point that gravity names where it was, short of
// growing past an edge of the span or leaving it. A shaded group keeps its
// height and takes the new one as the height it unshades to; the client is
// sized from the unshaded height either way, which is what its
// ConfigureNotify tells it.
ConfigureOutcome clamp_configure_request(const ConfigureRequest& req, const FrameGeometry& frame,
                                         const RequestAreas& areas, const Insets& in,
                                         const SizeConstraint& constrain = {});
// Held by one work area alone.
inline ConfigureOutcome clamp_configure_request(const ConfigureRequest& req, const FrameGeometry& frame,
                                                const Rect& work_area, const Insets& in,
                                                const SizeConstraint& constrain = {}) {
    return clamp_configure_request(req, frame, RequestAreas{work_area, work_area}, in, constrain);
}
// A shown client's request held by the monitors its frame as asked (its size
// where it asks to be, or where it stands) covers, never by the one under a
// corner alone: the size is cut to the work area of the monitor that frame
// mostly covers, a size alone grows where the frame stands as far as the work
// areas of the monitors it covers reach, and a place it asks for is kept
// within reach (see within_reach). `work_areas`: each monitor's, in order.
ConfigureOutcome hold_configure_request(const ConfigureRequest& req, const FrameGeometry& frame, const Insets& in,
                                        const SizeConstraint& constrain, std::span<const MonitorArea> monitors,
                                        std::span<const Rect> work_areas);

// A shown slit as the work area sees it: its rectangle and the edge it sits on.
struct SlitCut {
    Rect rect;
    config::SlitEdge edge = config::SlitEdge::Right;
};
// The work area of a monitor: cut from its edge by every slit that overlaps
// what is left so far (in slit order), then by the struts, then inset on all
// sides by the screen gap; width and height at least 1.
Rect work_area(const Rect& monitor, std::span<const SlitCut> slits, std::span<const Strut> struts, Extent extent,
               int32_t gap);

// The screen gap: [gaps] screen when a [gaps] table is given, else [snap] gap.
int32_t screen_gap(const config::Config& config);

// The centre of a rectangle, each coordinate at most 32767.
std::pair<int16_t, int16_t> rect_centre(const Rect& r);

// A frame centred in an area along the chosen axes; a frame larger than the
// area overhangs both sides equally.
std::pair<int16_t, int16_t> centred_position(const Rect& frame, const Rect& area, bool horizontal, bool vertical);

// A _NET_MOVERESIZE_WINDOW request: which values it gives and the raw values.
// Positions are read as signed and clamped to 16 bits, sizes are client sizes
// of at least 1.
struct MoveResizeRequest {
    static constexpr uint32_t X = 0x100, Y = 0x200, WIDTH = 0x400, HEIGHT = 0x800;
    static constexpr uint32_t GRAVITY = 0xFF;  // 0: the client's own
    uint32_t flags = 0;
    uint32_t x = 0, y = 0, width = 0, height = 0;
    // The client's win_gravity and own border.
    int32_t own_gravity = gravity::NORTH_WEST;
    uint16_t border = 0;
};
// The ConfigureRequest it stands for, held to the work area by the same
// rule: the gravity is the request's, else the client's own.
ConfigureRequest configure_request_of(const MoveResizeRequest& req);

// Rounded-corner bounding shape of a W x H frame.
struct MaskRect {
    int16_t x = 0, y = 0;
    uint16_t w = 0, h = 0;
    friend bool operator==(const MaskRect&, const MaskRect&) = default;
};
// The radius actually used: min(radius, W/2, H/2).
uint16_t corner_radius(uint16_t radius, uint16_t w, uint16_t h);
// The shape for radius r (> 0) with the chosen corners rounded, as rows of
// rectangles sorted top to bottom, one per band (so YX-banded for the server):
// the server keeps rectangles as they are, where a bitmap would have to be
// drawn and scanned into rectangles for every frame. A corner is the quarter of
// a circle of radius r; a pixel is inside when its centre is.
std::vector<MaskRect> corner_rows(uint16_t w, uint16_t h, uint16_t r, bool round_top, bool round_bottom);

// Decoration of a new window from its _MOTIF_WM_HINTS (up to 5 values) and
// whether its window type is one drawn without decoration.
config::Decor decide_decor(std::optional<std::span<const uint32_t>> motif_hints, bool undecorated_type);

// A window has a fixed size when its minimum equals its maximum, both positive.
struct SizePair {
    int32_t w = 0, h = 0;
};
bool has_fixed_size(std::optional<SizePair> min, std::optional<SizePair> max);

}  // namespace halvane::wm
