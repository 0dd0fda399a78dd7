/*
 * Sends synthetic key and button events, journalling the inverse each change still needs, and
 * lists the keys that give a modifier mask. send forwards an event, then cancels a matching
 * outstanding inverse or records a new one; undo replays the outstanding inverses newest first.
 */
#include "keys/fake_input.h"

#include <algorithm>
#include <optional>

namespace halvane::keys {

namespace {

// Motion and unknown types have no inverse, so send passes them through unjournalled.
std::optional<uint8_t> inverse(uint8_t type) {
    switch (type) {
    case KEY_PRESS: return KEY_RELEASE;
    case KEY_RELEASE: return KEY_PRESS;
    case BUTTON_PRESS: return BUTTON_RELEASE;
    case BUTTON_RELEASE: return BUTTON_PRESS;
    default: return std::nullopt;
    }
}

}  // namespace

std::vector<ModifierKey> modifier_keys(const Keymap& keymap, uint16_t mask) {
    std::vector<ModifierKey> out;
    for (auto [bit, sym] : MODIFIER_KEYSYMS)
        if (mask & bit) out.push_back({bit, sym, keymap.key_of(sym)});
    // Skipped when no AltGr modifier was mapped.
    if (keymap.level3_mods != 0 && (mask & keymap.level3_mods))
        out.push_back({keymap.level3_mods, LEVEL3_KEYSYM, keymap.key_of(LEVEL3_KEYSYM)});
    return out;
}

Result<void> FakeInputJournal::send(uint8_t type, uint8_t detail) {
    // A failed send leaves the journal untouched.
    if (auto r = send_(type, detail); !r) return r;
    auto undo_type = inverse(type);
    if (!undo_type) return {};
    // An event that answers an outstanding one settles it; any other is new.
    std::pair<uint8_t, uint8_t> settled{type, detail};
    // Searched newest first: pressing keycode 38 records (KEY_RELEASE, 38), and releasing 38
    // erases that entry.
    if (auto it = std::find(outstanding_.rbegin(), outstanding_.rend(), settled); it != outstanding_.rend())
        outstanding_.erase(std::next(it).base());
    else
        outstanding_.emplace_back(*undo_type, detail);
    return {};
}

void FakeInputJournal::undo() {
    for (auto it = outstanding_.rbegin(); it != outstanding_.rend(); ++it) (void)send_(it->first, it->second);
    outstanding_.clear();
}

}  // namespace halvane::keys
