#include "wm/model/bindings.h"

#include <tuple>

#include <fmt/format.h>

#include "log.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

// Which half of an entry was not understood.
std::string_view not_understood(bool key_ok) { return key_ok ? "unknown action" : "unknown key combination"; }

std::optional<KeyCombo> resolve(const halvane::keys::Keymap& keymap, const halvane::keys::Combo& combo) {
    auto code = keymap.keycode_of(combo.keysym);
    if (!code) return std::nullopt;
    return KeyCombo{static_cast<uint16_t>(combo.mask & KEY_MOD_MASK), *code};
}

std::optional<KeyCombo> resolve_text(const halvane::keys::Keymap& keymap, std::string_view text, uint16_t mod_mask) {
    auto combo = halvane::keys::parse_combo(text, mod_mask);
    if (!combo) return std::nullopt;
    return resolve(keymap, *combo);
}
}  // namespace

Bindings build_bindings(const halvane::keys::Keymap& keymap, const config::Config& config) {
    Bindings b;
    std::map<KeyCombo, std::string_view> written;  // the text each bound key came from
    for (const auto& [combo_text, action_text] : config.keys) {
        auto combo = halvane::keys::parse_combo(combo_text, config.mod_mask);
        auto action = Action::parse(action_text);
        if (!combo || !action) {
            log::warn(TARGET, "keybind '{}' = '{}': unparseable; ignoring", combo_text, action_text);
            b.problems.push_back(fmt::format("keybind '{}' = '{}' ignored: {}", combo_text, action_text,
                                             not_understood(combo.has_value())));
            continue;
        }
        auto key = resolve(keymap, *combo);
        if (!key) {
            log::warn(TARGET, "keybind '{}': no keycode for that keysym; ignoring", combo_text);
            continue;
        }
        b.keys.insert_or_assign(*key, std::move(*action));
        written.insert_or_assign(*key, combo_text);
    }
    b.chord_leader = resolve_text(keymap, config.chord_leader, config.mod_mask);
    if (!b.chord_leader) log::warn(TARGET, "chord leader '{}' unresolved; chords disabled", config.chord_leader);
    b.argument_key = resolve_text(keymap, config.argument_key, config.mod_mask);
    if (!b.argument_key)
        log::warn(TARGET, "argument-key '{}' unresolved; universal argument disabled", config.argument_key);
    // The key dispatcher looks at these two before the [keys] table.
    for (const auto& [taken, setting, text] :
         {std::tuple{b.chord_leader, "chord-leader", std::string_view(config.chord_leader)},
          std::tuple{b.argument_key, "argument-key", std::string_view(config.argument_key)}}) {
        auto it = taken ? written.find(*taken) : written.end();
        if (it == written.end()) continue;
        log::warn(TARGET, "keybind '{}': the {} '{}' takes that key; ignoring", it->second, setting, text);
        b.problems.push_back(
            fmt::format("keybind '{}' never runs: {} '{}' takes that key", it->second, setting, text));
    }
    for (const auto& [key_text, action_text] : config.chords) {
        auto sym = halvane::keys::parse_key_name(key_text);
        auto action = Action::parse(action_text);
        if (!sym || !action) {
            log::warn(TARGET, "chord '{}' = '{}': unparseable; ignoring", key_text, action_text);
            b.problems.push_back(fmt::format("chord '{}' = '{}' ignored: {}", key_text, action_text,
                                             not_understood(sym.has_value())));
            continue;
        }
        // A chord key missing from this keyboard is dropped quietly.
        if (auto code = keymap.keycode_of(*sym)) b.chords.insert_or_assign(*code, std::move(*action));
    }
    return b;
}

namespace input {
std::vector<KeyCombo> collect_grab_combos(const std::map<KeyCombo, Action>& keys) {
    std::vector<KeyCombo> out;
    out.reserve(keys.size());
    for (const auto& entry : keys) out.push_back(entry.first);
    return out;
}
}  // namespace input

}  // namespace halvane::wm
