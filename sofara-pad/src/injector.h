#pragma once
// The X side of the bridge: the [buttons] bindings resolved once into key codes
// and mouse buttons, and the press, release and motion sequences sent as XTEST
// fake input. The sequences go through an InputPort, so tests record them.
#include <array>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "common/result.h"
#include "keys/fake_input.h"
#include "keys/keys.h"
#include "sofara-pad/src/config.h"

namespace halvane::pad {

struct MouseButton {
    uint8_t number = 0;  // 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down
    bool operator==(const MouseButton&) const = default;
};
struct KeyCombo {
    std::vector<uint8_t> modifiers;  // key codes, in the order Shift, Control, Mod1, Mod4, AltGr
    uint8_t key = 0;
    uint8_t group = 0;  // the XKB group the key carries the symbol in
    uint16_t level_mods = 0;  // the modifiers of the symbol's level there
    bool operator==(const KeyCombo&) const = default;
};
using PadBinding = std::variant<MouseButton, KeyCombo>;
using Bindings = std::array<std::optional<PadBinding>, BUTTON_COUNT>;

// "WheelUp" (4), "WheelDown" (5), or "Mouse" with an optional "+" and a number of
// 1 to 5, in any ASCII case.
std::optional<uint8_t> parse_mouse_binding(std::string_view text);

// Resolves the configuration's [buttons]; each problem is reported on `err` and
// leaves the button unbound (or, for a modifier without a key, bound without it).
// A symbol binds the key carrying it in any group and on any level, with the
// modifiers of its level.
Bindings resolve_bindings(const Config& config, const keys::Keymap& keymap, bool verbose, std::ostream& err);

using keys::BUTTON_PRESS;
using keys::BUTTON_RELEASE;
using keys::KEY_PRESS;
using keys::KEY_RELEASE;
using keys::MOTION_NOTIFY;

class InputPort {
public:
    virtual ~InputPort() = default;
    // One FakeInput, sent without waiting; only a failure to send is an error.
    virtual Result<void> fake_input(uint8_t type, uint8_t detail, int16_t x, int16_t y) = 0;
    // Flushes, then waits for a round trip so the server has processed everything.
    virtual Result<void> sync() = 0;
    virtual Result<void> flush() = 0;
    virtual void pause(std::chrono::milliseconds d) = 0;
    // Reads what the server sent without waiting: an error once the
    // connection is lost (the server ended), even while nothing is sent.
    virtual Result<void> check_connection() = 0;
    // XKB's group state, and locking a group: a key is pressed in the group
    // that carries its symbol. A port without XKB has one group.
    virtual Result<keys::GroupState> group_state() { return keys::GroupState{}; }
    virtual Result<void> lock_group(uint8_t) { return {}; }
    // The keyboard read again once the server told of a change since the
    // last call; none while nothing changed.
    virtual Result<std::optional<keys::Keymap>> changed_keymap() { return std::optional<keys::Keymap>{}; }
};

class Injector {
public:
    Injector(std::unique_ptr<InputPort> port, Bindings bindings, keys::Keymap keymap = {});

    // Connects to $DISPLAY, reads the keyboard mapping and resolves the bindings.
    static Result<Injector> connect(const Config& config, bool verbose, std::ostream& err);

    // A key combination is tapped whole here; mouse buttons 1 to 3 stay down until
    // release; a wheel binding clicks once. Unbound: nothing is sent.
    Result<void> press(PadButton b);
    // Lets go of a held mouse button 1 to 3; anything else sends nothing.
    Result<void> release(PadButton b);
    Result<void> sync() { return port_->sync(); }
    Result<void> check_connection() { return port_->check_connection(); }
    Result<void> move_relative(int16_t dx, int16_t dy);
    // After a change of the keyboard the bindings are resolved again on the
    // new one (and their problems reported again); whether it changed.
    Result<bool> follow_keyboard(const Config& config, bool verbose, std::ostream& err);

    const Bindings& bindings() const { return bindings_; }
    const std::optional<PadBinding>& binding(PadButton b) const { return bindings_.at(b); }

private:
    Result<void> press_keys(const KeyCombo& k, keys::FakeInputJournal& journal);

    std::unique_ptr<InputPort> port_;
    Bindings bindings_;
    keys::Keymap keymap_;
};

// Whether the binding is a mouse button that stays down while held (1 to 3), or a
// wheel click (4, 5).
bool holds_mouse_button(const std::optional<PadBinding>& b);
bool is_wheel(const std::optional<PadBinding>& b);

}  // namespace halvane::pad
