// Pointer motion and button release: the drags and snapping join here.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::handle_motion(const x::InputEvent&) { return {}; }
Result<void> Wm::handle_button_release(const x::InputEvent&) { return {}; }

}  // namespace halvane::wm
