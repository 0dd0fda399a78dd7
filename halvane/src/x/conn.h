#pragma once
// The X connection as the window manager sees it: one method per request it
// sends. XcbConn speaks to a real server; FakeConn records the requests and
// answers from a scripted table, so request order can be tested without one.
//
// Conventions:
// - Requests without a reply return Result<void>: an error only when the
//   request could not be sent. Their X errors arrive later as ErrorEvent.
// - Requests with a reply wait for it at once and return Reply<T>, whose
//   Failure tells a request that never went out from an X error reply and
//   from a connection that broke while waiting.
// - The *_checked variants wait for the outcome of a request without reply.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "keys/keys.h"
#include "x/protocol.h"

namespace halvane::x {

// Why a request with a reply (or an awaited request) gave no answer.
struct Failure {
    enum class Kind {
        NotSent,     // the request did not go out: extension missing, connection broken, too long
        XError,      // the server answered with an X error
        Connection,  // the connection failed while waiting
    };
    Kind kind = Kind::Connection;
    uint8_t error_code = 0;  // for XError
    std::string message;

    bool is_x_error() const { return kind == Kind::XError; }
    operator Error() const { return Error{message}; }
};

template <class T>
using Reply = std::expected<T, Failure>;

// ---- Connection set-up -------------------------------------------------------

struct PixmapFormat {
    uint8_t depth = 0;
    uint8_t bits_per_pixel = 0;
    uint8_t scanline_pad = 0;
};

struct Screen {
    Window root = 0;
    Visual root_visual = 0;
    uint8_t root_depth = 0;
    uint16_t width = 0;   // pixels
    uint16_t height = 0;
    uint32_t white_pixel = 0;
    uint32_t black_pixel = 0;
};

struct Setup {
    std::vector<Screen> screens;
    std::vector<PixmapFormat> pixmap_formats;
    bool image_byte_order_msb_first = false;
    bool bitmap_bit_order_msb_first = false;
    uint8_t min_keycode = 8;
    uint8_t max_keycode = 255;
};

// ---- Reply records -----------------------------------------------------------

struct PropertyReply {
    Atom type = 0;            // 0 (None) when the property does not exist
    uint8_t format = 0;       // 0, or format::CARD8, CARD16, CARD32
    uint32_t bytes_after = 0;
    std::vector<uint8_t> value;  // exactly the bytes the server sent

