/*
 * Declares the interned atom ids as plain fields generated from one X-macro table, so the field
 * list, the name list and the index order come from the same entries. Interning happens in two
 * steps. Atoms::create sends all the requests and returns an AtomsCookie that owns their cookies.
 * Later, reply() collects the ids in table order. Other requests may be sent between the two
 * steps, and no request waits on the one before it.
 */
#pragma once
// The window manager's interned atoms: 74 ids in a fixed order. Fields carry
// the atom's name without a leading underscore (C++ reserves those names):
// `atoms.NET_WM_NAME` holds the id of "_NET_WM_NAME".
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "x/conn.h"

namespace halvane::x {

// X(field, "name"), in intern order.
#define HALVANE_ATOM_TABLE(X)                                                        \
    X(WM_PROTOCOLS, "WM_PROTOCOLS")                                                  \
    X(WM_DELETE_WINDOW, "WM_DELETE_WINDOW")                                          \
    X(WM_TAKE_FOCUS, "WM_TAKE_FOCUS")                                                \
    X(WM_STATE, "WM_STATE")                                                          \
    X(WM_CHANGE_STATE, "WM_CHANGE_STATE")                                            \
    X(UTF8_STRING, "UTF8_STRING")                                                    \
    X(MANAGER, "MANAGER")                                                            \
    X(NET_WM_PING, "_NET_WM_PING")                                                   \
    X(NET_WM_PID, "_NET_WM_PID")                                                     \
    X(NET_SUPPORTED, "_NET_SUPPORTED")                                               \
    X(NET_SUPPORTING_WM_CHECK, "_NET_SUPPORTING_WM_CHECK")                           \
    X(NET_WM_NAME, "_NET_WM_NAME")                                                   \
    X(NET_CLIENT_LIST, "_NET_CLIENT_LIST")                                           \
    X(NET_CLIENT_LIST_STACKING, "_NET_CLIENT_LIST_STACKING")                         \
    X(NET_ACTIVE_WINDOW, "_NET_ACTIVE_WINDOW")                                       \
    X(NET_CLOSE_WINDOW, "_NET_CLOSE_WINDOW")                                         \
    X(NET_NUMBER_OF_DESKTOPS, "_NET_NUMBER_OF_DESKTOPS")                             \
    X(NET_CURRENT_DESKTOP, "_NET_CURRENT_DESKTOP")                                   \
    X(NET_DESKTOP_NAMES, "_NET_DESKTOP_NAMES")                                       \
    X(NET_DESKTOP_GEOMETRY, "_NET_DESKTOP_GEOMETRY")                                 \
    X(NET_DESKTOP_VIEWPORT, "_NET_DESKTOP_VIEWPORT")                                 \
    X(NET_WM_DESKTOP, "_NET_WM_DESKTOP")                                             \
    X(NET_WORKAREA, "_NET_WORKAREA")                                                 \
    X(NET_SHOWING_DESKTOP, "_NET_SHOWING_DESKTOP")                                   \
    X(NET_WM_STRUT, "_NET_WM_STRUT")                                                 \
    X(NET_WM_STRUT_PARTIAL, "_NET_WM_STRUT_PARTIAL")                                 \
    X(NET_MOVERESIZE_WINDOW, "_NET_MOVERESIZE_WINDOW")                               \
    X(NET_WM_MOVERESIZE, "_NET_WM_MOVERESIZE")                                       \
    X(NET_WM_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE")                                     \
    X(NET_WM_WINDOW_TYPE_DESKTOP, "_NET_WM_WINDOW_TYPE_DESKTOP")                     \
    X(NET_WM_WINDOW_TYPE_DOCK, "_NET_WM_WINDOW_TYPE_DOCK")                           \
    X(NET_WM_WINDOW_TYPE_TOOLBAR, "_NET_WM_WINDOW_TYPE_TOOLBAR")                     \
    X(NET_WM_WINDOW_TYPE_MENU, "_NET_WM_WINDOW_TYPE_MENU")                           \
    X(NET_WM_WINDOW_TYPE_UTILITY, "_NET_WM_WINDOW_TYPE_UTILITY")                     \
    X(NET_WM_WINDOW_TYPE_SPLASH, "_NET_WM_WINDOW_TYPE_SPLASH")                       \
    X(NET_WM_WINDOW_TYPE_DIALOG, "_NET_WM_WINDOW_TYPE_DIALOG")                       \
    X(NET_WM_WINDOW_TYPE_NOTIFICATION, "_NET_WM_WINDOW_TYPE_NOTIFICATION")           \
    X(NET_WM_WINDOW_TYPE_NORMAL, "_NET_WM_WINDOW_TYPE_NORMAL")                       \
    X(NET_WM_STATE, "_NET_WM_STATE")                                                 \
    X(NET_WM_STATE_FULLSCREEN, "_NET_WM_STATE_FULLSCREEN")                           \
    X(NET_WM_STATE_MAXIMIZED_VERT, "_NET_WM_STATE_MAXIMIZED_VERT")                   \
    X(NET_WM_STATE_MAXIMIZED_HORZ, "_NET_WM_STATE_MAXIMIZED_HORZ")                   \
    X(NET_WM_STATE_ABOVE, "_NET_WM_STATE_ABOVE")                                     \
    X(NET_WM_STATE_BELOW, "_NET_WM_STATE_BELOW")                                     \
    X(NET_WM_STATE_STICKY, "_NET_WM_STATE_STICKY")                                   \
    X(NET_WM_STATE_SKIP_TASKBAR, "_NET_WM_STATE_SKIP_TASKBAR")                       \
    X(NET_WM_STATE_SKIP_PAGER, "_NET_WM_STATE_SKIP_PAGER")                           \
    X(NET_WM_STATE_HIDDEN, "_NET_WM_STATE_HIDDEN")                                   \
    X(NET_WM_STATE_SHADED, "_NET_WM_STATE_SHADED")                                   \
    X(NET_WM_STATE_DEMANDS_ATTENTION, "_NET_WM_STATE_DEMANDS_ATTENTION")             \
    X(NET_WM_ALLOWED_ACTIONS, "_NET_WM_ALLOWED_ACTIONS")                             \
    X(NET_WM_ACTION_MOVE, "_NET_WM_ACTION_MOVE")                                     \
    X(NET_WM_ACTION_RESIZE, "_NET_WM_ACTION_RESIZE")                                 \
    X(NET_WM_ACTION_MINIMIZE, "_NET_WM_ACTION_MINIMIZE")                             \
    X(NET_WM_ACTION_SHADE, "_NET_WM_ACTION_SHADE")                                   \
    X(NET_WM_ACTION_STICK, "_NET_WM_ACTION_STICK")                                   \
    X(NET_WM_ACTION_MAXIMIZE_HORZ, "_NET_WM_ACTION_MAXIMIZE_HORZ")                   \
    X(NET_WM_ACTION_MAXIMIZE_VERT, "_NET_WM_ACTION_MAXIMIZE_VERT")                   \
    X(NET_WM_ACTION_FULLSCREEN, "_NET_WM_ACTION_FULLSCREEN")                         \
    X(NET_WM_ACTION_CHANGE_DESKTOP, "_NET_WM_ACTION_CHANGE_DESKTOP")                 \
    X(NET_WM_ACTION_CLOSE, "_NET_WM_ACTION_CLOSE")                                   \
    X(NET_WM_ACTION_ABOVE, "_NET_WM_ACTION_ABOVE")                                   \
    X(NET_WM_ICON, "_NET_WM_ICON")                                                   \
    X(MOTIF_WM_HINTS, "_MOTIF_WM_HINTS")                                             \
    X(NET_FRAME_EXTENTS, "_NET_FRAME_EXTENTS")                                       \
    X(NET_REQUEST_FRAME_EXTENTS, "_NET_REQUEST_FRAME_EXTENTS")                       \
    X(GTK_FRAME_EXTENTS, "_GTK_FRAME_EXTENTS")                                       \
    X(XROOTPMAP_ID, "_XROOTPMAP_ID")                                                 \
    X(ESETROOT_PMAP_ID, "ESETROOT_PMAP_ID")                                          \
    X(HALVANE_GROUP, "_HALVANE_GROUP")                                               \
    X(HALVANE_SLIT, "_HALVANE_SLIT")                                                 \
    X(NET_WM_STATE_MODAL, "_NET_WM_STATE_MODAL")                                     \
    X(COMPOUND_TEXT, "COMPOUND_TEXT")                                                 \
    X(HALVANE_HANDOVER, "_HALVANE_HANDOVER")

// Declared here because Atoms::create names AtomsCookie as its return type before the class is
// defined.
class AtomsCookie;

// Holds only the ids, so it copies freely; a default-made Atoms has every field 0.
struct Atoms {
// Each table entry becomes one Atom field that starts at 0 and stays 0 until AtomsCookie::reply
// stores the server's id.
#define HALVANE_ATOM_FIELD(field, name) Atom field = 0;
    HALVANE_ATOM_TABLE(HALVANE_ATOM_FIELD)
#undef HALVANE_ATOM_FIELD

    static constexpr size_t COUNT = 74;
    // The names in intern order, as sent to the server.
    static const std::array<std::string_view, COUNT> NAMES;

    // Sends the 74 InternAtom requests (only-if-exists false) without waiting
    // for any reply; fails with the first request that could not be sent.
    static Result<AtomsCookie> create(Conn& conn);

    // The id at a table index (0..70); 0 outside the table.
    Atom at(size_t index) const;
    // Stores id into the field at that position in table order; an index past the table changes
    // nothing. AtomsCookie::reply calls it with each request's position.
    void set(size_t index, Atom id);
    // Compares every generated field, so two sets are equal only when each atom got the same id.
    bool operator==(const Atoms&) const = default;
};

// The pending InternAtom requests of Atoms::create, in table order. Replies not
// collected are discarded when the cookie goes away.
class AtomsCookie {
public:
    // Expects the cookies in table order. It keeps a pointer to conn, and the destructor uses it
    // to discard replies, so the connection must outlive the cookie.
    AtomsCookie(Conn& conn, std::vector<Cookie> cookies) : conn_(&conn), cookies_(std::move(cookies)) {}
    // Leaves the source with no cookies and next_ 0, so only one of the two objects ever collects
    // or discards a given reply.
    AtomsCookie(AtomsCookie&& o) noexcept : conn_(o.conn_), cookies_(std::move(o.cookies_)), next_(o.next_) {
        o.cookies_.clear();
        o.next_ = 0;
    }
    // Only move construction is allowed; that is enough for create to return the cookie, and no
    // target's pending replies ever need dropping.
    AtomsCookie& operator=(AtomsCookie&&) = delete;
    // Discards every reply from next_ on: all of them if reply was never called, the ones after a
    // failure, and none after a full reply.
    ~AtomsCookie();

    // Waits for the replies in table order; the first failure ends the wait.
    Result<Atoms> reply();

private:
    // A pointer rather than a reference, so the move constructor can copy it into the new object.
    Conn* conn_;
    // Holds one cookie per table entry when made by create; reply rejects any other count, such as
    // the empty list of a moved-from cookie.
    std::vector<Cookie> cookies_;
    size_t next_ = 0;  // first reply not yet collected
};

namespace atoms {
// One step of Atoms::create: sends the request for `name` and keeps its cookie.
Result<void> intern_request(Conn& conn, std::string_view name, std::vector<Cookie>& cookies);
}

}  // namespace halvane::x
