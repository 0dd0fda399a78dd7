#include "wm/model/key_machine.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/numeric.h"

namespace halvane::wm {

namespace {

using K = KeyEffect::Kind;

constexpr uint32_t XK_TAB = 0xFF09, XK_ISO_LEFT_TAB = 0xFE20, XK_ESCAPE = 0xFF1B;
constexpr uint16_t SHIFT = 0x01;

KeyEffect effect(K kind) {
    KeyEffect e;
    e.kind = kind;
    return e;
}
KeyEffect log_line(K kind, std::string text) {
    KeyEffect e = effect(kind);
    e.text = std::move(text);
    return e;
}
KeyEffect run(Action action, UniversalArgument argument) {
    KeyEffect e = effect(K::Run);
    e.action = std::move(action);
    e.argument = argument;
    return e;
}
KeyEffect grab(InputMode target) {
    KeyEffect e = effect(K::GrabKeyboard);
    e.target = target;
    return e;
}

bool same(const std::optional<KeyCombo>& bound, KeyCombo pressed) { return bound && *bound == pressed; }

std::string_view mode_name(InputMode m) {
    switch (m) {
    case InputMode::Idle: return "idle";
    case InputMode::Chord: return "chord";
    case InputMode::Argument: return "argument";
    }
    return "idle";
}

std::string argument_name(const UniversalArgument& a) {
    switch (a.mode) {
    case UniversalArgument::Mode::Digits: return fmt::format("digits {}", a.value);
    case UniversalArgument::Mode::Presses: return fmt::format("presses {}", a.value);
    case UniversalArgument::Mode::None: return "none";
    }
    return "none";
}

// Idle: the leader or the argument key asks for the keyboard; any other key
// runs its [keys] binding, if it has one.
void idle(KeyStep& step, const KeyContext& ctx, KeyCombo pressed) {
    const KeyContext& b = ctx;
    std::optional<InputMode> target;
    if (same(b.chord_leader, pressed)) target = InputMode::Chord;
    else if (same(b.argument_key, pressed)) target = InputMode::Argument;
    if (target) {
        if (*target == InputMode::Chord) step.next.leader_down = pressed.keycode;
        step.effects.push_back(grab(*target));
        return;
    }
    if (auto it = b.keys.find(pressed); it != b.keys.end()) step.effects.push_back(run(it->second, UniversalArgument{}));
}

// Chord: the key after the leader, by key code alone; the keyboard goes back
// and a pending argument is used up either way.
void chord(KeyStep& step, const KeyContext& ctx, KeyCombo pressed) {
    step.effects.push_back(effect(K::UngrabKeyboard));
    auto taken = step.next.argument;
    step.next = KeyMachine{};
    auto it = ctx.chords.find(pressed.keycode);
    if (it != ctx.chords.end() && it->second.kind != Action::Kind::Cancel)
        step.effects.push_back(run(it->second, taken));
    else
        step.effects.push_back(log_line(K::Trace, "chord cancelled"));
}

void argument(KeyStep& step, const KeyContext& ctx, KeyCombo pressed, std::optional<uint32_t> typed) {
    const KeyContext& b = ctx;
    auto& arg = step.next.argument;
    if (same(b.argument_key, pressed)) {
        if (arg.mode == UniversalArgument::Mode::None) arg = UniversalArgument::presses(1);
        else if (arg.mode == UniversalArgument::Mode::Presses) arg.value = sat_add<uint32_t>(arg.value, 1);
        step.effects.push_back(effect(K::ArgumentBanner));
        return;
    }
    auto digit = typed ? digit_of(*typed) : std::nullopt;
    // Shift and AltGr only choose what the key types.
    if (digit && (pressed.mods & KEY_MOD_MASK & ~SHIFT) == 0) {
        uint32_t value = *digit;
        if (arg.mode == UniversalArgument::Mode::Digits)
            value = std::min(sat_add<uint32_t>(sat_mul<uint32_t>(arg.value, 10), *digit), ARGUMENT_MAX);
        arg = UniversalArgument::digits(value);
        step.effects.push_back(effect(K::ArgumentBanner));
        return;
    }
    if (same(b.chord_leader, pressed)) {
        // The keyboard is still ours: the chord completes with the argument.
        step.next.mode = InputMode::Chord;
        step.next.leader_down = pressed.keycode;
        step.effects.push_back(effect(K::ArgumentBanner));
        return;
    }
    step.effects.push_back(effect(K::UngrabKeyboard));
    auto taken = arg;
    step.next = KeyMachine{};
    if (auto it = b.keys.find(pressed); it != b.keys.end())
        step.effects.push_back(run(it->second, taken));
    else
        step.effects.push_back(log_line(K::Trace, "argument cancelled"));
}

void route(KeyStep& step, const KeyContext& ctx, const KeyPressInput& ev) {
    const KeyCombo pressed{static_cast<uint16_t>(ev.state & key_mod_mask(ctx.keymap)), ev.keycode};
    // What the key types in the active group with the modifiers held.
    const auto keysym = ctx.keymap.typed_keysym_of(ev.keycode, ev.state);
    if (keysym && halvane::keys::is_modifier_keysym(*keysym)) return;
    if (ctx.menu_open) {
        step.effects.push_back(effect(K::ToMenu));
        return;
    }
    if (ctx.slit_focus && keysym) {
        std::optional<K> slit;
        if (*keysym == XK_ISO_LEFT_TAB) slit = K::SlitFocusPrev;
        else if (*keysym == XK_TAB) slit = (ev.state & SHIFT) ? K::SlitFocusPrev : K::SlitFocusNext;
        else if (*keysym == XK_ESCAPE) slit = K::EndSlitFocus;
        if (slit) {
            step.effects.push_back(effect(*slit));
            return;
        }
    }
    step.effects.push_back(effect(K::HideBanner));
    switch (step.next.mode) {
    case InputMode::Idle: idle(step, ctx, pressed); break;
    case InputMode::Chord: chord(step, ctx, pressed); break;
    case InputMode::Argument: {
        // Digits as the key types them under the modifiers held, whatever
        // the layout (Shift on the digit row of AZERTY, Num Lock on the
        // keypad); a key whose first symbol is a digit counts as well.
        auto typed = ctx.keymap.typed_keysym_of(ev.keycode, ev.state);
        if (!typed || !digit_of(*typed)) typed = ctx.keymap.keysym_of(ev.keycode);
        argument(step, ctx, pressed, typed);
        break;
    }
    }
}

KeyStep press(const KeyMachine& state, const KeyContext& ctx, const KeyPressInput& ev) {
    KeyStep step{state, {}};
    // A leader held past the repeat delay presses itself again and again;
    // the chord waits for another key.
    if (state.mode == InputMode::Chord && state.leader_down != 0 && ev.keycode == state.leader_down) {
        step.effects.push_back(log_line(K::Trace, "chord leader repeat ignored"));
        return step;
    }
    route(step, ctx, ev);
    // The leader and the argument key are grabbed synchronously: the server
    // holds the whole keyboard until we let it go. The grab road does that
    // itself, and so does an open menu; every other road that such a key
    // takes lets it go first.
    const KeyCombo pressed{static_cast<uint16_t>(ev.state & key_mod_mask(ctx.keymap)), ev.keycode};
    const bool frozen = same(ctx.chord_leader, pressed) || same(ctx.argument_key, pressed);
    const bool lets_go = std::ranges::any_of(
        step.effects, [](const KeyEffect& e) { return e.kind == K::GrabKeyboard || e.kind == K::ToMenu; });
    if (frozen && !lets_go) step.effects.insert(step.effects.begin(), effect(K::AllowKeyboard));
    return step;
}

KeyStep grabbed(const KeyMachine& state, const GrabOutcome& g) {
    KeyStep step{state, {}};
    if (g.refusal) {
        step.next.mode = InputMode::Idle;
        step.next.leader_down = 0;
        step.effects.push_back(log_line(K::Warn, fmt::format("keyboard grab for chord/argument refused: {}", *g.refusal)));
        return step;
    }
    step.next.mode = g.target;
    if (g.target == InputMode::Argument) {
        step.next.argument = UniversalArgument::presses(1);
        step.effects.push_back(effect(K::ArgumentBanner));
        step.effects.push_back(log_line(K::Trace, "universal argument opened"));
    } else if (g.target == InputMode::Chord) {
        step.effects.push_back(log_line(K::Trace, "chord leader pressed; awaiting continuation"));
    }
    return step;
}

}  // namespace

std::string KeyEffect::describe() const {
    switch (kind) {
    case K::AllowKeyboard: return "allow-keyboard";
    case K::ToMenu: return "to-menu";
    case K::SlitFocusNext: return "slit-focus next";
    case K::SlitFocusPrev: return "slit-focus prev";
    case K::EndSlitFocus: return "end-slit-focus";
    case K::HideBanner: return "hide-banner";
    case K::GrabKeyboard: return fmt::format("grab-keyboard for {}", mode_name(target));
    case K::UngrabKeyboard: return "ungrab-keyboard";
    case K::Run: return fmt::format("run {} with {}", debug_form(action), argument_name(argument));
    case K::ArgumentBanner: return "argument-banner";
    case K::Trace: return fmt::format("trace {}", text);
    case K::Warn: return fmt::format("warn {}", text);
    }
    return "?";
}

KeyStep key_step(const KeyMachine& state, const KeyContext& ctx, const KeyInput& input) {
    if (const auto* p = std::get_if<KeyPressInput>(&input)) return press(state, ctx, *p);
    if (const auto* g = std::get_if<GrabOutcome>(&input)) return grabbed(state, *g);
    if (const auto* r = std::get_if<KeyReleaseInput>(&input)) {
        KeyStep step{state, {}};
        if (r->keycode == state.leader_down) step.next.leader_down = 0;
        return step;
    }
    // A reset while the keyboard is ours gives it back, or every later key
    // would be swallowed.
    KeyStep step{KeyMachine{}, {}};
    if (state.mode != InputMode::Idle) step.effects.push_back(effect(K::UngrabKeyboard));
    return step;
}

std::optional<uint32_t> digit_of(uint32_t s) {
    if (s >= 0x30 && s <= 0x39) return s - 0x30;
    if (s >= 0xFFB0 && s <= 0xFFB9) return s - 0xFFB0;
    return std::nullopt;
}

std::optional<std::string> argument_banner_text(std::string_view key_text, const UniversalArgument& a) {
    switch (a.mode) {
    case UniversalArgument::Mode::Digits: return fmt::format("{} {}", key_text, a.value);
    case UniversalArgument::Mode::Presses: return fmt::format("{} {}-", key_text, a.factor());
    case UniversalArgument::Mode::None: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace halvane::wm
