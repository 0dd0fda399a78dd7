/*
 * Decides which action kinds still run under a window lock. A fixed list of kinds returns true,
 * and every kind not named in the switch falls to the default and is held back by the lock.
 */
#include "wm/model/executor.h"

namespace halvane::wm::input {

bool lock_exempt(Action::Kind kind) {
    using K = Action::Kind;
    switch (kind) {
    case K::SendKeys:
    case K::Close:
    case K::Kill:
    case K::Center:
    case K::NextTab:
    case K::PrevTab:
    case K::MoveTabLeft:
    case K::MoveTabRight:
    case K::ToggleMaximize:
    case K::ToggleFullscreen:
    case K::FullscreenCover:
    case K::FullscreenFill:
    case K::Shade:
    case K::Cancel:
    case K::MoveBy:
    case K::MoveToMonitor:
    case K::ToggleLock: return true;
    default: return false;
    }
}

}  // namespace halvane::wm::input
