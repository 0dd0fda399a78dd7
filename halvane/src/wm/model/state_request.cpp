/*
 * Reads a _NET_WM_STATE client message into decisions for each state. state_action reads the
 * action from l[0], and state_wanted gives the resulting value. state_target decides whether a
 * state's operation runs at all, and requested_axes applies the action to the maximize axes that
 * the message names.
 */
#include "wm/model/state_request.h"

namespace halvane::wm {

StateAction state_action(uint32_t l0) {
    if (l0 == 0) return StateAction::Remove;
    if (l0 == 1) return StateAction::Add;
    return StateAction::Toggle;
}

bool state_wanted(StateAction action, bool current) {
    return action == StateAction::Add || (action == StateAction::Toggle && !current);
}

std::optional<bool> state_target(StateKind kind, StateAction action, bool current) {
    bool target = state_wanted(action, current);
    switch (kind) {
    case StateKind::Above:
    case StateKind::Below:
    case StateKind::SkipTaskbar:
    case StateKind::SkipPager:
    case StateKind::DemandsAttention: return target;
    case StateKind::Maximized:
    case StateKind::Fullscreen:
    case StateKind::Sticky:
    case StateKind::Shaded: break;
    }
    // Toggling states give none when nothing changes. Example: Add on a Sticky state that is
    // already set.
    if (target == current) return std::nullopt;
    return target;
}

MaxAxes requested_axes(StateAction action, MaxAxes now, MaxAxes named) {
    return {named.horz ? state_wanted(action, now.horz) : now.horz,
            named.vert ? state_wanted(action, now.vert) : now.vert};
}

}  // namespace halvane::wm
