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

// Shift, Control, Mod1 and Mod4: the only modifiers a binding ever compares.
inline constexpr uint16_t KEY_MOD_MASK = 0x4D;

// A bound key: modifiers reduced to KEY_MOD_MASK, and a key code.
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
// entries for the same key the later one wins. Entries that can never run
// (not understood, or on the chord leader or the argument key, which are
// taken first) are also listed in `problems`.
Bindings build_bindings(const halvane::keys::Keymap& keymap, const config::Config& config);

namespace input {
// Every key of the [keys] table, for the passive grabs.
std::vector<KeyCombo> collect_grab_combos(const std::map<KeyCombo, Action>& keys);
}  // namespace input

}  // namespace halvane::wm
