// The window lock. Without a lock nothing is refused and every group may show.
#include "wm/wm.h"

namespace halvane::wm {

Result<bool> Wm::lock_refuses(std::string_view) { return false; }
bool Wm::lock_permits_group(GroupId) const { return true; }
bool Wm::lock_permits_client(Window) const { return true; }
bool Wm::is_lock_shield(Window) const { return false; }

}  // namespace halvane::wm
