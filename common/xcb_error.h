#pragma once
// The text of an xcb connection error code, shared by every program that talks
// to the X server, so they all word a broken connection alike.
#include <string>

namespace halvane {

std::string connection_error_text(int code);

// Why a connection to the display named by DISPLAY (absent: unset) could not
// be made, naming the display and what the user can do about it.
std::string display_error_text(const char* display, int code);

}  // namespace halvane
