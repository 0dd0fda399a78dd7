/*
 * XcbConn puts the Conn interface on one libxcb connection and is built only through connect(),
 * since the constructor is private and copies are deleted. Most requests that get an answer are
 * split in two: a _request method sends and yields a Cookie, and the matching _reply method takes
 * that Cookie to read the answer, or discard_reply drops it. Plain requests give Result<void>, the
 * type sent() yields; the _checked forms give Reply<void>, built by checked() from the request's
 * sequence number. Events come back through polled() and convert(), which turn libxcb's generic
 * events into Event values.
 */
#pragma once
// x::Conn on libxcb.
#include <memory>
#include <optional>
#include <string>

#include "common/xcb_error.h"
#include "x/conn.h"

// Declared here and not included, so includers of this header need none of libxcb's headers; the
// class keeps only a pointer to it.
struct xcb_connection_t;

namespace halvane::x {

// final, so no subclass can override the Conn methods that it implements.
class XcbConn final : public Conn {
public:
    // Connects to the named display, or to DISPLAY when none is given. The
    // socket is made close-on-exec so children do not inherit it.
    static Result<std::unique_ptr<XcbConn>> connect(const char* display = nullptr);
    // Overrides Conn's destructor, so deleting through a Conn pointer reaches this one.
    ~XcbConn() override;
    // Copying is deleted so that no two objects hold the same c_.
    XcbConn(const XcbConn&) = delete;
    XcbConn& operator=(const XcbConn&) = delete;

    // Gives the same c_ that this object keeps, for calls to libxcb that no method here wraps.
    xcb_connection_t* raw() const { return c_; }

    // A reference into setup_, so it stays valid only while this object lives.
    const Setup& setup() const override { return setup_; }
    int default_screen() const override { return screen_; }
    // Gives a Result rather than a bare id, so a failure to get an id reaches the caller.
    Result<uint32_t> generate_id() override;
    bool made_here(uint32_t id) const override;
    Result<void> flush() override;
    // The wait and poll forms share Reply, so a failed connection is reported the same way by
    // each; the optional in the poll forms tells "no event yet" apart from a failure.
    Reply<Event> wait_for_event() override;
    Reply<std::optional<Event>> poll_for_event() override;
    Reply<std::optional<Event>> poll_for_queued_event() override;
    Reply<std::optional<Event>> wait_for_event_until(std::chrono::steady_clock::time_point deadline) override;
    // Takes both an optional deadline and an int named wake, besides the deadline-only form above.
    Reply<std::optional<Event>> wait_for_event_or_wake(std::optional<std::chrono::steady_clock::time_point> deadline,
                                                       int wake) override;

    Reply<Cookie> intern_atom_request(std::string_view name, bool only_if_exists) override;
    // Takes the Cookie that intern_atom_request gave; each Cookie is meant for one reply or one
    // discard.
    Reply<Atom> intern_atom_reply(Cookie c) override;
    // For a Cookie whose answer is not wanted; it returns nothing, so no failure comes back from
    // it.
    void discard_reply(Cookie c) override;
    Reply<std::string> get_atom_name(Atom a) override;

    Reply<Cookie> get_property_request(Window w, Atom property, Atom type, uint32_t long_offset,
                                       uint32_t long_length, bool del) override;
    Reply<PropertyReply> get_property_reply(Cookie c) override;
    Result<void> change_property(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                                 std::span<const uint8_t> data) override;
    // Gives Reply<void> where change_property gives Result<void>, so an error the server sends for
    // this one request can reach the caller.
    Reply<void> change_property_checked(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                                        std::span<const uint8_t> data) override;
    Result<void> delete_property(Window w, Atom property) override;
    Reply<void> delete_property_checked(Window w, Atom property) override;

