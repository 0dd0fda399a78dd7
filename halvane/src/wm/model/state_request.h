#pragma once
// Pure rules, no X: how a _NET_WM_STATE request is read. One message may name
// two states; they are handled in a fixed order, each once, whatever order
// the message gives them in.
#include <array>
#include <cstdint>
#include <optional>

#include "wm/model/states.h"

namespace halvane::wm {

enum class StateAction : uint8_t { Remove, Add, Toggle };
// l[0] of the message: 0 remove, 1 add, anything else toggles.
StateAction state_action(uint32_t l0);

// The states a request can change; the two maximized atoms are one state of
// two axes (requested_axes).
enum class StateKind : uint8_t {
    Above,
    Below,
    SkipTaskbar,
    SkipPager,
    Maximized,
    Fullscreen,
    Sticky,
    Shaded,
    DemandsAttention,
};
inline constexpr std::array<StateKind, 9> STATE_ORDER = {
    StateKind::Above,   StateKind::Below,  StateKind::SkipTaskbar, StateKind::SkipPager,       StateKind::Maximized,
    StateKind::Fullscreen, StateKind::Sticky, StateKind::Shaded, StateKind::DemandsAttention,
};

// Whether a request leaves a state set that is now `current`.
bool state_wanted(StateAction action, bool current);

// The value the state's operation is called with, or none when it is not
// called. The flag setters are called on every request (they ignore a value
// the group already has); the toggling operations only when the state changes.
std::optional<bool> state_target(StateKind kind, StateAction action, bool current);

// The axes a request leaves maximized: each axis whose atom it names is
// added, removed or toggled on its own; the others stay as they are.
MaxAxes requested_axes(StateAction action, MaxAxes now, MaxAxes named);

}  // namespace halvane::wm
