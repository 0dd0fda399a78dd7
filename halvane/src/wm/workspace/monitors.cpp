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

}  // namespace halvane::wm
