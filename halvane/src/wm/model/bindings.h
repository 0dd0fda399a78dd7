#pragma once
// Pure rules, no X: the key binding tables built from the configuration's key
// texts and the keyboard map.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "action.h"
#include "config/config.h"
#include "keys/keys.h"

namespace halvane::wm {

// Shift, Control, Mod1 and Mod4: the modifiers a binding compares, besides
// the AltGr modifier of a symbol on the third level (`key_mod_mask`).
inline constexpr uint16_t KEY_MOD_MASK = 0x4D;

// The modifiers a key press is looked up with on this keyboard.
inline uint16_t key_mod_mask(const halvane::keys::Keymap& keymap) {
    return static_cast<uint16_t>(KEY_MOD_MASK | keymap.level3_mods);
}

// A bound key: modifiers reduced to `key_mod_mask`, and a key code.
struct KeyCombo {
    uint16_t mods = 0;
    uint8_t keycode = 0;
    auto operator<=>(const KeyCombo&) const = default;
};

struct Bindings {
    std::map<KeyCombo, Action> keys;
    std::map<uint8_t, Action> chords;  // by key code alone
    std::optional<KeyCombo> chord_leader;
    std::optional<KeyCombo> argument_key;
    // What the user wrote that binds nothing, in words for the banner.
    std::vector<std::string> problems;
};

// Never fails: an entry that cannot be bound is logged and skipped, and of two
// entries for the same key the later one wins. A key symbol binds every key
// that carries it, with the modifiers of its level added. Entries that can
// never run (not understood, on no key of this keyboard, or on the chord
// leader or the argument key, which are taken first) are also listed in
// `problems`.
Bindings build_bindings(const halvane::keys::Keymap& keymap, const config::Config& config);

namespace input {
// Every key of the [keys] table, for the passive grabs.
std::vector<KeyCombo> collect_grab_combos(const std::map<KeyCombo, Action>& keys);
// Every combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock
// wherever they sit), none first: a grab is made under each, so that no lock
// turns a binding off.
std::vector<uint16_t> lock_combinations(uint16_t lock_mods);
}  // namespace input

}  // namespace halvane::wm
