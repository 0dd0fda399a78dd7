#pragma once
// Pure rules, no X: which windows may take the keyboard focus, for what
// reason, what a FocusIn the manager did not ask for means, the time a
// WM_TAKE_FOCUS carries, and where the focus goes after a monitor change.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace halvane::wm {

// What a client is to the focus rules.
enum class FocusRole : uint8_t {
    Normal,
    Dialog,
    Desktop,       // typed DESKTOP: the icons under every window
    Panel,         // typed DOCK
    Notification,  // typed NOTIFICATION
    NoInput,       // neither the input hint nor WM_TAKE_FOCUS: it takes no keys
    // One that takes no keys, in a group with other tabs: the group is what
    // the user works in (its other tabs a next-tab away), and takes the keys
    // as a whole, on its frame.
    NoInputTab,
};

// Why the manager would give a window the focus.
enum class FocusCause : uint8_t {
    Map,         // it was mapped
    Click,       // the user clicked it
    Pointer,     // the pointer came into it, under the sloppy models
    Activation,  // asked for by name: a task bar, the window list, last-window
    Fallback,    // what had the focus went away, or the desktop changed
    Cycling,     // next-window and its kin
    Foreign,     // a program, or another client, moved the focus there itself
    // Where the focus was: shown in place of the focused tab, in the group
    // that holds the keys, or given back the focus it had.
    InPlace,
};

struct FocusTraits {
    bool accepts_input = true;  // WM_HINTS input
    bool take_focus = false;    // WM_PROTOCOLS lists WM_TAKE_FOCUS
    bool desktop = false;
    bool dock = false;
    bool notification = false;
    bool transient = false;  // WM_TRANSIENT_FOR set
    bool other_tabs = false;  // its group has other members
};

FocusRole focus_role(const FocusTraits& t);

bool may_focus(FocusRole role, FocusCause cause);

inline bool takes_no_keys(FocusRole role) { return role == FocusRole::NoInput || role == FocusRole::NoInputTab; }

// A tab shown in its group (selected, joined, or next after the shown one
// left): in place of the focused tab its group keeps the keys; elsewhere one
// that takes keys takes them as if asked for, and one that takes none leaves
// them where they were (none).
std::optional<FocusCause> shown_tab_cause(FocusRole role, bool group_had_focus);

// Where the keys go when a window of a shown group has the focus: its frame
// holds them when the group is shaded (no client shows) or when the window
// takes no keys, so that the group's own keys still act on it.
inline bool keys_to_frame(FocusRole role, bool shaded) { return shaded || takes_no_keys(role); }

// A fallback hands the focus to a desktop window only when no other window
// of the monitor set can take it.
inline bool fallback_last_resort(FocusRole role) { return role == FocusRole::Desktop; }

// A FocusIn reported on a managed client, or on the root or a window of the
// manager's own, as the manager sees it.
struct FocusInFacts {
    // Mode Normal or WhileGrabbed: a grab starting or ending moves nothing.
    bool real_change = true;
    // The detail says the client or a window inside it holds the focus.
    bool into_client = true;
    // The keys went to no client: to the root, PointerRoot or None, to a
    // frame or to a window of the manager's own.
    bool onto_nothing = false;
    // ... which is where the manager put them itself (its own window with
    // nothing focused, a shaded frame).
    bool where_meant = false;
    // The server made the change before it handled the manager's last focus
    // request, or the manager has decided on a focus it has not sent yet:
    // either way the manager's request has the last word.
    bool superseded = false;
    bool already_focused = false;  // the manager's focused window
    bool permitted = true;         // by the window lock
};

enum class FocusInVerdict : uint8_t {
    Ignore,    // nothing changed that the manager does not know
    Follow,    // the client has the focus now: the manager's picture follows
    Reassert,  // the keys belong elsewhere (the lock's window, the focused one): they go back
};

FocusInVerdict judge_focus_in(const FocusInFacts& f);

// X server times wrap around: `a` is later than `b` when it lies less than
// half the range after it.
inline bool later_time(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

// What the manager knows of the server's clock when it asks a client to take
// the focus with WM_TAKE_FOCUS.
struct TakeFocusClock {
    // The time the event that caused the change carried: a press, a key, an
    // activation request's timestamp (0 there for none).
    std::optional<uint32_t> cause_time;
    uint32_t latest = 0;  // the latest server time seen in an event; 0 for none yet
    // The focus changed since (the manager's own request, or another
    // client's) at a time no event has told yet.
    bool change_untimed = false;
    // Such a change was untimed when the cause came: the server may have
    // made it after the cause, and the latest time, told since, is not
    // older than it.
    bool cause_before_timing = false;
};

// The time a WM_TAKE_FOCUS carries, never CurrentTime: the cause's, else the
// latest seen. None while a focus change the server made is untimed, even
// with a cause's time: the change may be later than the cause, and the
// answer would be refused; the message waits until the server's time is
// known, and then carries the later of the cause's and that one.
std::optional<uint32_t> take_focus_time(const TakeFocusClock& c);

// After a monitor change: a focused window still shown keeps the focus, and
// its monitor's set becomes the active one; one the change hid hands the
// focus on by the fallback; with nothing focused nothing moves, even where a
// window is shown again.
struct MonitorChangeFocus {
    bool fall_back = false;
    std::optional<size_t> active_set;
};
MonitorChangeFocus focus_after_monitor_change(bool focused, bool shown, size_t focus_set);

}  // namespace halvane::wm
