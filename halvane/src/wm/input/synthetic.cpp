// Synthetic key input: the focused application receives a combination as if
// typed, through XTEST. Held modifiers the combination does not want are lifted
// around it and pressed again; the plan is model/synthetic.h.
#include "keys/fake_input.h"
#include "log.h"
#include "wm/model/synthetic.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {

// The answer to a request sent earlier, or why it never went out.
template <class T>
x::Reply<T> answer(x::Conn& c, const x::Reply<x::Cookie>& asked, x::Reply<T> (x::Conn::*collect)(x::Cookie)) {
    if (!asked) return std::unexpected(asked.error());
    return (c.*collect)(*asked);
}

}  // namespace

Result<void> Wm::send_keys(uint16_t mask, uint32_t keysym) {
    const std::vector<halvane::keys::Place> places = keymap.places_of(keysym);
    if (places.empty()) {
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
    std::optional<uint8_t> locked_before;
    Result<void> out = [&]() -> Result<void> {
        // Every question goes out before the first answer is awaited. A key
        // of a group other than the active one types its symbol only with
        // that group locked while it is pressed, which takes XKB; without it
        // the key is pressed as the core map has it.
        std::optional<x::Reply<x::Cookie>> state_asked;
        if (extensions.xkb && keymap.groups() > 1) state_asked = conn->xkb_get_state_request();
        const auto down_asked = conn->query_keymap_request();
        const auto modmap_asked = conn->get_modifier_mapping_request();
        x::Reply<halvane::keys::GroupState> state = halvane::keys::GroupState{};
        if (state_asked) state = answer(*conn, *state_asked, &x::Conn::xkb_get_state_reply);
        const auto down = answer(*conn, down_asked, &x::Conn::query_keymap_reply);
        const auto modmap = answer(*conn, modmap_asked, &x::Conn::get_modifier_mapping_reply);
        if (!state) return fail(Error(state.error()));
        if (!down) return fail(Error(down.error()));
        if (!modmap) return fail(Error(modmap.error()));

        const halvane::keys::Place place = *keymap.place_to_press(places, *state);
        const auto lock = state_asked ? keymap.lock_for(place, *state) : std::nullopt;
        // The modifiers of the symbol's level join those asked for.
        const auto wanted = static_cast<uint16_t>(mask | place.mods);
        auto lift = input::collect_held_modifiers(modmap->keycodes_per_modifier, modmap->keycodes, *down, wanted,
                                                  keymap.lock_mods());
        auto add = input::modifiers_to_add(wanted, keymap, *down);
        if (lock) {
            if (auto r = conn->xkb_lock_group(*lock); !r) return r;
            locked_before = state->locked;
        }
        keys::FakeInputJournal journal([this](uint8_t type, uint8_t code) {
            return conn->xtest_fake_input(x::FakeEvent(type), code, x::CURRENT_TIME, root, 0, 0);
        });
        for (auto [type, code] : input::key_sequence(lift, add, place.keycode, input::key_is_down(*down, place.keycode))) {
            if (auto r = journal.send(type, code); !r) {
                // Stopped part-way: no modifier stays down and the user's held
                // keys come back, as far as the connection still lets them.
                journal.undo();
                return r;
            }
        }
        return {};
    }();
    // The user's own group again, whatever happened.
    Result<void> unlocked = locked_before ? conn->xkb_lock_group(*locked_before) : Result<void>{};
    Result<void> ungrabbed = conn->ungrab_server();
    Result<void> flushed = conn->flush();
    if (!out) return out;
    if (!unlocked) return unlocked;
    return ungrabbed ? flushed : ungrabbed;
}

}  // namespace halvane::wm