    // The items of a format-32 reply; empty for any other format.
    std::vector<uint32_t> values32() const;
    // Number of items in the reply's own format (0 when format is 0).
    size_t items() const;
};

struct Geometry {
    Window root = 0;
    uint8_t depth = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0, border_width = 0;
};

struct WindowAttributesReply {
    bool override_redirect = false;
    uint8_t map_state = 0;  // map_state::UNMAPPED, UNVIEWABLE or VIEWABLE
    WindowClass window_class = WindowClass::CopyFromParent;
    Visual visual = 0;
    uint32_t all_event_masks = 0;
    uint32_t your_event_mask = 0;
};

struct TreeReply {
    Window root = 0, parent = 0;
    std::vector<Window> children;  // bottom to top
};

struct PointerReply {
    Window root = 0, child = 0;
    int16_t root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    uint16_t mask = 0;
    bool same_screen = true;
};

struct ImageReply {
    uint8_t depth = 0;
    Visual visual = 0;
    std::vector<uint8_t> data;
};

struct ModifierMapping {
    uint8_t keycodes_per_modifier = 0;
    std::vector<Keycode> keycodes;  // 8 rows (Shift, Lock, Control, Mod1..Mod5)
};

struct Version {
    uint32_t major = 0, minor = 0;
};

struct XkbUseExtensionReply {
    bool supported = false;
    uint16_t server_major = 0, server_minor = 0;
};

struct RandrMonitor {
    Atom name = 0;
    bool primary = false;
    bool automatic = false;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    uint32_t width_mm = 0, height_mm = 0;
    std::vector<uint32_t> outputs;
};

struct ScreenResources {
    Timestamp timestamp = 0;
    Timestamp config_timestamp = 0;
    std::vector<uint32_t> crtcs;
    std::vector<uint32_t> outputs;
};

struct OutputInfo {
    uint8_t status = 0;      // RANDR_SUCCESS or a failure
    uint8_t connection = 0;  // randr_connection::CONNECTED, DISCONNECTED or UNKNOWN
    uint32_t crtc = 0;
    std::string name;
};

// ---- Request values ----------------------------------------------------------

namespace gravity {
// Bit gravity: what a window shows when its size changes. Forget: cleared
// and exposed whole; north-west: kept at the top left.
inline constexpr uint8_t FORGET = 0;
inline constexpr uint8_t NORTH_WEST = 1;
}  // namespace gravity

// CreateWindow / ChangeWindowAttributes values; only the set ones are sent.
struct WindowAttributes {
    std::optional<Pixmap> background_pixmap;
    std::optional<uint32_t> background_pixel;
    std::optional<uint32_t> border_pixel;
    std::optional<uint8_t> bit_gravity;
    std::optional<bool> override_redirect;
    std::optional<uint32_t> event_mask;
    std::optional<Colormap> colormap;
    std::optional<Cursor> cursor;
};

// ConfigureWindow values; only the set ones are sent.
struct WindowChanges {
    std::optional<int32_t> x, y;
    std::optional<uint32_t> width, height, border_width;
    std::optional<Window> sibling;
    std::optional<uint8_t> stack_mode;  // stack_mode::ABOVE ...
};

struct CreateWindowArgs {
    Window id = 0;
    Window parent = 0;
    uint8_t depth = 0;  // 0: CopyFromParent
    int16_t x = 0, y = 0;
    uint16_t width = 1, height = 1, border_width = 0;
    WindowClass window_class = WindowClass::InputOutput;
    Visual visual = 0;          // 0: CopyFromParent
    WindowAttributes attributes;
};

struct GcValues {
    std::optional<uint32_t> foreground;
    std::optional<uint32_t> background;
    std::optional<bool> graphics_exposures;
};

struct Rectangle {
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
};


// ---- Events ------------------------------------------------------------------

struct ErrorEvent {
    uint8_t error_code = 0;
    uint16_t sequence = 0;
    uint32_t bad_value = 0;
    uint16_t minor_opcode = 0;
    uint8_t major_opcode = 0;
    std::string extension;  // extension of the failed request, empty for core requests
    // Full description: kind, code, sequence, bad value, opcodes, extension and request.
    std::string describe() const;
};

// KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify share this layout.
struct InputEvent {
    enum class Kind : uint8_t { KeyPress, KeyRelease, ButtonPress, ButtonRelease, Motion } kind{};
    uint8_t detail = 0;  // keycode, button, or motion hint
    Timestamp time = 0;
    Window root = 0, event = 0, child = 0;
    int16_t root_x = 0, root_y = 0, event_x = 0, event_y = 0;
    uint16_t state = 0;
    bool same_screen = true;
};

struct CrossingEvent {
    bool enter = true;  // EnterNotify, else LeaveNotify
    uint8_t detail = 0;
    Timestamp time = 0;
    Window root = 0, event = 0, child = 0;
    int16_t root_x = 0, root_y = 0, event_x = 0, event_y = 0;
    uint16_t state = 0;
    uint8_t mode = 0;
};

// FocusIn: the keyboard focus came to the window or into it.
struct FocusInEvent {
    Window window = 0;
    uint8_t detail = 0;  // focus_detail
    uint8_t mode = 0;    // focus_mode
    // The last of our requests the server had handled when it sent this; 0
    // when unknown.
    uint32_t sequence = 0;
    bool synthetic = false;  // sent by a client, not by the server
};

struct ExposeEvent {
    Window window = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0, count = 0;
    // The last of our requests the server had handled when it sent this; 0
    // when unknown.
    uint32_t sequence = 0;
};

struct ConfigureNotifyEvent {
    Window event = 0, window = 0, above_sibling = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0, border_width = 0;
    bool override_redirect = false;
};

struct ConfigureRequestEvent {
    uint8_t stack_mode = 0;
    Window parent = 0, window = 0, sibling = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0, border_width = 0;
    uint16_t value_mask = 0;
};

struct MapRequestEvent {
    Window parent = 0, window = 0;
};

struct MapNotifyEvent {
    Window event = 0, window = 0;
    bool override_redirect = false;
};

struct UnmapNotifyEvent {
    Window event = 0, window = 0;
    bool from_configure = false;
    bool synthetic = false;  // sent by a client, not by the server
    // The last of our requests the server had handled when it sent this; 0
    // when unknown.
    uint32_t sequence = 0;
    // The server's report of one of the manager's own UnmapWindow or
    // ReparentWindow requests, as the connection judged it on reading it:
    // any other unmap of a window is its client's (or another's) doing.
    bool own = false;
};

struct DestroyNotifyEvent {
    Window event = 0, window = 0;
};

struct ReparentNotifyEvent {
    Window event = 0, window = 0, parent = 0;
    int16_t x = 0, y = 0;
    bool override_redirect = false;
};

struct PropertyNotifyEvent {
    Window window = 0;
    Atom atom = 0;
    Timestamp time = 0;
    uint8_t state = 0;  // 0 NewValue, 1 Deleted
};

struct ClientMessageEvent {
    uint8_t format = 32;
    Window window = 0;
    Atom type = 0;
    std::array<uint32_t, 5> data{};  // the 20 data bytes as five 32-bit items
};

struct SelectionClearEvent {
    Timestamp time = 0;
    Window owner = 0;
    Atom selection = 0;
};

// MappingNotify: the modifier (0), keyboard (1) or pointer (2) mapping changed.
struct MappingNotifyEvent {
    uint8_t request = 0;
    Keycode first_keycode = 0;
    uint8_t count = 0;
};

// RandR ScreenChangeNotify (screen_change true) or RRNotify.
struct RandrEvent {
    bool screen_change = false;
    uint8_t subcode = 0;
};

// Any other event kind, by its response type.
struct OtherEvent {
    uint8_t response_type = 0;
};

using Event = std::variant<ErrorEvent, InputEvent, CrossingEvent, FocusInEvent, ExposeEvent, ConfigureNotifyEvent,
                           ConfigureRequestEvent, MapRequestEvent, MapNotifyEvent, UnmapNotifyEvent,
                           DestroyNotifyEvent, ReparentNotifyEvent, PropertyNotifyEvent, ClientMessageEvent,
                           SelectionClearEvent, MappingNotifyEvent, RandrEvent, OtherEvent>;

// Blocks of memory mapped from the system and unmapped when freed: for the
// short-lived bulk of a batch, which would otherwise leave the heap holding
// pages between the records that outlive it.
std::pmr::memory_resource* system_pages();

// A pending reply (the request's sequence number).
struct Cookie {
    uint32_t sequence = 0;
};

// ---- The connection ----------------------------------------------------------

class Conn {
public:
    virtual ~Conn() = default;

