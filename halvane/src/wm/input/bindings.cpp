// Key bindings from the configuration and their grabs on the root.
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
}  // namespace

Result<void> Wm::grab_keys() {
    // No lock may matter: Caps Lock, Num Lock, Scroll Lock.
    const std::vector<uint16_t> locks = input::lock_combinations(keymap.lock_mods());
    auto grab = [&](const KeyCombo& k, x::GrabMode keyboard) -> Result<void> {
        for (uint16_t extra : locks) {
            if (auto r = conn->grab_key(false, root, static_cast<uint16_t>(k.mods | extra), k.keycode,
                                        x::GrabMode::Async, keyboard);
                !r)
                return r;
        }
        return {};
    };
    for (const KeyCombo& combo : input::collect_grab_combos(keys))
        if (auto r = grab(combo, x::GrabMode::Async); !r) return r;
    // The leader and the argument key freeze the keyboard when pressed, so
    // that the keys after them reach us before any client.
    for (const auto& k : {chord_leader, argument_key})
        if (k)
            if (auto r = grab(*k, x::GrabMode::Sync); !r) return r;
    return {};
}

Result<void> read_keymap(Wm& wm) {
    auto map = wm.conn->read_keymap(wm.extensions.xkb);
    if (!map) return fail(map.error());
    wm.keymap = std::move(*map);
    return {};
}

void store_bindings(Wm& wm) {
    Bindings b = build_bindings(wm.keymap, wm.config);
    wm.keys = std::move(b.keys);
    wm.chords = std::move(b.chords);
    wm.chord_leader = b.chord_leader;
    wm.argument_key = b.argument_key;
    wm.key_problems = std::move(b.problems);
}

Result<void> Wm::rebuild_key_bindings() {
    store_bindings(*this);
    // Back to idle; a keyboard still held for a chord or an argument is given
    // back, or every later key would be swallowed.
    if (auto r = reset_key_machine(); !r) return r;
    if (auto r = conn->ungrab_key(x::ANY_KEY, root, x::modmask::ANY); !r) return r;
    if (auto r = grab_keys(); !r) return r;
    // That release took the slit-focus keys too: while a dock application has
    // the keyboard, Tab, Shift+Tab and Escape must still come here, or nothing
    // gives the keyboard back.
    if (slit_focus.on) return grab_slit_focus_keys(true);
    return {};
}

Result<void> Wm::handle_mapping_notify(const x::MappingNotifyEvent& ev) {
    if (ev.request != x::mapping::KEYBOARD && ev.request != x::mapping::MODIFIER) return {};
    const halvane::keys::Keymap before = keymap;
    if (auto r = read_keymap(*this); !r) return r;
    // Nothing to do, and a pending chord is kept, when no key moved.
    if (keymap == before) return {};
    log::info(TARGET, "keyboard mapping changed; binding the keys again");
    const std::vector<std::string> problems_before = key_problems;
    if (auto r = rebuild_key_bindings(); !r) return r;
    // A lock moved to a modifier of its own must not stop a click either.
    if (keymap.lock_mods() != before.lock_mods()) {
        if (auto r = grab_mouse_bindings(); !r) return r;
        for (const auto& [w, client] : clients) {
            if (auto r = conn->ungrab_button(x::button::LEFT, w, x::modmask::ANY); !r) return r;
            if (auto r = grab_click_to_focus(w); !r) return r;
        }
    }
    // A binding this keyboard cannot reach is told, not only logged.
    if (key_problems != problems_before && !key_problems.empty()) return show_config_warnings();
    return {};
}

}  // namespace halvane::wm
