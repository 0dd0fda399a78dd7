// Button presses: mouse bindings and title-bar clicks join here.
#include "wm/wm.h"

namespace halvane::wm {

// Click-to-focus grabs the pointer synchronously; replaying the press hands it
// to the client and lets the pointer go again.
Result<void> Wm::handle_button_press(const x::InputEvent&) {
    return conn->allow_events(x::Allow::ReplayPointer, x::CURRENT_TIME);
}

}  // namespace halvane::wm