    Result<void> create_window(const CreateWindowArgs& args) override;
    Result<void> destroy_window(Window w) override;
    Result<void> map_window(Window w) override;
    Result<void> unmap_window(Window w) override;
    Result<void> configure_window(Window w, const WindowChanges& changes) override;
    Result<void> change_window_attributes(Window w, const WindowAttributes& attrs) override;
    Reply<void> change_window_attributes_checked(Window w, const WindowAttributes& attrs) override;
    Result<void> reparent_window(Window w, Window parent, int16_t x, int16_t y) override;
    Reply<void> reparent_window_checked(Window w, Window parent, int16_t x, int16_t y) override;
    Result<void> change_save_set(SaveSetMode mode, Window w) override;
    Reply<void> change_save_set_checked(SaveSetMode mode, Window w) override;
    Result<void> clear_area(bool exposures, Window w, int16_t x, int16_t y, uint16_t width,
                            uint16_t height) override;
    Reply<Cookie> get_geometry_request(Drawable d) override;
    Reply<Geometry> get_geometry_reply(Cookie c) override;
    Reply<Cookie> get_window_attributes_request(Window w) override;
    Reply<WindowAttributesReply> get_window_attributes_reply(Cookie c) override;
    Reply<Cookie> query_tree_request(Window w) override;
    Reply<TreeReply> query_tree_reply(Cookie c) override;
    Result<void> kill_client(uint32_t resource) override;

    Result<void> send_client_message(Window destination, bool propagate, uint32_t event_mask,
                                     const ClientMessageEvent& ev) override;
    Result<void> send_configure_notify(Window destination, const ConfigureNotifyEvent& ev) override;

    Result<void> set_input_focus(InputFocus revert_to, Window focus, Timestamp time) override;
    Reply<Cookie> get_input_focus_request() override;
    Reply<Window> get_input_focus_reply(Cookie c) override;
    Reply<Cookie> query_pointer_request(Window w) override;
    Reply<PointerReply> query_pointer_reply(Cookie c) override;
    Result<void> warp_pointer(Window src, Window dst, int16_t src_x, int16_t src_y, uint16_t src_w,
                              uint16_t src_h, int16_t dst_x, int16_t dst_y) override;
    Result<void> grab_key(bool owner_events, Window grab_window, uint16_t modifiers, Keycode key,
                          GrabMode pointer_mode, GrabMode keyboard_mode) override;
    Result<void> ungrab_key(Keycode key, Window grab_window, uint16_t modifiers) override;
    Result<void> grab_button(bool owner_events, Window grab_window, uint16_t event_mask, GrabMode pointer_mode,
                             GrabMode keyboard_mode, Window confine_to, Cursor cursor, uint8_t button,
                             uint16_t modifiers) override;
    Result<void> ungrab_button(uint8_t button, Window grab_window, uint16_t modifiers) override;
    // Unlike grab_key and grab_button, this gives a Reply holding a byte, the grab status from the
    // server's answer.
    Reply<uint8_t> grab_pointer(bool owner_events, Window grab_window, uint16_t event_mask,
                                GrabMode pointer_mode, GrabMode keyboard_mode, Window confine_to, Cursor cursor,
                                Timestamp time) override;
    Result<void> ungrab_pointer(Timestamp time) override;
    Result<void> change_active_pointer_grab(Cursor cursor, Timestamp time, uint16_t event_mask) override;
    Reply<uint8_t> grab_keyboard(bool owner_events, Window grab_window, Timestamp time, GrabMode pointer_mode,
                                 GrabMode keyboard_mode) override;
    Result<void> ungrab_keyboard(Timestamp time) override;
    Result<void> grab_server() override;
    Result<void> ungrab_server() override;
    Result<void> allow_events(Allow mode, Timestamp time) override;
    Result<halvane::keys::Keymap> read_keymap(bool xkb) override;
    Reply<Cookie> get_modifier_mapping_request() override;
    Reply<ModifierMapping> get_modifier_mapping_reply(Cookie c) override;
    Reply<Cookie> query_keymap_request() override;
    // 32 bytes are 256 bits, one per keycode, as X's QueryKeymap answer holds them.
    Reply<std::array<uint8_t, 32>> query_keymap_reply(Cookie c) override;

    Reply<Window> get_selection_owner(Atom selection) override;
    Result<void> set_selection_owner(Window owner, Atom selection, Timestamp time) override;

