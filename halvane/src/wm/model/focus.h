#pragma once
// Pure rules, no X: which windows may take the keyboard focus, for what
// reason, what a FocusIn the manager did not ask for means, the focus's own
// state and the time a WM_TAKE_FOCUS carries, and where the focus goes after
// a monitor change.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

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

// The manager's dealings with the server over the keys: where they are
// meant to be, the window asked by WM_TAKE_FOCUS, and what it knows of the
// server's clock for the time such a message carries. Each focus change
// whose time no event tells (the manager's own SetInputFocus, another
// client's move) is followed by a probe: a zero-length property append whose
// PropertyNotify brings a server time after it, without a wait.
struct FocusState {
    // The focus was set or dropped since the server was last told: a batch
    // that focuses many windows tells it of the last only.
    bool pending = false;
    // The sequence of the manager's last SetInputFocus or WM_TAKE_FOCUS,
    // until the server sends an event after it: a FocusIn it sent before is
    // older than the manager's last word on the focus.
    std::optional<uint32_t> request;
    // The same for the manager's last SetInputFocus alone: the answer of the
    // window asked is where the keys are unless the manager moved them after.
    std::optional<uint32_t> keys_request;
    // Where the keys are meant to be: the window of the manager's last
    // SetInputFocus, or the client another one gave them to.
    std::optional<uint32_t> holder;
    // A window that takes the keys only through WM_TAKE_FOCUS, asked and not
    // yet answered: it is named once its FocusIn comes.
    std::optional<uint32_t> asked;
    // The manager's last WM_TAKE_FOCUS, window and time, while nothing has
    // moved the keys since: the same cause asking again would only bring the
    // same answer.
    std::optional<std::pair<uint32_t, uint32_t>> standing_ask;
    // The window whose WM_TAKE_FOCUS waits for the server's time.
    std::optional<uint32_t> due;

    // The time the event being handled carries (a press, a key, a crossing,
    // an activation request's timestamp), and the one the last focus choice
    // was caused with; 0 or none for a cause without a time of its own.
    std::optional<uint32_t> event_time;
    std::optional<uint32_t> cause_time;
    // The probes sent and seen when that choice was made.
    uint64_t cause_probes_sent = 0;
    uint64_t cause_probes_seen = 0;
    uint32_t latest = 0;  // the latest server time seen in an event; 0 for none yet
    uint64_t probes_sent = 0;
    uint64_t probes_seen = 0;

    // An event at `time` (0 for none); `timed_cause`: one whose time a focus
    // choice it causes is timed by; `probe_answer`: the answer to a probe.
    void saw_event(uint32_t time, bool timed_cause, bool probe_answer);
    // A focus choice made now, for the event being handled or `time`.
    void choose(std::optional<uint32_t> time);
    // A focus change made at a time no event has told yet.
    bool untimed() const { return probes_seen < probes_sent; }
};

// The time a WM_TAKE_FOCUS carries, never CurrentTime, so the server refuses
// an answer that comes after the user has moved on. A cause with a time of
// its own: that time, or, where a focus change was untimed when it came or
// made since, the later of it and that change's. A cause without one (an
// activation request with time 0, a map, the fallback, a tab shown in
// place): a server time taken after it, which only a probe sent since tells,
// as a program may have moved the focus itself with no event to say so.
// None while the time is not known: the message waits for it.
std::optional<uint32_t> take_focus_time(const FocusState& s);

// Whether a probe is to be sent for the message's time: none on its way
// tells it.
bool needs_probe(const FocusState& s);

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
