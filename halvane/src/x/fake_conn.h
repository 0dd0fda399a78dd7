#pragma once
// A recording x::Conn for tests and benchmarks: keeps a small model of
// windows, properties and pixmaps, answers requests from it, and logs every
// request as one line of text ("MapWindow 0x400001") so tests can assert the
// order of what was sent. Replies that were waited for are marked in trace().
//
// Scripting: set properties and windows directly, queue events, fill the RandR
// tables, and make a request fail with fail("GetProperty", ...). A request
// that fails with Kind::NotSent is not logged (it never went out).
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "x/conn.h"

namespace halvane::x {

class FakeConn final : public Conn {
public:
    static constexpr Window ROOT = 0x100;
    static constexpr Visual ROOT_VISUAL = 0x21;
    static constexpr uint32_t FIRST_ID = 0x400000;
    static constexpr Atom FIRST_DYNAMIC_ATOM = 0x200;

    struct Property {
        Atom type = 0;
        uint8_t format = 0;
        std::vector<uint8_t> value;
    };
    struct Win {
        Window parent = ROOT;
        Geometry geometry;
        bool mapped = false;
        // Place among its siblings, lowest at the bottom: a new or reparented
        // window goes on top; ConfigureWindow Above or Below without a sibling
        // moves it to the top or the bottom, with one directly above or below
        // the sibling.
        int64_t stack = 0;
        WindowAttributes attributes;
        std::map<Atom, Property> properties;
    };
    struct Pix {
        uint16_t width = 0, height = 0;
        uint8_t depth = 0;
        std::vector<uint8_t> zpixmap;  // what GetImage answers
    };

    FakeConn();

    // ---- scripting ----
    Setup& mutable_setup() { return setup_; }
    std::map<Window, Win> windows;
    std::map<Pixmap, Pix> pixmaps;
    std::deque<Event> events;
    // What the server reports of the manager's own unmaps and reparents of
    // mapped windows, in the order sent: UnmapNotify on the parent with the
    // request's sequence number. A test moves them into `events` where the
    // server would have sent them (or drops them as read already).
    std::deque<Event> unmap_reports;
    // The sequence number of the last request sent that has one here: a
    // client's unmap the server handles after it carries it.
    uint32_t last_sequence() const { return next_sequence_ - 1; }

    Window add_window(Geometry g = {0, 24, 0, 0, 100, 100, 0}, Window parent = ROOT);
    Pixmap add_pixmap(uint16_t width, uint16_t height, uint8_t depth, std::vector<uint8_t> zpixmap);
    void set_property(Window w, Atom property, Atom type, uint8_t format, std::vector<uint8_t> value);
    void set_property32(Window w, Atom property, Atom type, std::vector<uint32_t> values);
    void set_property8(Window w, Atom property, Atom type, std::string_view bytes);
    const Property* property(Window w, Atom property) const;
    // Every call of `op` from the `after`-th on (0-based) fails this way; with
    // `times`, only that many calls fail.
    void fail(std::string_view op, Failure f, size_t after = 0, size_t times = SIZE_MAX);
    void clear_failures() { failures_.clear(); }
    static Failure x_error(uint8_t code, std::string message = "scripted X error") {
        return Failure{Failure::Kind::XError, code, std::move(message)};
    }
    static Failure not_sent(std::string message = "scripted send failure") {
        return Failure{Failure::Kind::NotSent, 0, std::move(message)};
    }
    static Failure broken(std::string message = "scripted connection failure") {
        return Failure{Failure::Kind::Connection, 0, std::move(message)};
    }
    // The id a name interns to (interning it if new), without logging a request.
    Atom atom(std::string_view name);
    std::string atom_text(Atom a) const;

