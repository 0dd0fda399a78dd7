/*
 * Implements the connection interface on top of libxcb. Each request method builds the wire values
 * from the caller's optional fields, writes the request, and reports only whether the connection
 * still stands; checked and reply methods block on the server. Requests with replies are split
 * into a _request half, which returns a Cookie holding the sequence number, and a _reply half,
 * which collects it, so several round trips can be in flight at once; the two macros further down
 * expand to these halves. Sent and awaited requests are passed to the note_ hooks with their
 * sequence, and every incoming event is turned into the Event variant by convert before note_event
 * sees it.
 */
#include "x/xcb_conn.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>
#include <xcb/xcb_xrm.h>
// xkb.h names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include "keys/x_keyboard.h"

namespace halvane::x {

namespace {

// Frees a reply (or error) allocated by libxcb when it leaves scope.
template <class T>
struct Freed {
    // Holds one malloc'd libxcb reply for the scope of a single method; std::free on nullptr does
    // nothing, so an empty Freed is harmless.
    T* p = nullptr;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Indices into extension_id and into the name table in convert; the order RANDR, XKB, SHAPE, XTEST
// must match that table.
enum Ext { RANDR, XKB, SHAPE, XTEST };

// Maps an Ext value to libxcb's extension handle; any value past SHAPE, XTEST included, falls to
// the default branch.
xcb_extension_t* extension_id(int which) {
    switch (which) {
        case RANDR: return &xcb_randr_id;
        case XKB: return &xcb_xkb_id;
        case SHAPE: return &xcb_shape_id;
        default: return &xcb_test_id;
    }
}

// Builds the value list of CreateWindow and ChangeWindowAttributes: each set optional adds its CW
// bit to mask and one 32-bit value. The protocol reads the values in ascending bit order, so the
// checks must stay in this order, from back pixmap (0x1) up to cursor (0x4000). mask is reset
// first, so a WindowAttributes with nothing set sends an empty list.
std::vector<uint32_t> attribute_values(const WindowAttributes& a, uint32_t& mask) {
    std::vector<uint32_t> v;
    mask = 0;
    if (a.background_pixmap) { mask |= XCB_CW_BACK_PIXMAP; v.push_back(*a.background_pixmap); }
    if (a.background_pixel) { mask |= XCB_CW_BACK_PIXEL; v.push_back(*a.background_pixel); }
    if (a.border_pixel) { mask |= XCB_CW_BORDER_PIXEL; v.push_back(*a.border_pixel); }
    if (a.bit_gravity) { mask |= XCB_CW_BIT_GRAVITY; v.push_back(*a.bit_gravity); }
    // The optional is tested for presence, not truth: an override_redirect set to false still adds
    // the bit and sends 0.
    if (a.override_redirect) { mask |= XCB_CW_OVERRIDE_REDIRECT; v.push_back(*a.override_redirect ? 1 : 0); }
    if (a.event_mask) { mask |= XCB_CW_EVENT_MASK; v.push_back(*a.event_mask); }
    if (a.colormap) { mask |= XCB_CW_COLORMAP; v.push_back(*a.colormap); }
    if (a.cursor) { mask |= XCB_CW_CURSOR; v.push_back(*a.cursor); }
    return v;
}

// Same scheme for GC values; foreground (0x4), background (0x8) and graphics exposures (0x10000)
// are already in ascending bit order.
std::vector<uint32_t> gc_values(const GcValues& g, uint32_t& mask) {
    std::vector<uint32_t> v;
    mask = 0;
    if (g.foreground) { mask |= XCB_GC_FOREGROUND; v.push_back(*g.foreground); }
    if (g.background) { mask |= XCB_GC_BACKGROUND; v.push_back(*g.background); }
    if (g.graphics_exposures) { mask |= XCB_GC_GRAPHICS_EXPOSURES; v.push_back(*g.graphics_exposures ? 1 : 0); }
    return v;
}

// The bytes of a reply's variable part, never more than the reply carries.
size_t clamp_len(const void* reply, size_t fixed_size, int64_t claimed) {
    // A reply is 32 bytes plus length four-byte words, so avail is what follows the fixed part.
    // Example: length 3 gives 44 bytes; with a 32-byte fixed part avail is 12, and a claimed 20
    // bytes is cut to 12. A negative count from either side becomes 0.
    const auto* g = static_cast<const xcb_generic_reply_t*>(reply);
    int64_t avail = int64_t(32) + int64_t(g->length) * 4 - int64_t(fixed_size);
    if (avail < 0) avail = 0;
    if (claimed < 0) claimed = 0;
    return size_t(std::min(avail, claimed));
}

}  // namespace

// Opens the display, where nullptr lets libxcb read DISPLAY. A failure is reported with the name
// the user meant: the given display, else the DISPLAY variable.
Result<std::unique_ptr<XcbConn>> XcbConn::connect(const char* display) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    // xcb_connect returns a connection object even when it fails, so it is checked for an error
    // and still released with xcb_disconnect.
    if (int e = xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return fail("{}", display_error_text(display ? display : std::getenv("DISPLAY"), e));
    }
    int fd = xcb_get_file_descriptor(c);
    // Marks the socket close-on-exec so programs started with exec do not inherit the X
    // connection; a failing fcntl is ignored.
    if (fd >= 0) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    return std::unique_ptr<XcbConn>(new XcbConn(c, screen));
}

// Copies the setup data libxcb received at connect time into setup_, so later code needs no libxcb
// types: one Screen per root, the pixmap formats, image byte and bitmap bit order, and the keycode
// range.
XcbConn::XcbConn(xcb_connection_t* c, int screen) : c_(c), screen_(screen) {
    const xcb_setup_t* s = xcb_get_setup(c);
    for (auto it = xcb_setup_roots_iterator(s); it.rem; xcb_screen_next(&it)) {
        const xcb_screen_t* r = it.data;
        setup_.screens.push_back(Screen{r->root, r->root_visual, r->root_depth, r->width_in_pixels,
                                        r->height_in_pixels, r->white_pixel, r->black_pixel});
    }
    for (auto it = xcb_setup_pixmap_formats_iterator(s); it.rem; xcb_format_next(&it))
        setup_.pixmap_formats.push_back(PixmapFormat{it.data->depth, it.data->bits_per_pixel, it.data->scanline_pad});
    setup_.image_byte_order_msb_first = s->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    setup_.bitmap_bit_order_msb_first = s->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
    setup_.min_keycode = s->min_keycode;
    setup_.max_keycode = s->max_keycode;
    // A screen number from the display string that the server does not have falls back to screen
    // 0.
    if (screen_ < 0 || size_t(screen_) >= setup_.screens.size()) screen_ = 0;
    // Guarantees that setup_.screens[0] exists even for a setup with no roots, so indexing by
    // screen_ stays in range.
    if (setup_.screens.empty()) setup_.screens.push_back(Screen{});
}

// XcbConn owns c_ from connect onward and closes it here.
XcbConn::~XcbConn() { xcb_disconnect(c_); }

// For requests without a reply, only a broken connection fails here. X errors from such requests
// arrive later through the event queue, where convert turns them into ErrorEvent.
Result<void> XcbConn::sent() const {
    if (int e = xcb_connection_has_error(c_)) return fail("{}", connection_error_text(e));
    return {};
}

// The Failure for a request that could not go out because the connection had already failed.
Failure XcbConn::not_sent() const {
    return Failure{Failure::Kind::NotSent, 0, connection_error_text(xcb_connection_has_error(c_))};
}

// Turns a libxcb error into a Failure carrying its code and text, and frees the error here, so
// callers must not free it again. A null err means the reply was lost with the connection, so the
// connection's error text is used instead.
Failure XcbConn::reply_failure(void* err) const {
    if (err) {
        auto* e = static_cast<xcb_generic_error_t*>(err);
        ErrorEvent ev{e->error_code, e->sequence, e->resource_id, e->minor_code, e->major_code, {}};
        Failure f{Failure::Kind::XError, e->error_code, ev.describe()};
        std::free(err);
        return f;
    }
    return Failure{Failure::Kind::Connection, 0, connection_error_text(xcb_connection_has_error(c_))};
}

// The send half of a split request. The caller's xcb call has already written the request; here
// only the sequence is noted and handed back as a Cookie. A broken connection yields NotSent, so
// no cookie for a dead request escapes.
Reply<Cookie> XcbConn::pending(unsigned sequence) {
    if (xcb_connection_has_error(c_)) return std::unexpected(not_sent());
    note_request(sequence);
    return Cookie{sequence};
}

// Waits until the server either reports an error for the sequence or shows it succeeded;
// xcb_request_check flushes and may block for a round trip. The second connection check catches a
// connection that broke while waiting, because a null error alone then does not mean success.
Reply<void> XcbConn::checked(unsigned sequence) {
    if (xcb_connection_has_error(c_)) return std::unexpected(not_sent());
    note_request(sequence);
    note_wait(sequence);
    xcb_generic_error_t* err = xcb_request_check(c_, xcb_void_cookie_t{sequence});
    if (err) return std::unexpected(reply_failure(err));
    if (xcb_connection_has_error(c_)) return std::unexpected(reply_failure(nullptr));
    return {};
}

// Returns a Failure when the named extension cannot be used, and nullopt when it can.
// xcb_get_extension_data caches its answer, so only the first call per extension costs a round
// trip. libxcb closes the connection when a request names an extension the server lacks, so each
// extension method asks this before sending.
std::optional<Failure> XcbConn::extension_missing(int which, std::string_view name) {
    if (xcb_connection_has_error(c_)) return not_sent();
    const xcb_query_extension_reply_t* d = xcb_get_extension_data(c_, extension_id(which));
    if (!d || !d->present) {
        // A failed QueryExtension reply also reads as absent; the connection error tells the two
        // cases apart.
        if (xcb_connection_has_error(c_)) return not_sent();
        return Failure{Failure::Kind::NotSent, 0, fmt::format("the X server does not offer the {} extension", name)};
    }
    return std::nullopt;
}

// Expands to the usual "send, then await the reply" sequence of libxcb.
#define HALVANE_AWAIT(reply_var, request, ...)                                    \
    auto reply_var##_cookie = xcb_##request(c_ __VA_OPT__(,) __VA_ARGS__);                      \
    if (xcb_connection_has_error(c_)) return std::unexpected(not_sent());         \
    note_request(reply_var##_cookie.sequence);                                    \
    note_wait(reply_var##_cookie.sequence);                                       \
    xcb_generic_error_t* reply_var##_err = nullptr;                               \
    Freed<xcb_##request##_reply_t> reply_var{                                     \
        xcb_##request##_reply(c_, reply_var##_cookie, &reply_var##_err)};          \
    if (!reply_var) return std::unexpected(reply_failure(reply_var##_err));       \
    std::free(reply_var##_err)

// Expands to the reply half of a split request: await the cookie's reply.
#define HALVANE_COLLECT(reply_var, request, cookie)                                      \
    note_wait(cookie.sequence);                                                          \
    xcb_generic_error_t* reply_var##_err = nullptr;                                      \
    Freed<xcb_##request##_reply_t> reply_var{                                            \
        xcb_##request##_reply(c_, xcb_##request##_cookie_t{cookie.sequence}, &reply_var##_err)}; \
    if (!reply_var) return std::unexpected(reply_failure(reply_var##_err));              \
    std::free(reply_var##_err)

// xcb_generate_id returns all ones once the client's id range, and any XC-MISC refill, is used up.
Result<uint32_t> XcbConn::generate_id() {
    uint32_t id = xcb_generate_id(c_);
    if (id == uint32_t(-1)) return fail("X resource ids exhausted");
    if (int e = xcb_connection_has_error(c_)) return fail("{}", connection_error_text(e));
    return id;
}

bool XcbConn::made_here(uint32_t id) const {
    // The server gives each client a range of ids of its own (XC-MISC
    // refills from the same range).
    const xcb_setup_t* s = xcb_get_setup(c_);
    // An id is ours when its bits outside the mask equal the base. Example: base 0x00400000 with
    // mask 0x001fffff accepts 0x00400005 but not 0x00600005. Id 0 is never counted.
    return id != 0 && (id & ~s->resource_id_mask) == s->resource_id_base;
}

// xcb_flush returns zero or less when writing failed.
Result<void> XcbConn::flush() {
    if (xcb_flush(c_) <= 0) return fail("{}", connection_error_text(xcb_connection_has_error(c_)));
    return {};
}

// Blocks until an event or error arrives; libxcb returns nullptr only when the connection has
// failed. The event is converted and noted with its full 32-bit sequence before the raw buffer is
// freed.
Reply<Event> XcbConn::wait_for_event() {
    xcb_generic_event_t* e = xcb_wait_for_event(c_);
    if (!e) return std::unexpected(reply_failure(nullptr));
    Event ev = convert(e);
    note_event(ev, e->full_sequence);
    std::free(e);
    return ev;
}

// Reads the socket if needed and returns the next event, or an empty optional when none is ready.
Reply<std::optional<Event>> XcbConn::poll_for_event() { return polled(xcb_poll_for_event(c_)); }

// Looks only at events libxcb has already read, without touching the socket.
Reply<std::optional<Event>> XcbConn::poll_for_queued_event() { return polled(xcb_poll_for_queued_event(c_)); }

// The same as wait_for_event_or_wake with no wake descriptor.
Reply<std::optional<Event>> XcbConn::wait_for_event_until(std::chrono::steady_clock::time_point deadline) {
    return wait_for_event_or_wake(deadline, -1);
}

// Returns an event, or an empty optional when the deadline passes or the wake descriptor becomes
// readable, or a Failure when the connection breaks. Each pass first takes what libxcb already
// has, then sleeps in poll on the X socket; once poll wakes for X input, the loop asks libxcb
// again so it reads the socket. This method never reads from the wake descriptor, so it stays
// readable until its owner drains it.
Reply<std::optional<Event>> XcbConn::wait_for_event_or_wake(
    std::optional<std::chrono::steady_clock::time_point> deadline, int wake) {
    for (;;) {
        auto got = poll_for_event();
        if (!got || *got) return got;
        int timeout = -1;
        if (deadline) {
            // Rounding up makes a deadline 0.4 ms away wait 1 ms instead of spinning with a zero
            // timeout. Waits are capped at 60 s, after which the loop simply checks again.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::optional<Event>{};
            timeout = int(std::min<int64_t>(left.count(), 60'000));
        }
        // With no wake descriptor only the first entry is passed to poll, so the -1 in the second
        // entry is never looked at.
        pollfd p[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake, POLLIN, 0}};
        int n = ::poll(p, wake >= 0 ? 2 : 1, timeout);
        // An interrupted poll (EINTR) just loops; any other poll error is reported as a connection
        // failure.
        if (n < 0 && errno != EINTR) return std::unexpected(reply_failure(nullptr));
        if (n > 0 && wake >= 0 && (p[1].revents & POLLIN)) return std::optional<Event>{};
    }
}

// The shared tail of the two poll methods. nullptr means either that no event is ready or that the
// connection failed; the connection error tells the two apart.
Reply<std::optional<Event>> XcbConn::polled(void* generic) {
    auto* e = static_cast<xcb_generic_event_t*>(generic);
    if (!e) {
        if (xcb_connection_has_error(c_)) return std::unexpected(reply_failure(nullptr));
        return std::optional<Event>{};
    }
    Event ev = convert(e);
    note_event(ev, e->full_sequence);
    std::free(e);
    return std::optional<Event>(std::move(ev));
}

// Translates one raw libxcb event into the Event variant. The top bit of response_type marks
// events sent with SendEvent and is masked off to get the type; FocusIn and UnmapNotify keep that
// bit as a flag. Type 0 is an error, not an event.
Event XcbConn::convert(void* generic) {
    auto* g = static_cast<xcb_generic_event_t*>(generic);
    uint8_t type = g->response_type & 0x7f;
    switch (type) {
        case 0: {
            auto* e = reinterpret_cast<xcb_generic_error_t*>(g);
            ErrorEvent ev{e->error_code, e->sequence, e->resource_id, e->minor_code, e->major_code, {}};
            // Major codes from 128 up belong to extensions. The opcode is compared with each of
            // the four extensions this file knows, which may cost a round trip for one not yet
            // queried, and an unknown one is labelled just extension. Core errors keep an empty
            // name.
            if (e->major_code >= 128) {
                constexpr std::string_view names[] = {"RANDR", "XKEYBOARD", "SHAPE", "XTEST"};
                for (int i = 0; i < 4; ++i) {
                    const auto* d = xcb_get_extension_data(c_, extension_id(i));
                    if (d && d->present && d->major_opcode == e->major_code) ev.extension = names[i];
                }
                if (ev.extension.empty()) ev.extension = "extension";
            }
            return ev;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY: {
            // The five input events share the key-press layout, so one cast serves them all and
            // only the kind differs.
            auto* e = reinterpret_cast<xcb_key_press_event_t*>(g);
            InputEvent::Kind k = type == XCB_KEY_PRESS        ? InputEvent::Kind::KeyPress
                                 : type == XCB_KEY_RELEASE    ? InputEvent::Kind::KeyRelease
                                 : type == XCB_BUTTON_PRESS   ? InputEvent::Kind::ButtonPress
                                 : type == XCB_BUTTON_RELEASE ? InputEvent::Kind::ButtonRelease
                                                              : InputEvent::Kind::Motion;
            return InputEvent{k, e->detail, e->time, e->root, e->event, e->child, e->root_x, e->root_y,
                              e->event_x, e->event_y, e->state, e->same_screen != 0};
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(g);
            return CrossingEvent{type == XCB_ENTER_NOTIFY, e->detail, e->time, e->root, e->event, e->child,
                                 e->root_x, e->root_y, e->event_x, e->event_y, e->state, e->mode};
        }
        case XCB_FOCUS_IN: {
            auto* e = reinterpret_cast<xcb_focus_in_event_t*>(g);
            // Carries the full sequence and whether the event was synthetic, taken from the bit
            // masked off above.
            return FocusInEvent{e->event, e->detail, e->mode, g->full_sequence, (g->response_type & 0x80) != 0};
        }
        case XCB_EXPOSE: {
            auto* e = reinterpret_cast<xcb_expose_event_t*>(g);
            return ExposeEvent{e->window, e->x, e->y, e->width, e->height, e->count, g->full_sequence};
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(g);
            return ConfigureNotifyEvent{e->event, e->window, e->above_sibling, e->x, e->y, e->width,
                                        e->height, e->border_width, e->override_redirect != 0};
        }
        case XCB_CONFIGURE_REQUEST: {
            auto* e = reinterpret_cast<xcb_configure_request_event_t*>(g);
            return ConfigureRequestEvent{e->stack_mode, e->parent, e->window, e->sibling, e->x, e->y,
                                         e->width, e->height, e->border_width, e->value_mask};
        }
        case XCB_MAP_REQUEST: {
            auto* e = reinterpret_cast<xcb_map_request_event_t*>(g);
            return MapRequestEvent{e->parent, e->window};
        }
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(g);
            return MapNotifyEvent{e->event, e->window, e->override_redirect != 0};
        }
        case XCB_UNMAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(g);
            // from_configure is true when the unmap came from a parent's resize under Unmap win
            // gravity. The synthetic flag separates UnmapNotify events sent by clients from the
            // server's own.
            return UnmapNotifyEvent{e->event, e->window, e->from_configure != 0, (g->response_type & 0x80) != 0,
                                    g->full_sequence};
        }
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(g);
            return DestroyNotifyEvent{e->event, e->window};
        }
        case XCB_REPARENT_NOTIFY: {
            auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(g);
            return ReparentNotifyEvent{e->event, e->window, e->parent, e->x, e->y, e->override_redirect != 0};
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(g);
            return PropertyNotifyEvent{e->window, e->atom, e->time, e->state};
        }
        case XCB_SELECTION_CLEAR: {
            auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(g);
            return SelectionClearEvent{e->time, e->owner, e->selection};
        }
        case XCB_MAPPING_NOTIFY: {
            auto* e = reinterpret_cast<xcb_mapping_notify_event_t*>(g);
            return MappingNotifyEvent{e->request, e->first_keycode, e->count};
        }
        case XCB_CLIENT_MESSAGE: {
            auto* e = reinterpret_cast<xcb_client_message_event_t*>(g);
            ClientMessageEvent ev{e->format, e->window, e->type, {}};
            // The raw data bytes are copied as they stand, whatever the format, so 8- and 16-bit
            // payloads pass through unchanged.
            std::memcpy(ev.data.data(), e->data.data32, sizeof ev.data);
            return ev;
        }
        default: break;
    }
    // A new keyboard brings no core MappingNotify to an XKB client, and a
    // changed map may come without one: both read the keyboard again (the
    // reader tells when nothing moved).
    if (halvane::keys::is_keyboard_change(c_, g)) return MappingNotifyEvent{mapping::KEYBOARD, 0, 0};
    // RandR event codes are offsets from the extension's first_event, which the server assigns at
    // run time, so they can only be matched here, after the core types.
    const auto* randr = xcb_get_extension_data(c_, &xcb_randr_id);
    if (randr && randr->present) {
        // ScreenChangeNotify carries no subcode; RRNotify reports its kind in subCode.
        if (type == randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY) return RandrEvent{true, 0};
        if (type == randr->first_event + XCB_RANDR_NOTIFY)
            return RandrEvent{false, reinterpret_cast<xcb_randr_notify_event_t*>(g)->subCode};
    }
    // Any other type, including unmatched extension events, is passed on by number only.
    return OtherEvent{type};
}

// The name length field is 16 bits, so a longer name is cut to its first 65535 bytes.
Reply<Cookie> XcbConn::intern_atom_request(std::string_view name, bool only_if_exists) {
    uint16_t length = uint16_t(std::min<size_t>(name.size(), 0xffff));
    return pending(xcb_intern_atom(c_, only_if_exists, length, name.data()).sequence);
}

// Collects the reply of intern_atom_request; with only_if_exists set, a name the server does not
// know returns atom 0 (NONE).
Reply<Atom> XcbConn::intern_atom_reply(Cookie c) {
    HALVANE_COLLECT(r, intern_atom, c);
    return r->atom;
}

// Tells libxcb to drop the reply to a cookie that will never be collected, so it does not sit in
// libxcb's reply queue.
void XcbConn::discard_reply(Cookie c) { xcb_discard_reply(c_, c.sequence); }

// A blocking round trip; the name length the reply claims is clamped to the bytes it actually
// carries.
Reply<std::string> XcbConn::get_atom_name(Atom a) {
    HALVANE_AWAIT(r, get_atom_name, a);
    size_t n = clamp_len(r.p, sizeof(xcb_get_atom_name_reply_t), xcb_get_atom_name_name_length(r.p));
    return std::string(xcb_get_atom_name_name(r.p), n);
}

// long_offset and long_length count 4-byte units, as in the protocol. With del set, the server
// deletes the property after the read, but only when the whole value was read and the type
// matched.
Reply<Cookie> XcbConn::get_property_request(Window w, Atom property, Atom type, uint32_t long_offset,
                                            uint32_t long_length, bool del) {
    return pending(xcb_get_property(c_, del, w, property, type, long_offset, long_length).sequence);
}

// Returns the type, format, bytes_after and the raw value bytes of a property read started by
// get_property_request.
Reply<PropertyReply> XcbConn::get_property_reply(Cookie c) {
    HALVANE_COLLECT(r, get_property, c);
    PropertyReply out;
    out.type = r->type;
    out.format = r->format;
    out.bytes_after = r->bytes_after;
    // Only the three legal formats copy a value, with the count clamped to what the reply carries.
    if (r->format == 8 || r->format == 16 || r->format == 32) {
        size_t n = clamp_len(r.p, sizeof(xcb_get_property_reply_t), xcb_get_property_value_length(r.p));
        // Trims to whole items: 10 bytes at format 32 keep 8, and at format 16 keep 10.
        n -= n % (r->format / 8);
        const auto* v = static_cast<const uint8_t*>(xcb_get_property_value(r.p));
        out.value.assign(v, v + n);
    } else {
        // Reached only for a format other than 8, 16 or 32. No bytes are copied, and the format is
        // 0 when the type is NONE, else the server's value as it stands.
        out.format = r->type == XCB_NONE ? 0 : r->format;
    }
    return out;
}

// The item count is the byte length divided by the item size: 10 bytes at format 32 make 2 items,
// and the last 2 bytes are not sent. Any format other than 16 or 32 is counted as one byte per
// item.
Result<void> XcbConn::change_property(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                                      std::span<const uint8_t> data) {
    uint32_t unit = format == 32 ? 4 : format == 16 ? 2 : 1;
    forget_read_ahead(w, property);
    xcb_change_property(c_, uint8_t(mode), w, property, type, format, uint32_t(data.size() / unit), data.data());
    return sent();
}

// The same as change_property, but waits for the server's verdict through checked.
Reply<void> XcbConn::change_property_checked(PropMode mode, Window w, Atom property, Atom type, uint8_t format,
                                             std::span<const uint8_t> data) {
    uint32_t unit = format == 32 ? 4 : format == 16 ? 2 : 1;
    forget_read_ahead(w, property);
    auto c = xcb_change_property_checked(c_, uint8_t(mode), w, property, type, format,
                                         uint32_t(data.size() / unit), data.data());
    return checked(c.sequence);
}

Result<void> XcbConn::delete_property(Window w, Atom property) {
    forget_read_ahead(w, property);
    xcb_delete_property(c_, w, property);
    return sent();
}

Reply<void> XcbConn::delete_property_checked(Window w, Atom property) {
    auto c = xcb_delete_property_checked(c_, w, property);
    return checked(c.sequence);
}

// The attribute values go out with the mask attribute_values built, and window_class as its
// protocol number.
Result<void> XcbConn::create_window(const CreateWindowArgs& a) {
    uint32_t mask = 0;
    auto values = attribute_values(a.attributes, mask);
    xcb_create_window(c_, a.depth, a.id, a.parent, a.x, a.y, a.width, a.height, a.border_width, uint16_t(a.window_class),
                      a.visual, mask, values.data());
    return sent();
}

Result<void> XcbConn::destroy_window(Window w) {
    xcb_destroy_window(c_, w);
    return sent();
}

Result<void> XcbConn::map_window(Window w) {
    xcb_map_window(c_, w);
    return sent();
}

Result<void> XcbConn::unmap_window(Window w) {
    note_unmap_request(w, xcb_unmap_window(c_, w).sequence);
    return sent();
}

// Builds the ConfigureWindow value list in ascending mask-bit order, X (0x1) through stack mode
// (0x40), as the protocol requires. Signed x and y are stored as 32-bit two's complement: x = -5
// goes out as 0xfffffffb, which the server reads back as -5.
Result<void> XcbConn::configure_window(Window w, const WindowChanges& ch) {
    uint16_t mask = 0;
    std::vector<uint32_t> v;
    if (ch.x) { mask |= XCB_CONFIG_WINDOW_X; v.push_back(uint32_t(*ch.x)); }
    if (ch.y) { mask |= XCB_CONFIG_WINDOW_Y; v.push_back(uint32_t(*ch.y)); }
    if (ch.width) { mask |= XCB_CONFIG_WINDOW_WIDTH; v.push_back(*ch.width); }
    if (ch.height) { mask |= XCB_CONFIG_WINDOW_HEIGHT; v.push_back(*ch.height); }
    if (ch.border_width) { mask |= XCB_CONFIG_WINDOW_BORDER_WIDTH; v.push_back(*ch.border_width); }
    if (ch.sibling) { mask |= XCB_CONFIG_WINDOW_SIBLING; v.push_back(*ch.sibling); }
    if (ch.stack_mode) { mask |= XCB_CONFIG_WINDOW_STACK_MODE; v.push_back(*ch.stack_mode); }
    xcb_configure_window(c_, w, mask, v.data());
    note_configure(w, ch);
    return sent();
}

Result<void> XcbConn::change_window_attributes(Window w, const WindowAttributes& attrs) {
    uint32_t mask = 0;
    auto v = attribute_values(attrs, mask);
    xcb_change_window_attributes(c_, w, mask, v.data());
    return sent();
}

Reply<void> XcbConn::change_window_attributes_checked(Window w, const WindowAttributes& attrs) {
    uint32_t mask = 0;
    auto v = attribute_values(attrs, mask);
    auto c = xcb_change_window_attributes_checked(c_, w, mask, v.data());
    return checked(c.sequence);
}

Result<void> XcbConn::reparent_window(Window w, Window parent, int16_t x, int16_t y) {
    note_reparent(w);
    // ReparentWindow unmaps a mapped window first, which produces an UnmapNotify, so its sequence
    // is recorded through note_unmap_request just as an explicit unmap's is; note_reparent runs
    // before the request is written.
    note_unmap_request(w, xcb_reparent_window(c_, w, parent, x, y).sequence);
    return sent();
}

Reply<void> XcbConn::reparent_window_checked(Window w, Window parent, int16_t x, int16_t y) {
    note_reparent(w);
    auto c = xcb_reparent_window_checked(c_, w, parent, x, y);
    note_unmap_request(w, c.sequence);
    return checked(c.sequence);
}

Result<void> XcbConn::change_save_set(SaveSetMode mode, Window w) {
    xcb_change_save_set(c_, uint8_t(mode), w);
    return sent();
}

Reply<void> XcbConn::change_save_set_checked(SaveSetMode mode, Window w) {
    auto c = xcb_change_save_set_checked(c_, uint8_t(mode), w);
    return checked(c.sequence);
}

// With exposures true, the server also sends Expose events for the cleared area; a width or height
// of 0 reaches to the window's edge.
Result<void> XcbConn::clear_area(bool exposures, Window w, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    xcb_clear_area(c_, exposures, w, x, y, width, height);
    return sent();
}

Reply<Cookie> XcbConn::get_geometry_request(Drawable d) {
    return pending(xcb_get_geometry(c_, d).sequence);
}

Reply<Geometry> XcbConn::get_geometry_reply(Cookie c) {
    HALVANE_COLLECT(r, get_geometry, c);
    return Geometry{r->root, r->depth, r->x, r->y, r->width, r->height, r->border_width};
}

Reply<Cookie> XcbConn::get_window_attributes_request(Window w) {
    return pending(xcb_get_window_attributes(c_, w).sequence);
}

Reply<WindowAttributesReply> XcbConn::get_window_attributes_reply(Cookie c) {
    HALVANE_COLLECT(r, get_window_attributes, c);
    return WindowAttributesReply{r->override_redirect != 0, r->map_state, WindowClass(r->_class), r->visual,
                                 r->all_event_masks, r->your_event_mask};
}

Reply<Cookie> XcbConn::query_tree_request(Window w) {
    return pending(xcb_query_tree(c_, w).sequence);
}

Reply<TreeReply> XcbConn::query_tree_reply(Cookie c) {
    HALVANE_COLLECT(r, query_tree, c);
    TreeReply out{r->root, r->parent, {}};
    // children_length counts windows, so it is turned into bytes for clamp_len and back into a
    // count: a reply claiming 10 children but carrying 24 bytes yields 6.
    size_t n = clamp_len(r.p, sizeof(xcb_query_tree_reply_t), int64_t(xcb_query_tree_children_length(r.p)) * 4) / 4;
    const xcb_window_t* ch = xcb_query_tree_children(r.p);
    out.children.assign(ch, ch + n);
    return out;
}

// KillClient closes the connection of the client owning the resource; the value 0 instead kills
// the clients left in RetainTemporary mode.
Result<void> XcbConn::kill_client(uint32_t resource) {
    xcb_kill_client(c_, resource);
    return sent();
}

// Builds a 32-byte ClientMessage by hand; zeroing it first keeps the pad bytes defined. The server
// sets the sent flag on delivery, so the receiver sees the message as synthetic. The SendEvent's
// sequence is passed to note_message.
Result<void> XcbConn::send_client_message(Window destination, bool propagate, uint32_t event_mask,
                                          const ClientMessageEvent& ev) {
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = ev.format;
    e.sequence = 0;
    e.window = ev.window;
    e.type = ev.type;
    std::memcpy(e.data.data32, ev.data.data(), sizeof e.data.data32);
    note_message(xcb_send_event(c_, propagate, destination, event_mask, reinterpret_cast<const char*>(&e)).sequence);
    return sent();
}

Result<void> XcbConn::send_configure_notify(Window destination, const ConfigureNotifyEvent& ev) {
    xcb_configure_notify_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CONFIGURE_NOTIFY;
    e.event = ev.event;
    e.window = ev.window;
    e.above_sibling = ev.above_sibling;
    e.x = ev.x;
    e.y = ev.y;
    e.width = ev.width;
    e.height = ev.height;
    e.border_width = ev.border_width;
    e.override_redirect = ev.override_redirect;
    // Goes to destination only, without propagation, and reaches the clients that select
    // StructureNotify on it.
    xcb_send_event(c_, false, destination, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&e));
    return sent();
}

Result<void> XcbConn::set_input_focus(InputFocus revert_to, Window focus, Timestamp time) {
    // time may be CURRENT_TIME (0); the server ignores a SetInputFocus whose time is earlier than
    // the last focus change or later than its current time.
    note_focus(xcb_set_input_focus(c_, uint8_t(revert_to), focus, time).sequence);
    return sent();
}

Reply<Cookie> XcbConn::get_input_focus_request() { return pending(xcb_get_input_focus(c_).sequence); }

Reply<Window> XcbConn::get_input_focus_reply(Cookie c) {
    HALVANE_COLLECT(r, get_input_focus, c);
    return r->focus;
}

Reply<Cookie> XcbConn::query_pointer_request(Window w) {
    return pending(xcb_query_pointer(c_, w).sequence);
}

// mask is the key and button state, where modmask::BUTTONS (0x1f00) holds buttons 1 to 5.
Reply<PointerReply> XcbConn::query_pointer_reply(Cookie c) {
    HALVANE_COLLECT(r, query_pointer, c);
    return PointerReply{r->root, r->child, r->root_x, r->root_y, r->win_x, r->win_y, r->mask, r->same_screen != 0};
}

Result<void> XcbConn::warp_pointer(Window src, Window dst, int16_t src_x, int16_t src_y, uint16_t src_w,
                                   uint16_t src_h, int16_t dst_x, int16_t dst_y) {
    note_warp();
    // With src NONE the pointer moves wherever it is; with dst NONE, dst_x and dst_y are offsets
    // from its current place.
    xcb_warp_pointer(c_, src, dst, src_x, src_y, src_w, src_h, dst_x, dst_y);
    return sent();
}

Result<void> XcbConn::grab_key(bool owner_events, Window grab_window, uint16_t modifiers, Keycode key,
                               GrabMode pointer_mode, GrabMode keyboard_mode) {
    // modifiers may be modmask::ANY and key ANY_KEY (0) to cover every combination. A clash with
    // another client's grab is reported later, as an Access error event.
    xcb_grab_key(c_, owner_events, grab_window, modifiers, key, uint8_t(pointer_mode), uint8_t(keyboard_mode));
    return sent();
}

Result<void> XcbConn::ungrab_key(Keycode key, Window grab_window, uint16_t modifiers) {
    xcb_ungrab_key(c_, key, grab_window, modifiers);
    return sent();
}

Result<void> XcbConn::grab_button(bool owner_events, Window grab_window, uint16_t event_mask,
                                  GrabMode pointer_mode, GrabMode keyboard_mode, Window confine_to, Cursor cursor,
                                  uint8_t button, uint16_t modifiers) {
    xcb_grab_button(c_, owner_events, grab_window, event_mask, uint8_t(pointer_mode), uint8_t(keyboard_mode),
                    confine_to, cursor, button, modifiers);
    return sent();
}

Result<void> XcbConn::ungrab_button(uint8_t button, Window grab_window, uint16_t modifiers) {
    xcb_ungrab_button(c_, button, grab_window, modifiers);
    return sent();
}

// A blocking round trip whose status is one of grab_status; the grab is active only when the
// status is SUCCESS.
Reply<uint8_t> XcbConn::grab_pointer(bool owner_events, Window grab_window, uint16_t event_mask,
                                     GrabMode pointer_mode, GrabMode keyboard_mode, Window confine_to,
                                     Cursor cursor, Timestamp time) {
    HALVANE_AWAIT(r, grab_pointer, owner_events, grab_window, event_mask, uint8_t(pointer_mode),
                  uint8_t(keyboard_mode), confine_to, cursor, time);
    return r->status;
}

Result<void> XcbConn::ungrab_pointer(Timestamp time) {
    xcb_ungrab_pointer(c_, time);
    return sent();
}

Result<void> XcbConn::change_active_pointer_grab(Cursor cursor, Timestamp time, uint16_t event_mask) {
    xcb_change_active_pointer_grab(c_, cursor, time, event_mask);
    return sent();
}

Reply<uint8_t> XcbConn::grab_keyboard(bool owner_events, Window grab_window, Timestamp time, GrabMode pointer_mode,
                                      GrabMode keyboard_mode) {
    HALVANE_AWAIT(r, grab_keyboard, owner_events, grab_window, time, uint8_t(pointer_mode), uint8_t(keyboard_mode));
    return r->status;
}

Result<void> XcbConn::ungrab_keyboard(Timestamp time) {
    xcb_ungrab_keyboard(c_, time);
    return sent();
}

Result<void> XcbConn::grab_server() {
    xcb_grab_server(c_);
    return sent();
}

Result<void> XcbConn::ungrab_server() {
    xcb_ungrab_server(c_);
    return sent();
}

// Releases devices frozen by a Sync grab; the Replay modes resend the frozen event as though the
// grab had not fired.
Result<void> XcbConn::allow_events(Allow mode, Timestamp time) {
    xcb_allow_events(c_, uint8_t(mode), time);
    return sent();
}

// The XKB path is taken only when asked for and when extension_missing finds XKEYBOARD usable; a
// broken connection also counts as missing, so the core path is tried.
Result<halvane::keys::Keymap> XcbConn::read_keymap(bool xkb) {
    // The keys library reads it, as the pad bridge and the importer do.
    return halvane::keys::read_keymap(c_, xkb && !extension_missing(XKB, "XKEYBOARD"));
}

Reply<Cookie> XcbConn::get_modifier_mapping_request() { return pending(xcb_get_modifier_mapping(c_).sequence); }

Reply<ModifierMapping> XcbConn::get_modifier_mapping_reply(Cookie c) {
    HALVANE_COLLECT(r, get_modifier_mapping, c);
    // keycodes holds keycodes_per_modifier entries for each of the eight modifiers in the order
    // Shift, Lock, Control, Mod1 to Mod5; a 0 entry is unused.
    ModifierMapping out{r->keycodes_per_modifier, {}};
    size_t n = clamp_len(r.p, sizeof(xcb_get_modifier_mapping_reply_t), xcb_get_modifier_mapping_keycodes_length(r.p));
    const xcb_keycode_t* k = xcb_get_modifier_mapping_keycodes(r.p);
    out.keycodes.assign(k, k + n);
    return out;
}

Reply<Cookie> XcbConn::query_keymap_request() { return pending(xcb_query_keymap(c_).sequence); }

// The 32 bytes hold one bit per keycode: bit k % 8 of byte k / 8 is set while key k is down, so
// keycode 38 is bit 6 of byte 4.
Reply<std::array<uint8_t, 32>> XcbConn::query_keymap_reply(Cookie c) {
    HALVANE_COLLECT(r, query_keymap, c);
    std::array<uint8_t, 32> out{};
    std::memcpy(out.data(), r->keys, 32);
    return out;
}

// Returns NONE (0) when the selection has no owner.
Reply<Window> XcbConn::get_selection_owner(Atom selection) {
    HALVANE_AWAIT(r, get_selection_owner, selection);
    return r->owner;
}

Result<void> XcbConn::set_selection_owner(Window owner, Atom selection, Timestamp time) {
    xcb_set_selection_owner(c_, owner, selection, time);
    return sent();
}

Result<void> XcbConn::create_pixmap(uint8_t depth, Pixmap id, Drawable d, uint16_t width, uint16_t height) {
    xcb_create_pixmap(c_, depth, id, d, width, height);
    return sent();
}

Result<void> XcbConn::free_pixmap(Pixmap p) {
    xcb_free_pixmap(c_, p);
    return sent();
}

Result<void> XcbConn::create_colormap(Colormap id, Window w, Visual visual) {
    // With AllocNone the colormap starts with no allocated entries; it belongs to the screen of w
    // and uses visual.
    xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, id, w, visual);
    return sent();
}

Result<void> XcbConn::create_gc(Gc id, Drawable d, const GcValues& values) {
    uint32_t mask = 0;
    auto v = gc_values(values, mask);
    xcb_create_gc(c_, id, d, mask, v.data());
    return sent();
}

Result<void> XcbConn::change_gc(Gc gc, const GcValues& values) {
    uint32_t mask = 0;
    auto v = gc_values(values, mask);
    xcb_change_gc(c_, gc, mask, v.data());
    return sent();
}

Result<void> XcbConn::free_gc(Gc gc) {
    xcb_free_gc(c_, gc);
    return sent();
}

// Copies the rectangles into libxcb's layout; an empty span still sends a request with no
// rectangles.
Result<void> XcbConn::poly_fill_rectangle(Drawable d, Gc gc, std::span<const Rectangle> rects) {
    std::vector<xcb_rectangle_t> r;
    for (auto& x : rects) r.push_back(xcb_rectangle_t{x.x, x.y, x.width, x.height});
    xcb_poly_fill_rectangle(c_, d, gc, uint32_t(r.size()), r.data());
    return sent();
}

Result<void> XcbConn::copy_area(Drawable src, Drawable dst, Gc gc, int16_t src_x, int16_t src_y, int16_t dst_x,
                                int16_t dst_y, uint16_t width, uint16_t height) {
    xcb_copy_area(c_, src, dst, gc, src_x, src_y, dst_x, dst_y, width, height);
    return sent();
}

Result<void> XcbConn::put_image(Drawable d, Gc gc, uint16_t width, uint16_t height, int16_t dst_x, int16_t dst_y,
                                uint8_t depth, std::span<const uint8_t> data) {
    // An empty image sends nothing and succeeds.
    if (width == 0 || height == 0) return {};
    // data is taken as height rows of equal length, so the row size is the byte count divided by
    // the rows; any remainder bytes are ignored.
    size_t row = data.size() / height;
    if (row == 0) return fail("image of {}x{} has no pixel data", width, height);
    // The request limit is in 4-byte units; PutImage's header takes 24 bytes.
    size_t max_bytes = size_t(xcb_get_maximum_request_length(c_)) * 4;
    // Each request must hold the 24-byte header and at least one row.
    if (max_bytes <= 24 + row) return fail("image row of {} bytes exceeds the X request size limit", row);
    // Example: a limit of 65535 units is 262140 bytes. With 4000-byte rows, (262140 - 24) / 4000 =
    // 65 rows go in each request, so a 100-row image is sent as 65 rows and then 35 rows starting
    // at dst_y + 65.
    size_t rows_per = std::min<size_t>((max_bytes - 24) / row, height);
    for (size_t y = 0; y < height; y += rows_per) {
        size_t rows = std::min<size_t>(rows_per, height - y);
        auto cookie = xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, d, gc, width, uint16_t(rows), dst_x,
                                    int16_t(int32_t(dst_y) + int32_t(y)), 0, depth, uint32_t(rows * row),
                                    data.data() + y * row);
        // Stops after the first chunk that leaves the connection failed; chunks already written
        // stay sent.
        if (auto s = sent(); !s) return s;
        note_image(cookie.sequence);
    }
    return {};
}

Reply<Cookie> XcbConn::get_image_request(Drawable d, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    // Asks for all planes (~0) in ZPixmap format, the layout put_image writes.
    return pending(xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, d, x, y, width, height, ~0u).sequence);
}

Reply<ImageReply> XcbConn::get_image_reply(Cookie c) {
    HALVANE_COLLECT(r, get_image, c);
    ImageReply out{r->depth, r->visual, {}};
    size_t n = clamp_len(r.p, sizeof(xcb_get_image_reply_t), xcb_get_image_data_length(r.p));
    const uint8_t* p = xcb_get_image_data(r.p);
    out.data.assign(p, p + n);
    return out;
}

// Checks the extension before sending, then makes one blocking round trip; every RandR, XKB and
// SHAPE method below that returns a reply works the same way.
Reply<Version> XcbConn::randr_query_version(uint32_t major, uint32_t minor) {
    if (auto f = extension_missing(RANDR, "RANDR")) return std::unexpected(*f);
    HALVANE_AWAIT(r, randr_query_version, major, minor);
    return Version{r->major_version, r->minor_version};
}

// Each monitor entry is walked with libxcb's iterator, and its outputs are copied as the entry
// lists them.
Reply<std::vector<RandrMonitor>> XcbConn::randr_get_monitors(Window w, bool get_active) {
    if (auto f = extension_missing(RANDR, "RANDR")) return std::unexpected(*f);
    HALVANE_AWAIT(r, randr_get_monitors, w, get_active);
    std::vector<RandrMonitor> out;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.p); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        RandrMonitor mon{m->name, m->primary != 0, m->automatic != 0, m->x, m->y, m->width, m->height,
                         m->width_in_millimeters, m->height_in_millimeters, {}};
        const xcb_randr_output_t* o = xcb_randr_monitor_info_outputs(m);
        mon.outputs.assign(o, o + xcb_randr_monitor_info_outputs_length(m));
        out.push_back(std::move(mon));
    }
    return out;
}

// Current resources come from the server's existing configuration without probing the outputs.
// config_timestamp is kept so that get_output_info can be given it.
Reply<ScreenResources> XcbConn::randr_get_screen_resources_current(Window w) {
    if (auto f = extension_missing(RANDR, "RANDR")) return std::unexpected(*f);
    HALVANE_AWAIT(r, randr_get_screen_resources_current, w);
    ScreenResources out{r->timestamp, r->config_timestamp, {}, {}};
    const auto* crtcs = xcb_randr_get_screen_resources_current_crtcs(r.p);
    out.crtcs.assign(crtcs, crtcs + xcb_randr_get_screen_resources_current_crtcs_length(r.p));
    const auto* outs = xcb_randr_get_screen_resources_current_outputs(r.p);
    out.outputs.assign(outs, outs + xcb_randr_get_screen_resources_current_outputs_length(r.p));
    return out;
}

Reply<OutputInfo> XcbConn::randr_get_output_info(uint32_t output, Timestamp config_timestamp) {
    if (auto f = extension_missing(RANDR, "RANDR")) return std::unexpected(*f);
    HALVANE_AWAIT(r, randr_get_output_info, output, config_timestamp);
    // status is a RandR status, where RANDR_SUCCESS is 0; connection is one of randr_connection.
    OutputInfo out{r->status, r->connection, r->crtc, {}};
    const uint8_t* name = xcb_randr_get_output_info_name(r.p);
    out.name.assign(reinterpret_cast<const char*>(name), size_t(xcb_randr_get_output_info_name_length(r.p)));
    return out;
}

Result<void> XcbConn::randr_select_input(Window w, uint16_t enable) {
    // fail(Error(*f)) wraps the Failure into the Result error type of the send-only methods.
    if (auto f = extension_missing(RANDR, "RANDR")) return fail(Error(*f));
    xcb_randr_select_input(c_, w, enable);
    return sent();
}

// XKB honours its other requests only after this one. supported reports whether the server accepts
// the version asked for.
Reply<XkbUseExtensionReply> XcbConn::xkb_use_extension(uint16_t major, uint16_t minor) {
    if (auto f = extension_missing(XKB, "XKEYBOARD")) return std::unexpected(*f);
    HALVANE_AWAIT(r, xkb_use_extension, major, minor);
    return XkbUseExtensionReply{r->supported != 0, r->serverMajor, r->serverMinor};
}

// The keys library chooses and sends the XKB event selection; only the connection state is checked
// here.
Result<void> XcbConn::xkb_select_keyboard_changes() {
    if (auto f = extension_missing(XKB, "XKEYBOARD")) return fail(Error(*f));
    halvane::keys::select_keyboard_changes(c_);
    return sent();
}

// Sets the detectable auto-repeat flag for this client. The change mask and the value both carry
// the flag, so it is turned on and nothing else changes. A held key then repeats as presses
// without the releases in between. The reply is not waited for and is discarded.
Result<void> XcbConn::xkb_detect_key_repeats() {
    if (auto f = extension_missing(XKB, "XKEYBOARD")) return fail(Error(*f));
    constexpr uint32_t DETECTABLE = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    auto cookie = xcb_xkb_per_client_flags(c_, XCB_XKB_ID_USE_CORE_KBD, DETECTABLE, DETECTABLE, 0, 0, 0);
    xcb_discard_reply(c_, cookie.sequence);
    return sent();
}

Reply<Cookie> XcbConn::xkb_get_state_request() {
    if (auto f = extension_missing(XKB, "XKEYBOARD")) return std::unexpected(*f);
    return pending(xcb_xkb_get_state(c_, XCB_XKB_ID_USE_CORE_KBD).sequence);
}

// group_state reads the group out of the reply while Freed still holds it.
Reply<halvane::keys::GroupState> XcbConn::xkb_get_state_reply(Cookie c) {
    HALVANE_COLLECT(r, xkb_get_state, c);
    return halvane::keys::group_state(r.p);
}

// lock_group sends the request; success here means only that the connection still stands.
Result<void> XcbConn::xkb_lock_group(uint8_t group) {
    if (auto f = extension_missing(XKB, "XKEYBOARD")) return fail(Error(*f));
    halvane::keys::lock_group(c_, group);
    return sent();
}

Reply<Version> XcbConn::shape_query_version() {
    if (auto f = extension_missing(SHAPE, "SHAPE")) return std::unexpected(*f);
    HALVANE_AWAIT(r, shape_query_version);
    return Version{r->major_version, r->minor_version};
}

Result<void> XcbConn::shape_mask(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y, Pixmap source) {
    if (auto f = extension_missing(SHAPE, "SHAPE")) return fail(Error(*f));
    xcb_shape_mask(c_, uint8_t(op), uint8_t(kind), dest, x, y, source);
    return sent();
}

Result<void> XcbConn::shape_rectangles(ShapeOp op, ShapeKind kind, Window dest, int16_t x, int16_t y,
                                       std::span<const Rectangle> rects) {
    if (auto f = extension_missing(SHAPE, "SHAPE")) return fail(Error(*f));
    std::vector<xcb_rectangle_t> r;
    r.reserve(rects.size());
    for (auto& q : rects) r.push_back(xcb_rectangle_t{q.x, q.y, q.width, q.height});
    // YXBanded promises rectangles sorted by y and then x, in bands of equal height, so callers
    // must pass them in that order.
    xcb_shape_rectangles(c_, uint8_t(op), uint8_t(kind), XCB_CLIP_ORDERING_YX_BANDED, dest, x, y, uint32_t(r.size()),
                         r.data());
    return sent();
}

Result<void> XcbConn::xtest_fake_input(FakeEvent type, uint8_t detail, Timestamp time, Window root, int16_t root_x,
                                       int16_t root_y) {
    if (auto f = extension_missing(XTEST, "XTEST")) return fail(Error(*f));
    xcb_test_fake_input(c_, uint8_t(type), detail, time, root, root_x, root_y, 0);
    return sent();
}

// Finds the root by index, confirms the resource database can be opened, then loads each theme
// cursor by name through one cursor context, in the order of names.
Result<std::vector<Cursor>> XcbConn::load_theme_cursors(int screen, std::span<const std::string_view> names) {
    xcb_screen_t* scr = nullptr;
    int i = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it), ++i)
        if (i == screen) scr = it.data;
    if (!scr) return fail("no screen {} on the display", screen);
    xcb_xrm_database_t* db = xcb_xrm_database_from_default(c_);
    if (!db) return fail("the X resource database could not be read");
    // The database is freed at once; opening it served only as the check above.
    xcb_xrm_database_free(db);
    xcb_cursor_context_t* ctx = nullptr;
    if (xcb_cursor_context_new(c_, scr, &ctx) < 0) return fail("the cursor theme loader could not be set up");
    std::vector<Cursor> out;
    // Each name becomes a std::string because the loader needs a null-terminated string.
    for (std::string_view n : names) out.push_back(xcb_cursor_load_cursor(ctx, std::string(n).c_str()));
    xcb_cursor_context_free(ctx);
    return out;
}

}  // namespace halvane::x
