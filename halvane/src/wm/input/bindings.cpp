// Key bindings from the configuration and their grabs on the root.
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

std::optional<KeyCombo> resolve_combo(const halvane::keys::Keymap& keymap, std::string_view text, uint16_t mod_mask) {
    auto combo = halvane::keys::parse_combo(text, mod_mask);
    if (!combo) return std::nullopt;
    auto code = keymap.keycode_of(combo->keysym);
    if (!code) return std::nullopt;
    return KeyCombo{static_cast<uint16_t>(combo->mask & KEY_MOD_MASK), *code};
}
}  // namespace

Bindings build_bindings(const halvane::keys::Keymap& keymap, const config::Config& config) {
    Bindings b;
    for (const auto& [combo_text, action_text] : config.keys) {
        auto combo = halvane::keys::parse_combo(combo_text, config.mod_mask);
        auto action = Action::parse(action_text);
        if (!combo || !action) {
            log::warn(TARGET, "keybind '{}' = '{}': unparseable; ignoring", combo_text, action_text);
            continue;
        }
        auto code = keymap.keycode_of(combo->keysym);
        if (!code) {
            log::warn(TARGET, "keybind '{}': no keycode for that keysym; ignoring", combo_text);
            continue;
        }
        b.keys.insert_or_assign(KeyCombo{static_cast<uint16_t>(combo->mask & KEY_MOD_MASK), *code}, *action);
    }
    b.chord_leader = resolve_combo(keymap, config.chord_leader, config.mod_mask);
    if (!b.chord_leader) log::warn(TARGET, "chord leader '{}' unresolved; chords disabled", config.chord_leader);
    b.argument_key = resolve_combo(keymap, config.argument_key, config.mod_mask);
    if (!b.argument_key)
        log::warn(TARGET, "argument-key '{}' unresolved; universal argument disabled", config.argument_key);
    for (const auto& [key_text, action_text] : config.chords) {
        auto sym = halvane::keys::parse_key_name(key_text);
        auto action = Action::parse(action_text);
        if (!sym || !action) {
            log::warn(TARGET, "chord '{}' = '{}': unparseable; ignoring", key_text, action_text);
            continue;
        }
        if (auto code = keymap.keycode_of(*sym)) b.chords.insert_or_assign(*code, *action);
    }
    return b;
}

Result<void> Wm::grab_keys() {
    auto grab = [&](const KeyCombo& k, x::GrabMode keyboard) -> Result<void> {
        // Caps Lock and Num Lock must not matter.
        for (uint16_t extra : {uint16_t(0), x::modmask::LOCK, x::modmask::MOD2, uint16_t(x::modmask::LOCK | x::modmask::MOD2)}) {
            if (auto r = conn->grab_key(false, root, static_cast<uint16_t>(k.mods | extra), k.keycode,
                                        x::GrabMode::Async, keyboard);
                !r)
                return r;
        }
        return {};
    };
    for (const auto& [combo, action] : keys)
        if (auto r = grab(combo, x::GrabMode::Async); !r) return r;
    for (const auto& k : {chord_leader, argument_key})
        if (k)
            if (auto r = grab(*k, x::GrabMode::Sync); !r) return r;
    return {};
}

Result<void> Wm::grab_window_buttons(Window) { return {}; }

}  // namespace halvane::wm
