/*
 * Publishes the window manager's EWMH state as X properties on the root window and on a check
 * window. Each writer goes through put32, which replaces a 32-bit property outright, or through
 * change_property8 for UTF-8 text, so each call writes the whole value. setup_check_window is the
 * start-up step: it creates the check window, points the root and the window itself at it, names
 * it and advertises supported_atoms. The other setters refresh the desktop, work-area, client-list
 * and focus properties and return the first error they meet.
 */
#include "ewmh.h"

#include <algorithm>

#include "profile.h"
#include "text.h"

namespace halvane::ewmh {

namespace {

// Replace mode drops the old value even when the new one is shorter, so a shrinking list leaves no
// stale tail.
Result<void> put32(x::Conn& conn, Window w, x::Atom property, x::Atom type, std::span<const uint32_t> values) {
    return conn.change_property32(x::PropMode::Replace, w, property, type, values);
}

}  // namespace

// The atoms advertised in NET_SUPPORTED, in this order; setup_check_window writes the list.
std::vector<x::Atom> supported_atoms(const x::Atoms& a) {
    return {
        a.NET_SUPPORTED,
        a.NET_SUPPORTING_WM_CHECK,
        a.NET_WM_NAME,
        a.NET_CLIENT_LIST,
        a.NET_CLIENT_LIST_STACKING,
        a.NET_ACTIVE_WINDOW,
        a.NET_CLOSE_WINDOW,
        a.NET_NUMBER_OF_DESKTOPS,
        a.NET_CURRENT_DESKTOP,
        a.NET_DESKTOP_NAMES,
        a.NET_WM_DESKTOP,
        a.NET_DESKTOP_GEOMETRY,
        a.NET_WORKAREA,
        a.NET_WM_STATE,
        a.NET_WM_STATE_ABOVE,
        a.NET_WM_STATE_HIDDEN,
        a.NET_WM_STATE_MAXIMIZED_VERT,
        a.NET_WM_STATE_MAXIMIZED_HORZ,
        a.NET_WM_STATE_FULLSCREEN,
        a.NET_WM_STATE_SHADED,
        a.NET_WM_STATE_BELOW,
        a.NET_WM_STATE_SKIP_TASKBAR,
        a.NET_WM_STATE_SKIP_PAGER,
        a.NET_WM_MOVERESIZE,
        a.NET_WM_WINDOW_TYPE,
        a.NET_WM_WINDOW_TYPE_NORMAL,
        a.NET_WM_WINDOW_TYPE_DIALOG,
        a.NET_WM_WINDOW_TYPE_DOCK,
        a.NET_WM_WINDOW_TYPE_DESKTOP,
        a.NET_WM_WINDOW_TYPE_SPLASH,
        a.NET_WM_WINDOW_TYPE_NOTIFICATION,
        a.NET_WM_ICON,
        a.NET_WM_STRUT,
        a.NET_WM_STRUT_PARTIAL,
        a.NET_FRAME_EXTENTS,
        a.NET_REQUEST_FRAME_EXTENTS,
        a.NET_WM_STATE_STICKY,
        a.NET_WM_STATE_DEMANDS_ATTENTION,
        a.NET_WM_ALLOWED_ACTIONS,
        a.NET_WM_PING,
        a.NET_SHOWING_DESKTOP,
        a.NET_MOVERESIZE_WINDOW,
        a.NET_DESKTOP_VIEWPORT,
    };
}

Result<Window> setup_check_window(x::Conn& conn, const x::Atoms& atoms, Window root, x::Visual visual) {
    auto id = conn.create_offscreen_window(root, x::WindowClass::InputOutput, visual, std::nullopt);
    if (!id) return fail(id.error());
    Window check = *id;
    // The check window's id goes on both the root and the window itself, so a reader can find the
    // window through the root and confirm it by its self-reference.
    const uint32_t self[1] = {check};
    if (auto r = put32(conn, root, atoms.NET_SUPPORTING_WM_CHECK, x::atom::WINDOW, self); !r) return fail(r.error());
    if (auto r = put32(conn, check, atoms.NET_SUPPORTING_WM_CHECK, x::atom::WINDOW, self); !r) return fail(r.error());
    // The name written is the running profile's program name.
    if (auto r = conn.change_property8(x::PropMode::Replace, check, atoms.NET_WM_NAME, atoms.UTF8_STRING,
                                       cli::profile().name);
        !r)
        return fail(r.error());
    auto supported = supported_atoms(atoms);
    // The supported list is written last, after the check window is fully set up.
    if (auto r = put32(conn, root, atoms.NET_SUPPORTED, x::atom::ATOM, supported); !r) return fail(r.error());
    return check;
}

Result<void> set_desktops(x::Conn& conn, const x::Atoms& atoms, Window root, uint32_t count, uint32_t current) {
    const uint32_t n[1] = {count};
    if (auto r = put32(conn, root, atoms.NET_NUMBER_OF_DESKTOPS, x::atom::CARDINAL, n); !r) return r;
    const uint32_t c[1] = {current};
    if (auto r = put32(conn, root, atoms.NET_CURRENT_DESKTOP, x::atom::CARDINAL, c); !r) return r;
    // Two zero cardinals per desktop put every viewport at the origin; count 3 gives six zeros,
    // and a count of 0 still writes one pair.
    std::vector<uint32_t> viewport(size_t(std::max<uint32_t>(count, 1)) * 2, 0);
    if (auto r = put32(conn, root, atoms.NET_DESKTOP_VIEWPORT, x::atom::CARDINAL, viewport); !r) return r;
    const uint32_t showing[1] = {0};
    return put32(conn, root, atoms.NET_SHOWING_DESKTOP, x::atom::CARDINAL, showing);
}

Result<void> set_current_desktop(x::Conn& conn, const x::Atoms& atoms, Window root, uint32_t index) {
    const uint32_t v[1] = {index};
    return put32(conn, root, atoms.NET_CURRENT_DESKTOP, x::atom::CARDINAL, v);
}

Result<void> set_desktop_names(x::Conn& conn, const x::Atoms& atoms, Window root, std::span<const std::string> names) {
    std::string bytes;
    for (auto& n : names) {
        // A NUL inside a name would split it in two for every reader.
        bytes += text::sanitize_label(n, SIZE_MAX);
        // Each name ends in a NUL, the last one included, so three names give three terminators
        // and an empty span gives an empty property.
        bytes.push_back('\0');
    }
    return conn.change_property8(x::PropMode::Replace, root, atoms.NET_DESKTOP_NAMES, atoms.UTF8_STRING, bytes);
}

Result<void> set_desktop_geometry(x::Conn& conn, const x::Atoms& atoms, Window root, uint32_t width, uint32_t height) {
    const uint32_t v[2] = {width, height};
    return put32(conn, root, atoms.NET_DESKTOP_GEOMETRY, x::atom::CARDINAL, v);
}

Result<void> set_workarea(x::Conn& conn, const x::Atoms& atoms, Window root, const Rect& area, uint32_t count) {
    // A negative origin is clamped to 0 before the cast to an unsigned cardinal, so x = -10 is
    // published as 0.
    const uint32_t one[4] = {uint32_t(std::max<int32_t>(area.x, 0)), uint32_t(std::max<int32_t>(area.y, 0)), area.w,
                             area.h};
    std::vector<uint32_t> v;
    v.reserve(size_t(std::max<uint32_t>(count, 1)) * 4);
    // The same rectangle is repeated once per desktop, with at least one copy; count 2 gives eight
    // values.
    for (uint32_t i = 0; i < std::max<uint32_t>(count, 1); ++i) v.insert(v.end(), one, one + 4);
    return put32(conn, root, atoms.NET_WORKAREA, x::atom::CARDINAL, v);
}

Result<void> set_wm_desktop(x::Conn& conn, const x::Atoms& atoms, Window w, uint32_t desktop) {
    const uint32_t v[1] = {desktop};
    return put32(conn, w, atoms.NET_WM_DESKTOP, x::atom::CARDINAL, v);
}

Result<void> set_client_lists(x::Conn& conn, const x::Atoms& atoms, Window root, std::span<const Window> windows,
                              std::span<const Window> stacking) {
    // If the first write fails, the stacking list is not written.
    if (auto r = put32(conn, root, atoms.NET_CLIENT_LIST, x::atom::WINDOW, windows); !r) return r;
    return put32(conn, root, atoms.NET_CLIENT_LIST_STACKING, x::atom::WINDOW, stacking);
}

Result<void> set_active_window(x::Conn& conn, const x::Atoms& atoms, Window root, std::optional<Window> w) {
    // No active window is published as 0, the X None id.
    const uint32_t v[1] = {w.value_or(0)};
    return put32(conn, root, atoms.NET_ACTIVE_WINDOW, x::atom::WINDOW, v);
}

}  // namespace halvane::ewmh