    virtual const Setup& setup() const = 0;
    virtual int default_screen() const = 0;
    const Screen& screen() const { return setup().screens.at(size_t(default_screen())); }

    // Allocates a resource id (with the XC-MISC refill when the range runs out).
    virtual Result<uint32_t> generate_id() = 0;
    // Whether an id names a resource of this connection's own (a window the
    // manager made), not another client's.
    virtual bool made_here(uint32_t id) const = 0;
    virtual Result<void> flush() = 0;
    // Blocks for the next event; a failure means the connection is gone.
    virtual Reply<Event> wait_for_event() = 0;
    // The next queued event without blocking, if any.
    virtual Reply<std::optional<Event>> poll_for_event() = 0;
    // The same from what has already been read off the connection, without
    // another read of the socket (which usually finds nothing).
    virtual Reply<std::optional<Event>> poll_for_queued_event() { return poll_for_event(); }
    // Blocks for the next event until the deadline; none when it passes.
    virtual Reply<std::optional<Event>> wait_for_event_until(std::chrono::steady_clock::time_point deadline) {
        (void)deadline;
        return poll_for_event();
    }
    // Blocks for the next event until the deadline (none: as long as it
    // takes), or until `wake` (a descriptor, -1 for none) can be read; none
    // when either came first.
    virtual Reply<std::optional<Event>> wait_for_event_or_wake(
        std::optional<std::chrono::steady_clock::time_point> deadline, int wake) {
        (void)wake;
        if (deadline) return wait_for_event_until(*deadline);
        auto ev = wait_for_event();
        if (!ev) return std::unexpected(ev.error());
        return std::optional<Event>(std::move(*ev));
    }

