// Synthetic key input: the focused application receives a combination as if
// typed, through XTEST. Held modifiers the combination does not want are lifted
// around it and pressed again; the plan is model/synthetic.h.
#include "keys/fake_input.h"
#include "log.h"
#include "wm/model/synthetic.h"
#include "wm/wm.h"

namespace halvane::wm {

Result<void> Wm::send_keys(uint16_t mask, uint32_t keysym) {
    auto key = keymap.keycode_of(keysym);
    if (!key) {
        log::warn("halvane::wm::input", "send: no keycode for keysym 0x{:x}", keysym);
        return {};
    }
    // The binding's key press started a passive grab of the keyboard that
    // lasts until the key goes up: while it holds, the events would come back
    // to the window manager instead of reaching the focused window.
    if (auto r = conn->ungrab_keyboard(x::CURRENT_TIME); !r) return r;
    // The keys go to the window the focus went to earlier in this batch.
    if (auto r = settle_focus(); !r) return r;
    // The keys held are read and given back in one step that no other
    // client's input can split: a release typed meanwhile (through XTEST, as
    // fast as a program types) would find its key lifted already and be
    // lost, and the key pressed again at the end would stay down.
    if (auto r = conn->grab_server(); !r) return r;
    Result<void> out = [&]() -> Result<void> {
        auto down = conn->query_keymap();
        if (!down) return fail(Error(down.error()));
        auto modmap = conn->get_modifier_mapping();
        if (!modmap) return fail(Error(modmap.error()));

        auto lift = input::collect_held_modifiers(modmap->keycodes_per_modifier, modmap->keycodes, *down, mask);
        auto add = input::modifiers_to_add(mask, keymap, *down);
        keys::FakeInputJournal journal([this](uint8_t type, uint8_t code) {
            return conn->xtest_fake_input(x::FakeEvent(type), code, x::CURRENT_TIME, root, 0, 0);
        });
        for (auto [type, code] : input::key_sequence(lift, add, *key, input::key_is_down(*down, *key))) {
            if (auto r = journal.send(type, code); !r) {
                // Stopped part-way: no modifier stays down and the user's held
                // keys come back, as far as the connection still lets them.
                journal.undo();
                return r;
            }
        }
        return {};
    }();
    Result<void> ungrabbed = conn->ungrab_server();
    Result<void> flushed = conn->flush();
    if (!out) return out;
    return ungrabbed ? flushed : ungrabbed;
}

}  // namespace halvane::wm
