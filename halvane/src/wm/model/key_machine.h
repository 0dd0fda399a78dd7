#pragma once
// Pure rules, no X: the key machine. What one key press (or the answer to a
// keyboard grab) does to the input mode and the universal argument, and the
// effects the window manager carries out for it, in order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "action.h"
#include "keys/keys.h"
#include "wm/model/bindings.h"

namespace halvane::wm {

enum class InputMode : uint8_t { Idle = 0, Chord = 1, Argument = 2 };

// The machine's whole state.
struct KeyMachine {
    InputMode mode = InputMode::Idle;
    UniversalArgument argument;
    // The leader's key code from the press that opened the chord until its
    // release: presses of it meanwhile are the key repeating, not a new key.
    uint8_t leader_down = 0;
    bool operator==(const KeyMachine&) const = default;
};

// The inputs of one step.
struct KeyPressInput {
    uint16_t state = 0;  // the event's modifier and button mask, unmasked
    uint8_t keycode = 0;
};
struct KeyReleaseInput {
    uint8_t keycode = 0;
};
// The answer to the keyboard grab a GrabKeyboard effect asked for: nullopt when
// granted, else the refusal or the failure as the warning shows it.
struct GrabOutcome {
    InputMode target = InputMode::Idle;
    std::optional<std::string> refusal;
};
// Something other than a key press needs the machine idle (a menu opening, the
// tables being rebuilt).
struct KeyReset {};
using KeyInput = std::variant<KeyPressInput, KeyReleaseInput, GrabOutcome, KeyReset>;

// What the step may consult besides the state.
struct KeyContext {
    const std::map<KeyCombo, Action>& keys;
    const std::map<uint8_t, Action>& chords;
    std::optional<KeyCombo> chord_leader;
    std::optional<KeyCombo> argument_key;
    const halvane::keys::Keymap& keymap;
    bool menu_open = false;
    bool slit_focus = false;
};

struct KeyEffect {
    enum class Kind : uint8_t {
        AllowKeyboard,   // AllowEvents AsyncKeyboard: thaw a synchronously grabbed key
        ToMenu,          // the open menu takes the key, and thaws the keyboard itself
        SlitFocusNext,
        SlitFocusPrev,
        EndSlitFocus,    // with refocus
        HideBanner,      // its failure is ignored
        GrabKeyboard,    // then AllowKeyboard whatever the answer; the answer comes back as a GrabOutcome
        UngrabKeyboard,
        Run,             // `action` under `argument` (none: once)
        ArgumentBanner,  // show the pending argument
        Trace,           // log line `text`
        Warn,
    };
    Kind kind = Kind::Trace;
    InputMode target = InputMode::Idle;  // GrabKeyboard
    Action action;                       // Run
    UniversalArgument argument;          // Run
    std::string text;                    // Trace, Warn

    // "run NextWindow with presses 1", "trace chord cancelled", ... for tests and traces.
    std::string describe() const;
};

// The state to take at once, then the effects to carry out in order; the
// first failing effect ends the step.
struct KeyStep {
    KeyMachine next;
    std::vector<KeyEffect> effects;
};

KeyStep key_step(const KeyMachine& state, const KeyContext& ctx, const KeyInput& input);

// The digit a key symbol types: 0-9 on the main row or the keypad.
std::optional<uint32_t> digit_of(uint32_t keysym);

// The banner for a pending argument: "Super+u 16-" after two presses,
// "Super+u 42" after typing 4 and 2; nothing when none is pending.
std::optional<std::string> argument_banner_text(std::string_view argument_key_text,
                                                const UniversalArgument& argument);

// The value typed digits stop at.
inline constexpr uint32_t ARGUMENT_MAX = 99999;

}  // namespace halvane::wm