    // Atoms. intern_atom_request/intern_atom_reply split the round trip so a
    // whole table can be sent before the first reply is read.
    virtual Reply<Cookie> intern_atom_request(std::string_view name, bool only_if_exists) = 0;
    virtual Reply<Atom> intern_atom_reply(Cookie c) = 0;
    virtual void discard_reply(Cookie c) = 0;
    Reply<Atom> intern_atom(std::string_view name, bool only_if_exists = false);
    virtual Reply<std::string> get_atom_name(Atom a) = 0;

    // Properties. get_property is answered from a read sent ahead when one
    // with the same arguments is pending (see "Reads sent ahead" below).
    Reply<PropertyReply> get_property(Window w, Atom property, Atom type, uint32_t long_offset,
                                      uint32_t long_length, bool del = false);
    virtual Reply<Cookie> get_property_request(Window w, Atom property, Atom type, uint32_t long_offset,
                                               uint32_t long_length, bool del) = 0;
    virtual Reply<PropertyReply> get_property_reply(Cookie c) = 0;
    virtual Result<void> change_property(PropMode mode, Window w, Atom property, Atom type,
                                         uint8_t format, std::span<const uint8_t> data) = 0;
    virtual Reply<void> change_property_checked(PropMode mode, Window w, Atom property, Atom type,
                                                uint8_t format, std::span<const uint8_t> data) = 0;
    virtual Result<void> delete_property(Window w, Atom property) = 0;
    virtual Reply<void> delete_property_checked(Window w, Atom property) = 0;
    // Convenience forms of change_property.
    Result<void> change_property32(PropMode mode, Window w, Atom property, Atom type,
                                   std::span<const uint32_t> values);
    Result<void> change_property8(PropMode mode, Window w, Atom property, Atom type, std::string_view bytes);

