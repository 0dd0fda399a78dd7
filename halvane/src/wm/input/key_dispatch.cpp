// The key press road: a bound key runs its action. Chords, the universal
// argument, menus and the slit focus join here.
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::handle_key_press(const x::InputEvent& ev) {
    // An open menu takes every key.
    if (menu) return handle_menu_key(ev.detail, ev.state);
    KeyCombo combo{static_cast<uint16_t>(ev.state & KEY_MOD_MASK), ev.detail};
    // These two are grabbed synchronously: the keyboard stays frozen for every
    // client until we let it go.
    if (combo == chord_leader || combo == argument_key) {
        return conn->allow_events(x::Allow::AsyncKeyboard, x::CURRENT_TIME);
    }
    auto it = keys.find(combo);
    if (it == keys.end()) return {};
    return execute_action(it->second);
}

}  // namespace halvane::wm
