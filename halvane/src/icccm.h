#pragma once
// ICCCM client properties: the readers of WM_HINTS, WM_NORMAL_HINTS,
// WM_TRANSIENT_FOR and WM_PROTOCOLS, the WM_STATE writer, the WM_PROTOCOLS
// messages, the WM_HINTS icon pixmap and the size-hint constraint.
// Readers take data from any client: they never fail and never read past what
// the server sent; anything unusable reads as the documented fallback.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/rect.h"
#include "common/result.h"
#include "x/atoms.h"
#include "x/conn.h"

namespace halvane::icccm {

using x::Window;

// WM_HINTS flag bits and states.
inline constexpr uint32_t INPUT_HINT = 1, STATE_HINT = 2, ICON_PIXMAP_HINT = 4, ICON_WINDOW_HINT = 8,
                          ICON_POSITION_HINT = 16, ICON_MASK_HINT = 32, WINDOW_GROUP_HINT = 64,
                          URGENCY_HINT = 256;
inline constexpr uint32_t WITHDRAWN_STATE = 0, NORMAL_STATE = 1, ICONIC_STATE = 3;

// WM_SIZE_HINTS flag bits.
inline constexpr uint32_t US_POSITION = 1, US_SIZE = 2, P_POSITION = 4, P_SIZE = 8, P_MIN_SIZE = 16,
                          P_MAX_SIZE = 32, P_RESIZE_INC = 64, P_ASPECT = 128, P_BASE_SIZE = 256,
                          P_WIN_GRAVITY = 512;

struct SizeHints {
    enum class Origin : uint8_t { User, Program };
    struct Pair {
        int32_t width = 0, height = 0;
        bool operator==(const Pair&) const = default;
    };
    struct Position {
        int32_t x = 0, y = 0;
        Origin origin = Origin::Program;
        bool operator==(const Position&) const = default;
    };
    struct Size {
        int32_t width = 0, height = 0;
        Origin origin = Origin::Program;
        bool operator==(const Size&) const = default;
    };
    struct Aspect {
        int32_t min_num = 0, min_den = 0, max_num = 0, max_den = 0;
        bool operator==(const Aspect&) const = default;
    };
    std::optional<Position> position;
    std::optional<Size> size;
    std::optional<Pair> min;
    std::optional<Pair> max;
    std::optional<Pair> increment;
    std::optional<Aspect> aspect;
    std::optional<Pair> base;
    std::optional<int32_t> gravity;
    bool operator==(const SizeHints&) const = default;
};

struct Protocols {
    bool delete_window = false;
    bool take_focus = false;
    bool ping = false;
    bool operator==(const Protocols&) const = default;
};

struct DockHints {
    bool has_icon_window = false;
    Window icon_window = 0;  // meaningful only when has_icon_window
    bool starts_withdrawn = false;
    bool operator==(const DockHints&) const = default;
};

// A server pixmap read back: one value per pixel, row by row (0 or 1 at depth 1,
// the server's 32-bit pixel value at depths 24 and 32).
struct PixmapImage {
    uint16_t width = 0, height = 0;
    uint8_t depth = 0;
    std::vector<uint32_t> pixels;
};

// The WM_HINTS fields the icon is made from: the pixmap and the mask, each
// 0 unless its flag is set.
struct HintsIconFields {
    x::Pixmap pixmap = 0, mask = 0;
    bool operator==(const HintsIconFields&) const = default;
};

// Readers (one awaited GetProperty each). WM_HINTS is read the same way by
// all of them, so one read sent ahead (read_ahead_hints) serves them all.
void read_ahead_hints(x::Conn& conn, Window w);
DockHints dock_app_hints(x::Conn& conn, Window w);
HintsIconFields hints_icon_fields(x::Conn& conn, Window w);
bool accepts_input(x::Conn& conn, Window w);
bool is_urgent(x::Conn& conn, Window w);
// WM_HINTS ask for the window to start minimized (initial state Iconic).
bool starts_iconic(x::Conn& conn, Window w);
std::optional<SizeHints> normal_hints(x::Conn& conn, Window w);
void read_ahead_normal_hints(x::Conn& conn, Window w);
std::optional<Window> transient_for(x::Conn& conn, Window w);
// The whole list, however long: a protocol counts wherever it stands. Its
// first read can be sent ahead.
Protocols protocols(x::Conn& conn, const x::Atoms& atoms, Window w);
void read_ahead_protocols(x::Conn& conn, const x::Atoms& atoms, Window w);

// Parsing of raw WM_SIZE_HINTS items (exactly 15 or 18 values; else absent).
std::optional<SizeHints> parse_size_hints(std::span<const uint32_t> v);

// Writers and messages: sent without waiting; only a send failure is an error.
Result<void> set_wm_state(x::Conn& conn, const x::Atoms& atoms, Window w, uint32_t state);
Result<void> close_window(x::Conn& conn, const x::Atoms& atoms, Window w, bool supports_delete);
Result<void> take_focus(x::Conn& conn, const x::Atoms& atoms, Window w, x::Timestamp time);
Result<void> ping(x::Conn& conn, const x::Atoms& atoms, Window w, x::Timestamp time);

// The size a resize may take under the hints' min, max, aspect, increment and
// base; where the aspect ratio changes a side, `lead` says which side stays.
std::pair<uint16_t, uint16_t> constrain_size(const SizeHints& hints, uint16_t width, uint16_t height,
                                             SizeLead lead = SizeLead::Fit);

// The WM_HINTS icon pixmap (with its mask when usable) in _NET_WM_ICON form:
// [width, height, ARGB pixels...].
std::optional<std::vector<uint32_t>> hints_icon(x::Conn& conn, Window w);
std::optional<PixmapImage> pixmap_image(x::Conn& conn, x::Pixmap pixmap);
// The reads hints_icon makes of the pixmaps in `f`, sent ahead: their sizes
// first, then, once those can be taken, their images.
void read_ahead_icon_sizes(x::Conn& conn, HintsIconFields f);
void read_ahead_icon_images(x::Conn& conn, HintsIconFields f);
std::optional<std::vector<uint32_t>> image_to_argb(std::span<const uint8_t> bytes, uint16_t width, uint16_t height,
                                                   uint8_t bits_per_pixel, uint8_t scanline_pad,
                                                   bool image_byte_order_msb_first, bool bitmap_bit_order_msb_first);

}  // namespace halvane::icccm
