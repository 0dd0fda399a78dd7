#include "wm/model/bindings.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "log.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";

// Which half of an entry was not understood.
std::string_view not_understood(bool key_ok) { return key_ok ? "unknown action" : "unknown key combination"; }

// Every key that carries the combination's symbol where its level's
// modifiers type it whatever the locks.
std::vector<KeyCombo> resolve(const halvane::keys::Keymap& keymap, const halvane::keys::Combo& combo) {
    const uint16_t mask = key_mod_mask(keymap);
    std::vector<KeyCombo> out;
    for (const halvane::keys::Place& p : keymap.places_of(combo.keysym))
        if (!p.locked) out.push_back(KeyCombo{static_cast<uint16_t>((combo.mask | p.mods) & mask), p.keycode});
    return out;
}

// Keys bound for a symbol that give way to any binding of their own. A symbol
// no key carries on its first level is also bound on its keys without the
// level's modifiers, as the key is marked: Super and the key showing 2 on a
// French keyboard (which types é). A symbol a lock reaches is bound on its
// key, which types another with the lock off: KP_1 is KP_End's key with Num
// Lock, and the grabs cannot tell the two apart.
std::vector<KeyCombo> giving_way(const halvane::keys::Keymap& keymap, const halvane::keys::Combo& combo) {
    const uint16_t mask = key_mod_mask(keymap);
    const auto places = keymap.places_of(combo.keysym);
    const bool first_level =
        std::ranges::any_of(places, [](const halvane::keys::Place& p) { return p.mods == 0 && !p.locked; });
    std::vector<KeyCombo> out;
    auto add = [&](KeyCombo k) {
        if (std::ranges::find(out, k) == out.end()) out.push_back(k);
    };
    for (const halvane::keys::Place& p : places) {
        if (p.locked) add(KeyCombo{static_cast<uint16_t>((combo.mask | p.mods) & mask), p.keycode});
        if (!first_level) add(KeyCombo{static_cast<uint16_t>(combo.mask & mask), p.keycode});
    }
    return out;
}

// The leader and the argument key take one key: the one needing the fewest
// modifiers. Logs and lists a combination that is understood but on no key.
std::optional<KeyCombo> resolve_one(const halvane::keys::Keymap& keymap, const config::Config& config,
                                    std::string_view setting, std::string_view text, std::string_view disabled,
                                    std::vector<std::string>& problems) {
    auto combo = halvane::keys::parse_combo(text, config.mod_mask);
    if (combo) {
        auto keys = resolve(keymap, *combo);
        if (keys.empty()) keys = giving_way(keymap, *combo);
        if (!keys.empty()) return keys.front();
        if (!keymap.empty())
            problems.push_back(fmt::format("{} '{}': no key of this keyboard carries it; {}", setting, text, disabled));
    }
    if (setting == "chord-leader") log::warn(TARGET, "chord leader '{}' unresolved; chords disabled", text);
    else log::warn(TARGET, "argument-key '{}' unresolved; universal argument disabled", text);
    return std::nullopt;
}
}  // namespace

Bindings build_bindings(const halvane::keys::Keymap& keymap, const config::Config& config) {
    Bindings b;
    std::map<KeyCombo, std::string_view> written;  // the text each bound key came from
    std::set<KeyCombo> giving_way_only;            // bound only for a symbol not its key's own
    for (const auto& [combo_text, action_text] : config.keys) {
        auto combo = halvane::keys::parse_combo(combo_text, config.mod_mask);
        auto action = Action::parse(action_text);
        if (!combo || !action) {
            log::warn(TARGET, "keybind '{}' = '{}': unparseable; ignoring", combo_text, action_text);
            b.problems.push_back(fmt::format("keybind '{}' = '{}' ignored: {}", combo_text, action_text,
                                             not_understood(combo.has_value())));
            continue;
        }
        auto keys = resolve(keymap, *combo);
        const auto yielding = giving_way(keymap, *combo);
        if (keys.empty() && yielding.empty()) {
            log::warn(TARGET, "keybind '{}': no keycode for that keysym; ignoring", combo_text);
            // A keyboard without any key (a server with none mapped) has
            // nothing to tell about each binding.
            if (!keymap.empty())
                b.problems.push_back(fmt::format("keybind '{}' = '{}' ignored: no key of this keyboard carries it",
                                                 combo_text, action_text));
            continue;
        }
        for (const KeyCombo& key : keys) {
            b.keys.insert_or_assign(key, *action);
            written.insert_or_assign(key, combo_text);
            giving_way_only.erase(key);
        }
        for (const KeyCombo& key : yielding) {
            if (b.keys.contains(key) && !giving_way_only.contains(key)) continue;
            b.keys.insert_or_assign(key, *action);
            giving_way_only.insert(key);
        }
    }
    b.chord_leader = resolve_one(keymap, config, "chord-leader", config.chord_leader, "chords disabled", b.problems);
    b.argument_key = resolve_one(keymap, config, "argument-key", config.argument_key, "universal argument disabled",
                                 b.problems);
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
        for (const halvane::keys::Place& p : keymap.places_of(*sym)) b.chords.insert_or_assign(p.keycode, *action);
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

std::vector<uint16_t> lock_combinations(uint16_t lock_mods) {
    // Every subset of the lock bits, counted up through them.
    std::vector<uint16_t> out{0};
    for (uint16_t m = static_cast<uint16_t>((0 - lock_mods) & lock_mods); m != 0;
         m = static_cast<uint16_t>((m - lock_mods) & lock_mods))
        out.push_back(m);
    return out;
}
}  // namespace input

}  // namespace halvane::wm
