/*
 * Works out the key events for typing one key combination on behalf of the user.
 * collect_held_modifiers walks the modifier map row by row through held_modifier_step to find held
 * modifier keys that must be lifted. modifiers_to_add finds the modifier keys to press for the
 * requested mask. key_sequence puts both lists and the key into sending order. Both lists should
 * be read from the same pressed-key snapshot.
 */
#include "wm/model/synthetic.h"

#include <algorithm>

#include "keys/fake_input.h"

namespace halvane::wm::input {

// Example: code 42 is bit 2 of byte 5.
bool key_is_down(const KeyVector& down, uint8_t code) { return (down[code / 8] >> (code % 8)) & 1; }

void held_modifier_step(size_t row, std::span<const uint8_t> codes, const KeyVector& down, uint16_t requested,
                        uint16_t locks, std::vector<uint8_t>& lift) {
    // Rows from 16 up are skipped, since their bit would lie outside the 16-bit masks.
    if (row >= 16 || ((requested | locks) & (1u << row))) return;
    for (uint8_t code : codes)
        if (code != 0 && key_is_down(down, code)) lift.push_back(code);
}

std::vector<uint8_t> collect_held_modifiers(uint8_t per_modifier, std::span<const uint8_t> modifier_map,
                                            const KeyVector& down, uint16_t requested, uint16_t locks) {
    // A per_modifier of 0 would give every row an empty slice at offset 0.
    const size_t per_row = std::max<size_t>(per_modifier, 1);
    std::vector<uint8_t> lift;
    for (size_t row = 0; row < 8; ++row) {
        size_t start = row * per_row;
        // Example: a 10-byte map with 4 per row gives rows [0,4), [4,8) and [8,10); row 3 would
        // start at 12, so the walk stops there.
        if (start >= modifier_map.size()) break;
        held_modifier_step(row, modifier_map.subspan(start, std::min(per_row, modifier_map.size() - start)), down,
                           requested, locks, lift);
    }
    return lift;
}

std::vector<uint8_t> modifiers_to_add(uint16_t requested, const halvane::keys::Keymap& keymap, const KeyVector& down) {
    std::vector<uint8_t> add;
    for (const halvane::keys::ModifierKey& m : halvane::keys::modifier_keys(keymap, requested))
        if (m.keycode && !key_is_down(down, *m.keycode)) add.push_back(*m.keycode);
    return add;
}

std::vector<std::pair<uint8_t, uint8_t>> key_sequence(std::span<const uint8_t> lift, std::span<const uint8_t> add,
                                                      uint8_t key, bool key_held) {
    using namespace halvane::keys;
    std::vector<std::pair<uint8_t, uint8_t>> out;
    if (key_held) out.emplace_back(KEY_RELEASE, key);
    for (uint8_t c : lift) out.emplace_back(KEY_RELEASE, c);
    for (uint8_t c : add) out.emplace_back(KEY_PRESS, c);
    out.emplace_back(KEY_PRESS, key);
    out.emplace_back(KEY_RELEASE, key);
    // Reverse order, so the first modifier pressed is the last one let go.
    for (auto it = add.rbegin(); it != add.rend(); ++it) out.emplace_back(KEY_RELEASE, *it);
    for (uint8_t c : lift) out.emplace_back(KEY_PRESS, c);
    return out;
}

}  // namespace halvane::wm::input