    // Windows.
    virtual Result<void> create_window(const CreateWindowArgs& args) = 0;
    virtual Result<void> destroy_window(Window w) = 0;
    // A 1x1 override-redirect window at (-1, -1), off the screen: for the
    // manager's selection and check windows, and where it parks the keys.
    // Returns the new id.
    Result<Window> create_offscreen_window(Window parent, WindowClass window_class, Visual visual,
                                           std::optional<uint32_t> event_mask);
    virtual Result<void> map_window(Window w) = 0;
    virtual Result<void> unmap_window(Window w) = 0;
    virtual Result<void> configure_window(Window w, const WindowChanges& changes) = 0;
    virtual Result<void> change_window_attributes(Window w, const WindowAttributes& attrs) = 0;
    virtual Reply<void> change_window_attributes_checked(Window w, const WindowAttributes& attrs) = 0;
    virtual Result<void> reparent_window(Window w, Window parent, int16_t x, int16_t y) = 0;
    virtual Reply<void> reparent_window_checked(Window w, Window parent, int16_t x, int16_t y) = 0;
    virtual Result<void> change_save_set(SaveSetMode mode, Window w) = 0;
    virtual Reply<void> change_save_set_checked(SaveSetMode mode, Window w) = 0;
    virtual Result<void> clear_area(bool exposures, Window w, int16_t x, int16_t y, uint16_t width,
                                    uint16_t height) = 0;
    Reply<Geometry> get_geometry(Drawable d);
    virtual Reply<Cookie> get_geometry_request(Drawable d) = 0;
    virtual Reply<Geometry> get_geometry_reply(Cookie c) = 0;
    Reply<WindowAttributesReply> get_window_attributes(Window w);
    virtual Reply<Cookie> get_window_attributes_request(Window w) = 0;
    virtual Reply<WindowAttributesReply> get_window_attributes_reply(Cookie c) = 0;
    Reply<TreeReply> query_tree(Window w);
    virtual Reply<Cookie> query_tree_request(Window w) = 0;
    virtual Reply<TreeReply> query_tree_reply(Cookie c) = 0;
    virtual Result<void> kill_client(uint32_t resource) = 0;

    // Events sent to clients (always format 32 ClientMessage or a synthetic ConfigureNotify).
    virtual Result<void> send_client_message(Window destination, bool propagate, uint32_t event_mask,
                                             const ClientMessageEvent& ev) = 0;
    virtual Result<void> send_configure_notify(Window destination, const ConfigureNotifyEvent& ev) = 0;

    // Focus, pointer and keyboard.
    virtual Result<void> set_input_focus(InputFocus revert_to, Window focus, Timestamp time) = 0;
    // The window with the keyboard focus: None (0), PointerRoot (1) or a window.
    virtual Reply<Cookie> get_input_focus_request() = 0;
    virtual Reply<Window> get_input_focus_reply(Cookie c) = 0;
    Reply<PointerReply> query_pointer(Window w);
    virtual Reply<Cookie> query_pointer_request(Window w) = 0;
    virtual Reply<PointerReply> query_pointer_reply(Cookie c) = 0;
    virtual Result<void> warp_pointer(Window src, Window dst, int16_t src_x, int16_t src_y, uint16_t src_w,
                                      uint16_t src_h, int16_t dst_x, int16_t dst_y) = 0;
    virtual Result<void> grab_key(bool owner_events, Window grab_window, uint16_t modifiers, Keycode key,
                                  GrabMode pointer_mode, GrabMode keyboard_mode) = 0;
    virtual Result<void> ungrab_key(Keycode key, Window grab_window, uint16_t modifiers) = 0;
    virtual Result<void> grab_button(bool owner_events, Window grab_window, uint16_t event_mask,
                                     GrabMode pointer_mode, GrabMode keyboard_mode, Window confine_to,
                                     Cursor cursor, uint8_t button, uint16_t modifiers) = 0;
    virtual Result<void> ungrab_button(uint8_t button, Window grab_window, uint16_t modifiers) = 0;
    // Grab replies carry the grab status (grab_status::SUCCESS, ...).
    virtual Reply<uint8_t> grab_pointer(bool owner_events, Window grab_window, uint16_t event_mask,
                                        GrabMode pointer_mode, GrabMode keyboard_mode, Window confine_to,
                                        Cursor cursor, Timestamp time) = 0;
    virtual Result<void> ungrab_pointer(Timestamp time) = 0;
    virtual Result<void> change_active_pointer_grab(Cursor cursor, Timestamp time, uint16_t event_mask) = 0;
    virtual Reply<uint8_t> grab_keyboard(bool owner_events, Window grab_window, Timestamp time,
                                         GrabMode pointer_mode, GrabMode keyboard_mode) = 0;
    virtual Result<void> ungrab_keyboard(Timestamp time) = 0;
    // While the server is grabbed, no other client's request is carried out.
    virtual Result<void> grab_server() = 0;
    virtual Result<void> ungrab_server() = 0;
    virtual Result<void> allow_events(Allow mode, Timestamp time) = 0;
    // The keyboard: every group and level of every key through XKB when
    // `xkb` (the extension in use), else the core mapping; with the modifier
    // mapping either way.
    virtual Result<halvane::keys::Keymap> read_keymap(bool xkb) = 0;
    virtual Reply<Cookie> get_modifier_mapping_request() = 0;
    virtual Reply<ModifierMapping> get_modifier_mapping_reply(Cookie c) = 0;
    // The keys held down: key code k when bit k % 8 of byte k / 8 is set.
    virtual Reply<Cookie> query_keymap_request() = 0;
    virtual Reply<std::array<uint8_t, 32>> query_keymap_reply(Cookie c) = 0;

