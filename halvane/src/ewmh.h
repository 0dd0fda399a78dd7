#pragma once
// EWMH publishers: root and client properties written with ChangeProperty
// (mode Replace) without waiting, and the supporting-WM check window.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/rect.h"
#include "common/result.h"
#include "wm/model/desktops.h"
#include "x/atoms.h"
#include "x/conn.h"

namespace halvane::ewmh {

using x::Window;

// The desktop value of a window on every desktop (the desktop model's marker).
using wm::STICKY;
inline constexpr size_t SUPPORTED_COUNT = 43;

// The atoms announced in _NET_SUPPORTED, in their published order.
std::vector<x::Atom> supported_atoms(const x::Atoms& atoms);

// Creates the check window, points _NET_SUPPORTING_WM_CHECK at it from the root
// and from itself, names it after the edition and publishes _NET_SUPPORTED.
Result<Window> setup_check_window(x::Conn& conn, const x::Atoms& atoms, Window root, x::Visual visual);

Result<void> set_desktops(x::Conn& conn, const x::Atoms& atoms, Window root, uint32_t count, uint32_t current);
Result<void> set_current_desktop(x::Conn& conn, const x::Atoms& atoms, Window root, uint32_t index);
// Each name without control characters, NUL-terminated.
Result<void> set_desktop_names(x::Conn& conn, const x::Atoms& atoms, Window root,
                               std::span<const std::string> names);
Result<void> set_desktop_geometry(x::Conn& conn, const x::Atoms& atoms, Window root, uint32_t width,
                                  uint32_t height);
Result<void> set_workarea(x::Conn& conn, const x::Atoms& atoms, Window root, const Rect& area, uint32_t count);
Result<void> set_wm_desktop(x::Conn& conn, const x::Atoms& atoms, Window w, uint32_t desktop);
// _NET_CLIENT_LIST in mapping order, _NET_CLIENT_LIST_STACKING bottom to top.
Result<void> set_client_lists(x::Conn& conn, const x::Atoms& atoms, Window root, std::span<const Window> windows,
                              std::span<const Window> stacking);
Result<void> set_active_window(x::Conn& conn, const x::Atoms& atoms, Window root, std::optional<Window> w);

}  // namespace halvane::ewmh
