#pragma once
// Pure rules, no X: what the action executor decides before it runs anything.
#include "action.h"

namespace halvane::wm::input {

// The actions that still run while a window lock is in force: they act on the
// locked window itself, or end the lock.
bool lock_exempt(Action::Kind kind);

}  // namespace halvane::wm::input