    // Selections.
    virtual Reply<Window> get_selection_owner(Atom selection) = 0;
    virtual Result<void> set_selection_owner(Window owner, Atom selection, Timestamp time) = 0;

    // Pixmaps, graphics contexts and images.
    virtual Result<void> create_pixmap(uint8_t depth, Pixmap id, Drawable d, uint16_t width,
                                       uint16_t height) = 0;
    virtual Result<void> free_pixmap(Pixmap p) = 0;
    // A colormap allocating nothing, for windows of a visual not the root's.
    virtual Result<void> create_colormap(Colormap id, Window w, Visual visual) = 0;
    virtual Result<void> create_gc(Gc id, Drawable d, const GcValues& values) = 0;
    virtual Result<void> change_gc(Gc gc, const GcValues& values) = 0;
    virtual Result<void> free_gc(Gc gc) = 0;
    virtual Result<void> poly_fill_rectangle(Drawable d, Gc gc, std::span<const Rectangle> rects) = 0;
    virtual Result<void> copy_area(Drawable src, Drawable dst, Gc gc, int16_t src_x, int16_t src_y,
                                   int16_t dst_x, int16_t dst_y, uint16_t width, uint16_t height) = 0;
    // ZPixmap upload; the implementation splits it when it exceeds the request size limit.
    virtual Result<void> put_image(Drawable d, Gc gc, uint16_t width, uint16_t height, int16_t dst_x,
                                   int16_t dst_y, uint8_t depth, std::span<const uint8_t> data) = 0;
    // ZPixmap download, plane mask all ones.
    Reply<ImageReply> get_image(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height);
    virtual Reply<Cookie> get_image_request(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height) = 0;
    virtual Reply<ImageReply> get_image_reply(Cookie c) = 0;

    // Extensions. A request of an extension the server lacks fails with Kind::NotSent.
    virtual Reply<Version> randr_query_version(uint32_t major, uint32_t minor) = 0;
    virtual Reply<std::vector<RandrMonitor>> randr_get_monitors(Window w, bool get_active) = 0;
    virtual Reply<ScreenResources> randr_get_screen_resources_current(Window w) = 0;
    virtual Reply<OutputInfo> randr_get_output_info(uint32_t output, Timestamp config_timestamp) = 0;
    // enable: randr_notify flags.
    virtual Result<void> randr_select_input(Window w, uint16_t enable) = 0;
    virtual Reply<XkbUseExtensionReply> xkb_use_extension(uint16_t major, uint16_t minor) = 0;
    // Once XKB is in use the server sends a changed keyboard as XKB events
    // only: asks for them (a new keyboard and a changed map arrive as
    // MappingNotifyEvent) and for the core MappingNotify of changed key
    // symbols and modifiers.
    virtual Result<void> xkb_select_keyboard_changes() = 0;
    // A key held down repeats as presses alone, without the release before
    // each (XKB's detectable auto-repeat for this connection); the answer is
    // not awaited.
    virtual Result<void> xkb_detect_key_repeats() = 0;
    // XKB's group state of the core keyboard.
    virtual Reply<Cookie> xkb_get_state_request() = 0;
    virtual Reply<halvane::keys::GroupState> xkb_get_state_reply(Cookie c) = 0;
    // Locks the core keyboard's group; no reply.
    virtual Result<void> xkb_lock_group(uint8_t group) = 0;
    virtual Reply<Version> shape_query_version() = 0;
    // SHAPE Mask; source NONE clears the shape.
    virtual Result<void> shape_mask(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y,
                                    Pixmap source) = 0;
    // SHAPE Rectangles, YX-banded: the caller sorts them into bands.
    virtual Result<void> shape_rectangles(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y,
                                          std::span<const Rectangle> rects) = 0;
    // XTEST FakeInput.
    virtual Result<void> xtest_fake_input(FakeEvent type, uint8_t detail, Timestamp time, Window root,
                                          int16_t root_x, int16_t root_y) = 0;

