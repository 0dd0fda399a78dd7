#pragma once
// One managed client window, keyed by its window id in Wm.clients.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "icccm.h"
#include "render/icon.h"
#include "x/conn.h"

namespace halvane::wm {

using GroupId = uint32_t;

struct Client {
    std::string title;   // sanitized, at most 256 characters
    std::string class_;  // WM_CLASS class, at most 128 characters
    std::optional<Icon> icon;
    icccm::HintsIconFields hints_icon;  // as the icon was last read
    std::optional<x::Window> transient_for;
    std::optional<icccm::SizeHints> size_hints;
    GroupId group = 0;
    // Its visual when it has an alpha channel (32 bits deep where the root is
    // not): its frame gets the same, so the alpha reaches a compositor.
    std::optional<x::Visual> argb_visual;
    // The client's own X border: 0 while framed, given back when it leaves.
    uint16_t border_width = 0;
    bool supports_delete = false;
    bool supports_take_focus = false;
    bool supports_ping = false;
    bool accepts_input = true;
    // Its _NET_WM_WINDOW_TYPE names no kind kept out of automatic grouping;
    // kept up to date by its PropertyNotify, so grouping reads nothing.
    bool grouping_type = true;
    // Typed NOTIFICATION: it never takes the focus.
    bool notification_type = false;
    // Typed DESKTOP: its frame stays below every other frame.
    bool desktop_type = false;
    // Typed DOCK: a panel, which stays on screen when the desktop is shown.
    bool dock_type = false;
    // A modal dialog, as its _NET_WM_STATE said when it was managed or a
    // request said later: the window it is transient for hands the focus on
    // to it.
    bool modal = false;
    // When its title was last read: a client retitling itself many times a
    // second is read and painted at most once a title interval.
    std::chrono::steady_clock::time_point title_read_at{};
    // In the client lists as last written (both hold the same windows):
    // only then is it named active.
    bool published = false;
};

// WM_CLASS parts: the class sanitized and cut to 128 characters, the instance
// as it is; both empty when the property is absent or not a STRING.
std::string get_wm_class(x::Conn& conn, x::Window w);
std::string get_wm_instance(x::Conn& conn, x::Window w);

}  // namespace halvane::wm
