// Pointer motion and button release: the drags and snapping join here.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::handle_motion(const x::InputEvent&) { return {}; }
Result<void> Wm::handle_button_release(const x::InputEvent&) { return {}; }

Result<void> Wm::start_moveresize(Window, int16_t, int16_t, uint32_t) {
    return not_available_yet("moving and resizing through _NET_WM_MOVERESIZE");
}

}  // namespace halvane::wm
