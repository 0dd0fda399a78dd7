// Monitors: enumerating them again on a RandR change. Monitor targets, moving
// groups between monitors, and folding desktop sets join here.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::refresh_monitors() {
    const x::Screen& s = conn->screen();
    monitors = monitor::enumerate(*conn, root, extensions.randr, s.width, s.height);
    return {};
}

Result<void> Wm::handle_randr(const x::RandrEvent&) { return refresh_monitors(); }

// Called after every move that may carry a group onto another monitor set;
// silent, as the move itself already worked.
Result<void> Wm::adopt_set_desktop(GroupId) { return {}; }

}  // namespace halvane::wm