    // RandR, XKB, SHAPE answers.
    Version randr_version{1, 5};
    XkbUseExtensionReply xkb_reply{true, 1, 0};
    // The keyboard read_keymap answers (by default no key carries a symbol),
    // and the group state XKB answers.
    halvane::keys::Keymap keymap;
    halvane::keys::GroupState xkb_state;
    Version shape_version{1, 1};
    std::vector<RandrMonitor> monitors;
    ScreenResources screen_resources;
    std::map<uint32_t, OutputInfo> output_infos;
    // What load_theme_cursors yields (names it does not list give 0).
    std::map<std::string, Cursor> theme_cursors;
    PointerReply pointer;
    // What GetInputFocus answers.
    Window input_focus = 0;
    // What QueryKeymap and GetModifierMapping answer: the keys held down, and
    // the modifier rows (Shift, Lock, Control, Mod1..Mod5).
    std::array<uint8_t, 32> keys_down{};
    ModifierMapping modifier_mapping{1, std::vector<Keycode>(8, 0)};
    // The status GrabPointer and GrabKeyboard answer (grab_status::SUCCESS ...).
    uint8_t pointer_grab_status = 0;
    uint8_t keyboard_grab_status = 0;

    // ---- the log ----
    std::vector<std::string> requests() const;  // requests in send order
    std::vector<std::string> trace() const;     // requests and "await <op>" lines
    void clear_log() { log_.clear(); }

    // ---- Conn ----
    const Setup& setup() const override { return setup_; }
    int default_screen() const override { return 0; }
    Result<uint32_t> generate_id() override;
    bool made_here(uint32_t id) const override { return generated_.contains(id); }
    Result<void> flush() override;
    Reply<Event> wait_for_event() override;
    Reply<std::optional<Event>> poll_for_event() override;

    Reply<Cookie> intern_atom_request(std::string_view name, bool only_if_exists) override;
    Reply<Atom> intern_atom_reply(Cookie c) override;
    void discard_reply(Cookie c) override;
    Reply<std::string> get_atom_name(Atom a) override;

    Reply<Cookie> get_property_request(Window w, Atom property, Atom type, uint32_t long_offset,
                                       uint32_t long_length, bool del) override;
    Reply<PropertyReply> get_property_reply(Cookie c) override;
    Result<void> change_property(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                                 std::span<const uint8_t> data) override;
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

    Result<std::vector<Cursor>> load_theme_cursors(int screen, std::span<const std::string_view> names) override;

private:
    struct Scripted {
        Failure failure;
        size_t after = 0;
        size_t times = SIZE_MAX;
        bool covers(size_t idx) const { return idx >= after && idx - after < times; }
    };
    struct Entry {
        std::string text;
        bool await = false;
    };
    // Logs a request and returns the scripted failure for it, if any.
    std::optional<Failure> request(std::string_view op, std::string text);
    Result<void> send(std::string_view op, std::string text);
    std::optional<Failure> ask(std::string_view op, std::string text);
    // An UnmapWindow or ReparentWindow of `w` sent, before the window table
    // changes: its report is due when the window is mapped.
    void sent_unmap(Window w);
    std::string attrs_text(const WindowAttributes& a) const;
    std::string data_text(Atom type, uint8_t format, std::span<const uint8_t> data) const;
    void apply_change(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                      std::span<const uint8_t> data);

    Setup setup_;
    uint32_t next_id_ = FIRST_ID;
    std::set<uint32_t> generated_;  // the ids generate_id handed out
    int64_t stack_top_ = 0, stack_bottom_ = 0;
    uint32_t next_sequence_ = 1;
    std::map<std::string, Atom, std::less<>> atoms_;
    std::map<Atom, std::string> atom_names_;
    std::map<uint32_t, Atom> pending_atoms_;
    // Replies of requests sent and not yet collected, answered as of sending.
    using Answer = std::variant<Reply<PropertyReply>, Reply<Geometry>, Reply<WindowAttributesReply>, Reply<TreeReply>,
                                Reply<PointerReply>, Reply<ImageReply>, Reply<Window>, Reply<ModifierMapping>,
                                Reply<std::array<uint8_t, 32>>, Reply<halvane::keys::GroupState>>;
    struct Pending {
        std::string op;
        Answer answer;
    };
    std::map<uint32_t, Pending> pending_replies_;
    Reply<Cookie> pend(std::string_view op, Answer answer);
    template <class T>
    Reply<T> collect(Cookie c);
    Reply<PropertyReply> answer_property(Window w, Atom property, Atom type, uint32_t long_offset,
                                         uint32_t long_length, bool del);
    std::map<Atom, Window> selections_;
    std::map<std::string, Scripted, std::less<>> failures_;
    std::map<std::string, size_t, std::less<>> counts_;
    std::vector<Entry> log_;
};

}  // namespace halvane::x
