/*
 * Turns the configuration's [buttons] text into per-button bindings and sends them as fake input
 * through an InputPort. resolve_bindings maps each name to a BUTTON_NAMES index and each value to
 * either a mouse button or a key on the current keymap, together with its modifier keys. The
 * Injector holds the result alongside the port and that keymap. press taps a key combo whole or
 * presses a mouse button, and release lets go of held mouse buttons 1 to 3. follow_keyboard
 * rebuilds the bindings when the port reports a new keymap, and a FakeInputJournal lets a press
 * sequence that fails midway release what it had pressed.
 */
#include "sofara-pad/src/injector.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "common/debug.h"
#include "common/utf8.h"

namespace halvane::pad {

namespace {

// Case-insensitive in ASCII: "South" and "south" name the same button index.
std::optional<PadButton> button_index(std::string_view name) {
    std::string lower = utf8::ascii_lower(name);
    for (PadButton i = 0; i < BUTTON_COUNT; ++i)
        if (BUTTON_NAMES[i] == lower) return i;
    return std::nullopt;
}

}  // namespace

// Examples: "Mouse+3" gives 3 and "mouse05" gives 5, while "mouse0" and "mouse12" give none. The
// check at each digit refuses 12 as soon as the running value exceeds 5.
std::optional<uint8_t> parse_mouse_binding(std::string_view text) {
    std::string t = utf8::ascii_lower(text);
    if (t == "wheelup") return 4;
    if (t == "wheeldown") return 5;
    std::string_view rest = t;
    if (!rest.starts_with("mouse")) return std::nullopt;
    rest.remove_prefix(5);
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    unsigned n = 0;
    for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
        if (n > 5) return std::nullopt;  // also stops long digit runs before they overflow
    }
    if (n < 1) return std::nullopt;
    return static_cast<uint8_t>(n);
}

Bindings resolve_bindings(const Config& config, const keys::Keymap& keymap, bool verbose, std::ostream& err) {
    Bindings out;
    // The map iterates in byte order. When two spellings differ only in case, such as "South" and
    // "south", both resolve to one index and the later, lower-case one overwrites the earlier.
    for (const auto& [name, text] : config.buttons) {
        auto b = button_index(name);
        if (!b) {
            fmt::print(err, "sofara-pad: unknown button {} in config (see --write-config for names)\n",
                       debug::str(name));
            continue;
        }
        std::string_view bname = BUTTON_NAMES[*b];
        // Mouse spellings are tried first, so "Mouse1" never reaches the key-combo parser.
        if (auto n = parse_mouse_binding(text)) {
            if (verbose) fmt::print(err, "sofara-pad: {:<7} -> mouse button {}\n", bname, *n);
            out[*b] = MouseButton{*n};
            continue;
        }
        auto combo = keys::parse_combo(text, keys::MOD4);
        if (!combo) {
            fmt::print(err, "sofara-pad: cannot parse key combo {} for {}\n", debug::str(text), name);
            continue;
        }
        // Its place in the first group, when that has it.
        auto place = keymap.place_to_press(combo->keysym, keys::GroupState{});
        if (!place) {
            fmt::print(err, "sofara-pad: {} ({}): this keyboard map has no key for keysym {:#x}; unbound\n",
                       debug::str(text), name, combo->keysym);
            continue;
        }
        KeyCombo k{{}, place->keycode, place->group, place->mods};
        // Modifiers come from both the combo text and the level the symbol sits on, so a symbol
        // found on a modified level also gets that level's modifier keys pressed.
        for (const keys::ModifierKey& m : keys::modifier_keys(keymap, combo->mask | place->mods)) {
            // A modifier without a keycode is reported and left out, but the binding itself is
            // kept.
            if (m.keycode) k.modifiers.push_back(*m.keycode);
            else fmt::print(err, "sofara-pad: no keycode for modifier {:#x} ({})\n", m.keysym, text);
        }
        if (verbose) fmt::print(err, "sofara-pad: {:<7} -> {}\n", bname, text);
        out[*b] = std::move(k);
    }
    return out;
}

bool holds_mouse_button(const std::optional<PadBinding>& b) {
    // An absent binding or a key combo counts as neither a held button nor a wheel.
    auto* m = b ? std::get_if<MouseButton>(&*b) : nullptr;
    return m && m->number >= 1 && m->number <= 3;
}

bool is_wheel(const std::optional<PadBinding>& b) {
    auto* m = b ? std::get_if<MouseButton>(&*b) : nullptr;
    return m && (m->number == 4 || m->number == 5);
}