    Result<void> create_pixmap(uint8_t depth, Pixmap id, Drawable d, uint16_t width, uint16_t height) override;
    Result<void> free_pixmap(Pixmap p) override;
    Result<void> create_colormap(Colormap id, Window w, Visual visual) override;
    Result<void> create_gc(Gc id, Drawable d, const GcValues& values) override;
    Result<void> change_gc(Gc gc, const GcValues& values) override;
    Result<void> free_gc(Gc gc) override;
    Result<void> poly_fill_rectangle(Drawable d, Gc gc, std::span<const Rectangle> rects) override;
    Result<void> copy_area(Drawable src, Drawable dst, Gc gc, int16_t src_x, int16_t src_y, int16_t dst_x,
                           int16_t dst_y, uint16_t width, uint16_t height) override;
    Result<void> put_image(Drawable d, Gc gc, uint16_t width, uint16_t height, int16_t dst_x, int16_t dst_y,
                           uint8_t depth, std::span<const uint8_t> data) override;
    Reply<Cookie> get_image_request(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height) override;
    Reply<ImageReply> get_image_reply(Cookie c) override;

    Reply<Version> randr_query_version(uint32_t major, uint32_t minor) override;
    Reply<std::vector<RandrMonitor>> randr_get_monitors(Window w, bool get_active) override;
    Reply<ScreenResources> randr_get_screen_resources_current(Window w) override;
    Reply<OutputInfo> randr_get_output_info(uint32_t output, Timestamp config_timestamp) override;
    Result<void> randr_select_input(Window w, uint16_t enable) override;
    Reply<XkbUseExtensionReply> xkb_use_extension(uint16_t major, uint16_t minor) override;
    Result<void> xkb_select_keyboard_changes() override;
    Result<void> xkb_detect_key_repeats() override;
    Reply<Cookie> xkb_get_state_request() override;
    Reply<halvane::keys::GroupState> xkb_get_state_reply(Cookie c) override;
    Result<void> xkb_lock_group(uint8_t group) override;
    Reply<Version> shape_query_version() override;
    Result<void> shape_mask(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y, Pixmap source) override;
    Result<void> shape_rectangles(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y,
                                  std::span<const Rectangle> rects) override;
    Result<void> xtest_fake_input(FakeEvent type, uint8_t detail, Timestamp time, Window root, int16_t root_x,
                                  int16_t root_y) override;

    // Takes the screen and the cursor names as one span and answers with a vector of Cursor, or a
    // single failure for the call.
    Result<std::vector<Cursor>> load_theme_cursors(int screen, std::span<const std::string_view> names) override;

private:
    // Reachable only from connect(), so each XcbConn starts with a connection and a screen number
    // already set.
    XcbConn(xcb_connection_t* c, int screen);
    // What a plain request returns once it is queued: success, or not_sent() when the request did
    // not go out.
    Result<void> sent() const;
    // The Failure for a request that could not be sent on c_.
    Failure not_sent() const;
    // Turns an error that libxcb handed back, still as an untyped pointer, into a Failure.
    Failure reply_failure(void* err) const;
    // A request with a reply just sent: its cookie, or why it did not go out.
    Reply<Cookie> pending(unsigned sequence);
    // Like pending(), but for a request without a reply whose errors are to be checked; it yields
    // Reply<void>.
    Reply<void> checked(unsigned sequence);
    // An empty optional means there is no Failure to report for the extension named; otherwise the
    // Failure explains what is missing.
    std::optional<Failure> extension_missing(int which, std::string_view name);
    // Builds an Event from a libxcb generic event given as an untyped pointer; polled() is the
    // path that also frees it.
    Event convert(void* generic);
    // An event from xcb (or none) as a reply; frees it.
    Reply<std::optional<Event>> polled(void* generic);

    // The one libxcb connection, set by the private constructor from what connect() opened.
    xcb_connection_t* c_ = nullptr;
    // The screen number default_screen() reports.
    int screen_ = 0;
    // Held by value, so setup() can hand out a reference that lasts as long as this object.
    Setup setup_;
};

}  // namespace halvane::x