    // Loads the named cursors through the user's cursor theme for a screen. Fails
    // as a whole when the resource database or the theme loader cannot be set up;
    // a single name that does not load gives 0.
    virtual Result<std::vector<Cursor>> load_theme_cursors(int screen, std::span<const std::string_view> names) = 0;

    // ---- Reads sent ahead. A step that will read several windows sends every
    // read first (read_ahead_*), and the plain readers above then take the
    // replies as they are asked for, so the step waits on the server once,
    // not once per read. A reply stays answerable until end_read_ahead (the
    // end of a batch of events); the manager's own write to a property drops
    // the reply read ahead for it.
    void read_ahead_property(Window w, Atom property, Atom type, uint32_t long_offset, uint32_t long_length);
    void read_ahead_geometry(Window w);
    void read_ahead_attributes(Window w);
    // Where a window sits; the manager's own reparent of it drops the reply.
    void read_ahead_tree(Window w);
    void read_ahead_pointer(Window w);
    void read_ahead_image(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height);
    void end_read_ahead();
    // Drops what was read ahead of a window whose state the manager changed
    // (unmanaged, handed back), so a later read in the batch asks again.
    void forget_reads_of(Window w);
    // Waits on the server that no earlier wait covered: a request sent after
    // the last blocking wait began. Replies to requests sent before it are
    // counted as already on their way.
    uint64_t round_trips() const { return round_trips_; }
    // The sequence number of the last put_image sent (its last part), 0 before
    // any: an Expose the server sent before it needs no repaint.
    uint32_t last_image_sequence() const { return last_image_; }
    // The sequence numbers of the last SetInputFocus and of the last client
    // message sent, 0 before any: a FocusIn the server sent before the
    // manager's last word on the focus is older than it.
    uint32_t last_focus_sequence() const { return last_focus_; }
    uint32_t last_message_sequence() const { return last_message_; }

protected:
    // Implementations call these: on every request with a reply as it is sent,
    // on every wait for a reply, and on every write of a property.
    void note_request(uint32_t sequence);
    void note_wait(uint32_t sequence);
    void forget_read_ahead(Window w, Atom property);
    // And on every reparent and pointer warp they send.
    void note_reparent(Window w);
    // And on every ConfigureWindow they send: a geometry read ahead of it is
    // answered with the change in it, as the server makes it.
    void note_configure(Window w, const WindowChanges& changes);
    void note_warp();
    void note_image(uint32_t sequence) { last_image_ = sequence; }
    void note_focus(uint32_t sequence) { last_focus_ = sequence; }
    void note_message(uint32_t sequence) { last_message_ = sequence; }
    // And on every UnmapWindow and ReparentWindow they send, with its
    // sequence number; then on every event they read, in the order read,
    // with the sequence number the server gave it (0: unknown), before it is
    // handed on. That marks an UnmapNotify as the manager's own exactly when
    // the server sent it while handling one of those requests for that
    // window: an unmap request for a window its client had unmapped already
    // causes no report, and a count of expected reports would take the
    // client's for it.
    void note_unmap_request(Window w, uint32_t sequence);
    void note_event(Event& ev, uint32_t sequence);

private:
    struct PropertyKey {
        Window w;
        Atom property, type;
        uint32_t offset, length;
        auto operator<=>(const PropertyKey&) const = default;
    };
    template <class T>
    struct Ahead {
        Reply<Cookie> cookie;
        std::optional<Reply<T>> reply;
    };
    template <class T>
    Reply<T> take(Ahead<T>& a, Reply<T> (Conn::*collect)(Cookie));
    // Reads sent ahead in the order they were sent, each until its reply is
    // taken. libxcb keeps replies that came in but were not asked for in a
    // list it searches from the oldest: a wait takes every earlier one first,
    // so a storm's thousands of replies never pile up in front of the one
    // asked for.
    struct Queued {
        uint32_t sequence;
        void* entry;  // an Ahead<T>; none once its table dropped it
        void (*collect)(Conn&, void*);
    };
    template <class T, Reply<T> (Conn::*Collect)(Cookie)>
    static void collect_queued(Conn& c, void* entry);
    template <class T, Reply<T> (Conn::*Collect)(Cookie), class Key>
    void send_ahead(std::pmr::map<Key, Ahead<T>>& table, const Key& key, Reply<Cookie> cookie);
    // A read its table drops: out of the queue, its reply unwanted.
    template <class T>
    void let_go(const Ahead<T>& a);
    void take_earlier(uint32_t sequence);
    // The reply read ahead under `key`, else one asked for now.
    template <class T, class Key, class Send>
    Reply<T> ahead_or_ask(std::pmr::map<Key, Ahead<T>>& table, const Key& key, Send send,
                          Reply<T> (Conn::*collect)(Cookie));
    // The tables' entries live until the end of the batch, all freed at once:
    // kept in blocks of their own, the thousands of a storm leave no holes
    // between the records that outlive the batch. A batch of a few events
    // stays in the first block, with no call to the system.
    alignas(std::max_align_t) std::array<std::byte, 16 * 1024> ahead_first_block_;
    std::pmr::monotonic_buffer_resource ahead_memory_{ahead_first_block_.data(), ahead_first_block_.size(),
                                                      system_pages()};
    std::pmr::map<PropertyKey, Ahead<PropertyReply>> ahead_properties_{&ahead_memory_};
    std::pmr::map<Window, Ahead<Geometry>> ahead_geometry_{&ahead_memory_};
    std::map<Window, WindowChanges> geometry_changes_;  // sent since the read ahead
    std::pmr::map<Window, Ahead<WindowAttributesReply>> ahead_attributes_{&ahead_memory_};
    std::pmr::map<Window, Ahead<TreeReply>> ahead_trees_{&ahead_memory_};
    std::pmr::map<Window, Ahead<PointerReply>> ahead_pointers_{&ahead_memory_};
    struct ImageKey {
        Drawable d;
        int16_t x, y;
        uint16_t width, height;
        auto operator<=>(const ImageKey&) const = default;
    };
    std::pmr::map<ImageKey, Ahead<ImageReply>> ahead_images_{&ahead_memory_};
    std::pmr::vector<Queued> ahead_order_{&ahead_memory_};
    size_t ahead_taken_ = 0;  // the queue's entries before this one are done
    bool taking_earlier_ = false;
    uint32_t latest_request_ = 0;
    uint32_t wait_horizon_ = 0;
    uint64_t round_trips_ = 0;
    uint32_t last_image_ = 0;
    uint32_t last_focus_ = 0;
    uint32_t last_message_ = 0;
    // The unmap and reparent requests sent, in sequence order, whose report
    // may still come: an event the server sent later than one of them rules
    // out a report of it after.
    std::deque<std::pair<uint32_t, Window>> unmap_requests_;
};

}  // namespace halvane::x