Injector::Injector(std::unique_ptr<InputPort> port, Bindings bindings, keys::Keymap keymap)
    : port_(std::move(port)), bindings_(std::move(bindings)), keymap_(std::move(keymap)) {}

Result<bool> Injector::follow_keyboard(const Config& config, bool verbose, std::ostream& err) {
    auto fresh = port_->changed_keymap();
    // A port error is passed up, and the bindings stay as they were.
    if (!fresh) return std::unexpected(fresh.error());
    // A change that moved no key (another device of the same keyboard) binds
    // nothing again.
    if (!*fresh || **fresh == keymap_) return false;
    // keymap_ is replaced before resolving, so the new bindings and the stored keymap agree when
    // press later locks groups.
    keymap_ = std::move(**fresh);
    bindings_ = resolve_bindings(config, keymap_, verbose, err);
    return true;
}

// Modifiers go down in order before the key and come up in reverse after it. The sync and the 12
// ms pause between press and release make the server handle the press before the release follows.
Result<void> Injector::press_keys(const KeyCombo& k, keys::FakeInputJournal& journal) {
    for (uint8_t m : k.modifiers)
        if (auto r = journal.send(KEY_PRESS, m); !r) return r;
    if (auto r = journal.send(KEY_PRESS, k.key); !r) return r;
    if (auto r = port_->sync(); !r) return r;
    port_->pause(std::chrono::milliseconds(12));
    if (auto r = journal.send(KEY_RELEASE, k.key); !r) return r;
    for (auto it = k.modifiers.rbegin(); it != k.modifiers.rend(); ++it)
        if (auto r = journal.send(KEY_RELEASE, *it); !r) return r;
    return port_->sync();
}

Result<void> Injector::press(PadButton b) {
    // at() throws for an index at or past BUTTON_COUNT.
    const auto& binding = bindings_.at(b);
    if (!binding) return {};
    // Everything pressed and not yet released, let go if the sequence fails.
    keys::FakeInputJournal journal([&](uint8_t type, uint8_t detail) { return port_->fake_input(type, detail, 0, 0); });
    auto send = [&](uint8_t type, uint8_t detail) { return journal.send(type, detail); };
    auto run = [&]() -> Result<void> {
        if (auto* m = std::get_if<MouseButton>(&*binding)) {
            if (auto r = send(BUTTON_PRESS, m->number); !r) return r;
            // Wheel clicks 4 and 5 release at once; buttons 1 to 3 are left down for release().
            if (m->number >= 4)
                if (auto r = send(BUTTON_RELEASE, m->number); !r) return r;
            auto r = port_->sync();
            if (r && m->number <= 3) journal.keep();  // stays pressed on purpose until release
            return r;
        }
        const auto& k = std::get<KeyCombo>(*binding);
        // A key types its symbol in another group than the active one only
        // with that group locked while it is pressed.
        std::optional<uint8_t> restore;
        // With a single group the group state is not read at all.
        if (keymap_.groups() > 1) {
            auto state = port_->group_state();
            if (!state) return std::unexpected(state.error());
            // When lock_for yields a group, that group is locked for the press and the previously
            // locked group is saved for restoring.
            if (auto lock = keymap_.lock_for(keys::Place{k.key, k.level_mods, k.group}, *state)) {
                if (auto r = port_->lock_group(*lock); !r) return r;
                restore = state->locked;
            }
        }
        auto r = press_keys(k, journal);
        if (restore) {
            // Sent at once: nothing else may follow to take it along.
            auto back = port_->lock_group(*restore);
            if (back) back = port_->flush();
            // A press failure takes precedence over a restore failure; the restore error is
            // returned only when the press itself succeeded.
            if (r && !back) r = back;
        }
        return r;
    };
    auto r = run();
    // The undo runs only when something is still pressed. The flush result is ignored, since the
    // error returned is the one from the sequence.
    if (!r && !journal.outstanding().empty()) {
        journal.undo();
        (void)port_->flush();
    }
    return r;
}

Result<void> Injector::release(PadButton b) {
    const auto& binding = bindings_.at(b);
    // Key combos and wheel clicks were fully released within press, so nothing is sent for them
    // here.
    if (!holds_mouse_button(binding)) return {};
    uint8_t n = std::get<MouseButton>(*binding).number;
    if (auto r = port_->fake_input(BUTTON_RELEASE, n, 0, 0); !r) return r;
    return port_->sync();
}

Result<void> Injector::move_relative(int16_t dx, int16_t dy) {
    // Flushed rather than synced, so motion does not wait for a round trip.
    if (auto r = port_->fake_input(MOTION_NOTIFY, 1, dx, dy); !r) return r;
    return port_->flush();
}

}  // namespace halvane::pad
