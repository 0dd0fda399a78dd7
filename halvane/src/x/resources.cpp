#include "x/resources.h"

namespace halvane::x {

std::optional<std::string> resource_manager_text(Conn& conn, Window root) {
    auto r = conn.get_property(root, atom::RESOURCE_MANAGER, atom::STRING, 0, 65536);
    if (!r) return std::nullopt;
    // A property of another type comes back without bytes and reads as empty.
    return std::string(r->value.begin(), r->value.end());
}

}  // namespace halvane::x
