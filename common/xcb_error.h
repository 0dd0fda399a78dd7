#pragma once
// The text of an xcb connection error code, shared by every program that talks
// to the X server, so they all word a broken connection alike.
#include <string>

namespace halvane {

std::string connection_error_text(int code);

}  // namespace halvane
