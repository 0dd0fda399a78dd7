#pragma once
// The root window's resource-manager text and the halvane.* lines in it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "x/conn.h"

namespace halvane::x {

// The RESOURCE_MANAGER bytes of the root window, whatever their type and format
// (empty when the property is absent); nothing when the request or its reply failed.
std::optional<std::string> resource_manager_text(Conn& conn, Window root);

struct ResourceLine {
    std::string name;   // one of the three names below
    std::string value;  // trimmed, not yet parsed
    bool operator==(const ResourceLine&) const = default;
};

inline constexpr std::string_view RESOURCE_BORDER_WIDTH = "halvane.borderWidth";
inline constexpr std::string_view RESOURCE_BORDER_COLOR = "halvane.borderColor";
inline constexpr std::string_view RESOURCE_BORDER_COLOR_FOCUSED = "halvane.borderColorFocused";

// The lines of the text that name one of the three resources, in text order:
// decoded as lossy UTF-8, split at line feeds (one carriage return before a
// line feed dropped), each line split at its first ':' with both sides
// trimmed, and the name compared exactly. The caller applies them in order.
std::vector<ResourceLine> halvane_resource_lines(std::string_view text);

}  // namespace halvane::x
