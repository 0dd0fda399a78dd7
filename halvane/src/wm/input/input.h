#pragma once
// Key and button bindings, the key machine's mode (its argument is
// UniversalArgument in action.h) and the drag in progress.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>

#include "action.h"
#include "config/config.h"
#include "keys/keys.h"
#include "x/conn.h"

namespace halvane::wm {

// A bound key: modifiers reduced to Shift, Control, Mod1 and Mod4, and a key code.
struct KeyCombo {
    uint16_t mods = 0;
    uint8_t keycode = 0;
    auto operator<=>(const KeyCombo&) const = default;
};
inline constexpr uint16_t KEY_MOD_MASK = x::modmask::SHIFT | x::modmask::CONTROL | x::modmask::MOD1 | x::modmask::MOD4;

struct Bindings {
    std::map<KeyCombo, Action> keys;
    std::map<uint8_t, Action> chords;
    std::optional<KeyCombo> chord_leader;
    std::optional<KeyCombo> argument_key;
};
Bindings build_bindings(const halvane::keys::Keymap& keymap, const config::Config& config);

enum class InputMode : uint8_t { Idle = 0, ChordLeader = 1, Argument = 2 };

// An interactive drag in progress.
struct Drag {
    enum class Kind : uint8_t { Move = 0, Resize = 1, Tab = 2, Group = 3, TitlebarButton = 4 };
    Kind kind = Kind::Move;
    x::Window window = 0;
    int16_t start_x = 0, start_y = 0;
};

}  // namespace halvane::wm
