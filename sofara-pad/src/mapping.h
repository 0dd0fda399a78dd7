#pragma once
// Pad input records to presses and releases of the 19 pad buttons, auto-repeat
// and pointer motion. Pure apart from the injector it drives: every instant is
// passed in, so tests run it on a fake clock with a recording injector.
#include <optional>
#include <string>
#include <vector>

#include "sofara-pad/src/bridge.h"

namespace halvane::pad {

// Linux input event types and axis codes the mapping reads.
inline constexpr uint16_t EV_KEY = 1, EV_ABS = 3;
inline constexpr uint16_t ABS_X = 0, ABS_Y = 1, ABS_Z = 2, ABS_RX = 3, ABS_RY = 4, ABS_RZ = 5;
inline constexpr uint16_t ABS_HAT0X = 0x10, ABS_HAT0Y = 0x11;

// The pad button of an EV_KEY code (game-pad and older joystick codes).
std::optional<PadButton> button_of_code(uint16_t code);

// Normalised value of a raw axis value for a learned kind.
float normalise(AxisKind kind, int32_t v);

// One record (not a close marker): appends to the iteration's lists.
void map_event(BridgeState& s, const PadEvent& e, std::vector<PadButton>& to_release,
               std::vector<PadButton>& to_press);

// Stops the repeats of the released buttons and lets go of held mouse buttons.
void apply_releases(BridgeState& s, const std::vector<PadButton>& to_release);

// Presses each button, records held mouse buttons and schedules repeats from `now`.
void apply_presses(BridgeState& s, const std::vector<PadButton>& to_press, Instant now);

std::vector<PadButton> due_repeats(const std::map<PadButton, Instant>& repeats, Instant now);
void fire_repeats(BridgeState& s, Instant now);
void move_pointer(BridgeState& s, Instant now);

// A pad's close marker: forgets the pad and lists what it held for release.
void close_pad(BridgeState& s, const std::string& path, std::vector<PadButton>& to_release);

}  // namespace halvane::pad
