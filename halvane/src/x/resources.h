#pragma once
// The root window's resource-manager text, which the configuration loader reads
// the halvane.* resources from.
#include <optional>
#include <string>

#include "x/conn.h"

namespace halvane::x {

// The RESOURCE_MANAGER bytes of the root window, asked for as STRING in any
// format (empty when the property is absent or of another type); nothing when
// the request or its reply failed.
std::optional<std::string> resource_manager_text(Conn& conn, Window root);

}  // namespace halvane::x
