#pragma once
// Synthetic input as XTEST's FakeInput takes it, shared by the window manager
// (typed combinations) and the pad bridge: the keys that give each modifier,
// and a journal of the presses and releases a sequence sent, so a sequence
// that stops part-way can put the keyboard back.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "common/result.h"
#include "keys/keys.h"

namespace halvane::keys {

// Core event types as FakeInput takes them.
enum FakeType : uint8_t { KEY_PRESS = 2, KEY_RELEASE = 3, BUTTON_PRESS = 4, BUTTON_RELEASE = 5, MOTION_NOTIFY = 6 };

// Modifier bit and the keysym of the key pressed to give it, in pressing order.
inline constexpr std::array<std::pair<uint16_t, uint32_t>, 4> MODIFIER_KEYSYMS{{
    {SHIFT, 0xffe1},    // Shift_L
    {CONTROL, 0xffe3},  // Control_L
    {MOD1, 0xffe9},     // Alt_L
    {MOD4, 0xffeb},     // Super_L
}};

// The AltGr key, pressed for a symbol on the third or fourth level.
inline constexpr uint32_t LEVEL3_KEYSYM = 0xfe03;  // ISO_Level3_Shift

// A modifier key to hold: the modifier bits it gives, the symbol it carries,
// and its key code on this keyboard (none when no key gives it).
struct ModifierKey {
    uint16_t mods = 0;
    uint32_t keysym = 0;
    std::optional<uint8_t> keycode;
};
// The keys for a mask's modifiers, in pressing order: Shift, Control, Mod1,
// Mod4, then AltGr when the mask holds its modifier.
std::vector<ModifierKey> modifier_keys(const Keymap& keymap, uint16_t mask);

// Sends key and button events through `send` and keeps the inverse of every
// change still outstanding: a press it sent waits for its release, a release
// of a key someone holds waits for its press again.
class FakeInputJournal {
public:
    using Send = std::function<Result<void>(uint8_t type, uint8_t detail)>;
    explicit FakeInputJournal(Send send) : send_(std::move(send)) {}

    // Motion is passed through and not journalled.
    Result<void> send(uint8_t type, uint8_t detail);
    // Best effort: sends the outstanding inverses, latest first, ignoring
    // their errors, and forgets them.
    void undo();
    // Keeps the present state (a mouse button left down on purpose).
    void keep() { outstanding_.clear(); }
    // (type, detail) of each inverse still to send, oldest first.
    const std::vector<std::pair<uint8_t, uint8_t>>& outstanding() const { return outstanding_; }

private:
    Send send_;
    std::vector<std::pair<uint8_t, uint8_t>> outstanding_;
};

}  // namespace halvane::keys
