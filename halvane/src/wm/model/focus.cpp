#include "wm/model/focus.h"

namespace halvane::wm {

FocusRole focus_role(const FocusTraits& t) {
    // A window that takes no keys is a focus target only as a tab among
    // others, whatever its type.
    if (!t.accepts_input && !t.take_focus) return t.other_tabs ? FocusRole::NoInputTab : FocusRole::NoInput;
    if (t.desktop) return FocusRole::Desktop;
    if (t.dock) return FocusRole::Panel;
    if (t.notification) return FocusRole::Notification;
    return t.transient ? FocusRole::Dialog : FocusRole::Normal;
}

bool may_focus(FocusRole role, FocusCause cause) {
    // Whoever holds the keys is what is named, however it came to hold them.
    if (cause == FocusCause::Foreign) return true;
    switch (role) {
    case FocusRole::Normal:
    case FocusRole::Dialog: return true;
    // Clicked or asked for, the desktop takes the keys its icons need; it
    // never takes them by showing up or by the pointer passing over it, nor
    // is it a stop of cycling.
    case FocusRole::Desktop:
        return cause == FocusCause::Click || cause == FocusCause::Activation || cause == FocusCause::Fallback ||
               cause == FocusCause::InPlace;
    // A panel taking the focus would see its own window active, and a click
    // on the active window's task would raise it instead of minimizing it.
    case FocusRole::Panel:
    case FocusRole::Notification: return false;
    // It takes no keys of its own; shown in place of the tab that had them,
    // it keeps its group the one the keys act on (its frame holds them).
    case FocusRole::NoInput: return cause == FocusCause::InPlace;
    // Its group takes the keys as any other would, but by its showing up.
    case FocusRole::NoInputTab: return cause != FocusCause::Map;
    }
    return false;
}

std::optional<FocusCause> shown_tab_cause(FocusRole role, bool group_had_focus) {
    if (group_had_focus) return FocusCause::InPlace;
    if (takes_no_keys(role)) return std::nullopt;
    return FocusCause::Activation;
}

FocusInVerdict judge_focus_in(const FocusInFacts& f) {
    if (!f.real_change || f.superseded) return FocusInVerdict::Ignore;
    // Keys on nothing reach nobody, or whatever lies under the pointer: they
    // go back, unless the manager put them there.
    if (f.onto_nothing) return f.where_meant ? FocusInVerdict::Ignore : FocusInVerdict::Reassert;
    if (!f.into_client || f.already_focused) return FocusInVerdict::Ignore;
    return f.permitted ? FocusInVerdict::Follow : FocusInVerdict::Reassert;
}

void FocusState::saw_event(uint32_t time, bool timed_cause, bool probe_answer) {
    event_time = timed_cause ? std::optional<uint32_t>(time) : std::nullopt;
    if (probe_answer && untimed()) ++probes_seen;
    if (time != 0 && (latest == 0 || later_time(time, latest))) latest = time;
}

void FocusState::choose(std::optional<uint32_t> time) {
    cause_time = time;
    cause_probes_sent = probes_sent;
    cause_probes_seen = probes_seen;
}

std::optional<uint32_t> take_focus_time(const FocusState& s) {
    if (s.untimed()) return std::nullopt;
    if (s.cause_time && *s.cause_time != 0) {
        const uint32_t cause = *s.cause_time;
        // A focus change untimed when the cause came, or made since, may be
        // later than the cause: an answer at the cause's time would be refused.
        const bool change_near = s.cause_probes_seen < s.cause_probes_sent || s.probes_sent > s.cause_probes_sent;
        if (change_near && s.latest != 0 && later_time(s.latest, cause)) return s.latest;
        return cause;
    }
    // The latest time seen before the cause may be older than a focus
    // change no event told.
    if (s.probes_seen <= s.cause_probes_sent || s.latest == 0) return std::nullopt;
    return s.latest;
}

bool needs_probe(const FocusState& s) {
    // A cause with a time waits only for a probe on its way; one sent before
    // a cause without a time tells nothing after it.
    const bool timeless = !s.cause_time || *s.cause_time == 0;
    return timeless && s.probes_sent <= s.cause_probes_sent && !take_focus_time(s);
}

MonitorChangeFocus focus_after_monitor_change(bool focused, bool shown, size_t focus_set) {
    MonitorChangeFocus next;
    if (!focused) return next;
    if (!shown)
        next.fall_back = true;
    else
        next.active_set = focus_set;
    return next;
}

}  // namespace halvane::wm
