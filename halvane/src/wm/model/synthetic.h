#pragma once
// Pure rules, no X: synthetic key input. Which held modifier keys are lifted
// while a combination is typed, which modifier keys are pressed for it, and
// the order of the key events.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "keys/keys.h"

namespace halvane::wm::input {

// The server's pressed keys: key code k is down when bit k % 8 of byte k / 8 is set.
using KeyVector = std::array<uint8_t, 32>;

bool key_is_down(const KeyVector& down, uint8_t code);

// One row of the modifier map (rows: Shift, Lock, Control, Mod1..Mod5): its
// held key codes are appended to `lift`, unless the row's modifier is one of
// the locks (Caps Lock and wherever Num Lock and Scroll Lock sit) or one of
// those requested (the user already gives it).
void held_modifier_step(size_t row, std::span<const uint8_t> codes, const KeyVector& down, uint16_t requested,
                        uint16_t locks, std::vector<uint8_t>& lift);

// The held modifier keys to lift, row by row; a key in two rows comes twice.
// `per_modifier` below 1 counts as 1.
std::vector<uint8_t> collect_held_modifiers(uint8_t per_modifier, std::span<const uint8_t> modifier_map,
                                            const KeyVector& down, uint16_t requested, uint16_t locks);

// The modifier keys to press for the requested mask, in Shift, Control, Mod1,
// Mod4, AltGr order: those the key map has and the user does not hold already.
std::vector<uint8_t> modifiers_to_add(uint16_t requested, const halvane::keys::Keymap& keymap, const KeyVector& down);

// (FakeInput type, key code) in sending order: lift the held, press the added,
// tap the key, release the added (last first), press the held again. A key
// still held (the binding's own key, typed again) is let go first, or the
// server would take the tap's press for one it already has; it is not
// pressed again, which would type it.
std::vector<std::pair<uint8_t, uint8_t>> key_sequence(std::span<const uint8_t> lift, std::span<const uint8_t> add,
                                                      uint8_t key, bool key_held);

}  // namespace halvane::wm::input
