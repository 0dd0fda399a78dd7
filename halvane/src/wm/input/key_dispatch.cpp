// The key press road: the key machine of model/key_machine.h decides, this
// file carries its effects out in order.
#include "log.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::input";
using K = KeyEffect::Kind;

std::string grab_refusal(const x::Reply<uint8_t>& reply) {
    if (!reply) return reply.error().message;
    switch (*reply) {
    case x::grab_status::ALREADY_GRABBED: return "ALREADY_GRABBED";
    case x::grab_status::INVALID_TIME: return "INVALID_TIME";
    case x::grab_status::NOT_VIEWABLE: return "NOT_VIEWABLE";
    case x::grab_status::FROZEN: return "FROZEN";
    default: return fmt::format("status {}", *reply);
    }
}

// One step of the machine: its new state first, then its effects in order.
// The first effect that fails ends the step with its error.
Result<void> step_key_machine(Wm& wm, const KeyInput& input) {
    // Null for release, reset and grab-outcome inputs, so a ToMenu effect from any of them
    // forwards nothing to the menu.
    const auto* key = std::get_if<KeyPressInput>(&input);
    const KeyContext ctx{wm.keys,   wm.chords,         wm.chord_leader,  wm.argument_key,
                         wm.keymap, wm.menu.has_value(), wm.slit_focus.on};
    // The machine is rebuilt from the Wm fields, and its new state is written back before any
    // effect runs, so a nested step started by GrabKeyboard sees the updated mode, argument and
    // leader.
    KeyStep step = key_step(KeyMachine{wm.input_mode, wm.argument, wm.leader_down}, ctx, input);
    wm.input_mode = step.next.mode;
    wm.argument = step.next.argument;
    wm.leader_down = step.next.leader_down;
    for (const KeyEffect& e : step.effects) {
        Result<void> r;
        switch (e.kind) {
        case K::AllowKeyboard: r = wm.conn->allow_events(x::Allow::AsyncKeyboard, x::CURRENT_TIME); break;
        case K::ToMenu: r = key ? wm.handle_menu_key(key->keycode, key->state) : Result<void>{}; break;
        case K::SlitFocusNext: r = wm.focus_slit(SlitTarget::next()); break;
        case K::SlitFocusPrev: r = wm.focus_slit(SlitTarget::prev()); break;
        case K::EndSlitFocus: r = wm.end_slit_focus(true); break;
        // The banner's result is dropped: failing to hide it does not end the step.
        case K::HideBanner: (void)wm.hide_banner(); break;
        case K::GrabKeyboard: {
            // If focus cannot be settled, the step ends before any grab is tried.
            if (auto settled = wm.settle_focus(); !settled) return settled;
            auto grab = wm.conn->grab_keyboard(false, wm.root, x::CURRENT_TIME, x::GrabMode::Async, x::GrabMode::Async);
            // Sent whatever the answer: the passive grab froze the keyboard.
            if (auto allowed = wm.conn->allow_events(x::Allow::AsyncKeyboard, x::CURRENT_TIME); !allowed)
                return allowed;
            GrabOutcome outcome{e.target, std::nullopt};
            if (!grab || *grab != x::grab_status::SUCCESS) outcome.refusal = grab_refusal(grab);
            // The grab's answer goes back into the machine as its own input; its effects all run
            // before the rest of this step's effects.
            r = step_key_machine(wm, outcome);
            break;
        }
        case K::UngrabKeyboard: r = wm.cancel_chord(); break;
        case K::Run: r = wm.run_with_argument(e.action, e.argument); break;
        case K::ArgumentBanner: r = wm.show_argument_banner(); break;
        case K::Trace: log::trace(TARGET, "{}", e.text); break;
        case K::Warn: log::warn(TARGET, "{}", e.text); break;
        }
        if (!r) return r;
    }
    return {};
}

}  // namespace

// The event's state and detail become a KeyPressInput, so ToMenu gets its keycode and modifiers.
Result<void> Wm::handle_key_press(const x::InputEvent& ev) {
    return step_key_machine(*this, KeyPressInput{ev.state, ev.detail});
}

// A release has no caller to report to, so any error from its step is dropped.
void Wm::handle_key_release(const x::InputEvent& ev) { (void)step_key_machine(*this, KeyReleaseInput{ev.detail}); }

// Mode and leader are reset here directly, without a step of the machine; the argument is left as
// it is.
Result<void> Wm::cancel_chord() {
    input_mode = InputMode::Idle;
    leader_down = 0;
    return conn->ungrab_keyboard(x::CURRENT_TIME);
}

Result<void> Wm::reset_key_machine() { return step_key_machine(*this, KeyReset{}); }

Result<void> Wm::show_argument_banner() {
    // With no argument to show, no text comes back and no banner is shown.
    auto text = argument_banner_text(config.argument_key, argument);
    if (!text) return {};
    return show_banner(*text);
}

Result<void> Wm::run_with_argument(const Action& action, UniversalArgument arg) {
    // Without an argument the action runs once, exactly as bound.
    if (arg.mode == UniversalArgument::Mode::None) return execute_action(Action(action));
    // apply_count gives the action to repeat and how many times: with a count of 3 it runs three
    // times, and a count of 0 runs nothing.
    auto [rewritten, count] = action.apply_count(arg);
    // Every repetition is its own run: its own log line, its own pass at the lock.
    for (uint32_t i = 0; i < count; ++i)
        if (auto r = execute_action(Action(rewritten)); !r) return r;
    return {};
}

}  // namespace halvane::wm
