/*
 * Turns xcb connection error codes into messages for the user. connection_error_text names each
 * listed XCB_CONN_* code and falls back to the bare number. display_error_text wraps that text
 * with the DISPLAY value and a hint on what to set.
 */
#include "common/xcb_error.h"

#include <xcb/xcb.h>

#include <string_view>

#include <fmt/format.h>

namespace halvane {

std::string connection_error_text(int code) {
    switch (code) {
        case XCB_CONN_ERROR: return "X connection broken (socket, pipe or stream error)";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "X connection closed: extension not supported";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "X connection closed: out of memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED: return "X connection closed: request longer than the server accepts";
        case XCB_CONN_CLOSED_PARSE_ERR: return "X connection closed: invalid display string";
        case XCB_CONN_CLOSED_INVALID_SCREEN: return "X connection closed: no such screen on the display";
        case XCB_CONN_CLOSED_FDPASSING_FAILED: return "X connection closed: file descriptor passing failed";
        // A code not listed above still yields a message, carrying only its number.
        default: return fmt::format("X connection error {}", code);
    }
}

std::string display_error_text(const char* display, int code) {
    constexpr std::string_view EXAMPLE = "set DISPLAY to a running X server's display, for example DISPLAY=:0";
    // A null or empty DISPLAY is reported as unset, and the code is not used.
    if (!display || !*display)
        return fmt::format("DISPLAY is not set: start this from an X session (a display manager, startx or "
                           "xinit), or {}",
                           EXAMPLE);
    // A parse error means the name itself is malformed, so the message blames the name rather than
    // an unreachable server.
    if (code == XCB_CONN_CLOSED_PARSE_ERR)
        return fmt::format("DISPLAY \"{}\" is not a display name ({}): {}", display, connection_error_text(code),
                           EXAMPLE);
    return fmt::format("no X server could be reached at DISPLAY \"{}\" ({}): is an X server running there, and "
                       "may this user connect to it (XAUTHORITY)? Otherwise {}",
                       display, connection_error_text(code), EXAMPLE);
}

}  // namespace halvane
