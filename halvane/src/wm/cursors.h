#pragma once
// The pointer cursors the window manager shows, loaded once from the user's
// cursor theme. 0 stands for the server's default cursor.
#include <array>
#include <string_view>

#include "x/conn.h"

namespace halvane::wm {

struct Cursors {
    x::Cursor left_ptr = 0;             // normal pointer
    x::Cursor fleur = 0;                // moving
    x::Cursor top_left_corner = 0;      // resizing from each corner and side
    x::Cursor top_right_corner = 0;
    x::Cursor bottom_left_corner = 0;
    x::Cursor bottom_right_corner = 0;
    x::Cursor top_side = 0;
    x::Cursor bottom_side = 0;
    x::Cursor left_side = 0;
    x::Cursor right_side = 0;

    static constexpr std::array<std::string_view, 10> NAMES = {
        "left_ptr",    "fleur",       "top_left_corner", "top_right_corner", "bottom_left_corner",
        "bottom_right_corner", "top_side", "bottom_side", "left_side", "right_side"};

    // Never fails: a name that does not load is 0; a theme loader that cannot
    // be set up gives ten zeros and one WARN line.
    static Cursors load(x::Conn& conn, int screen);

    std::array<x::Cursor, 10> ids() const;
    bool operator==(const Cursors&) const = default;
};

}  // namespace halvane::wm
