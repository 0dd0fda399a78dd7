#pragma once
// Pure rules, no X: which windows may take the keyboard focus, for what
// reason, and what a FocusIn the manager did not ask for means.
#include <cstdint>

namespace halvane::wm {

// What a client is to the focus rules.
enum class FocusRole : uint8_t {
    Normal,
    Dialog,
    Desktop,       // typed DESKTOP: the icons under every window
    Panel,         // typed DOCK
    Notification,  // typed NOTIFICATION
    NoInput,       // neither the input hint nor WM_TAKE_FOCUS: it takes no keys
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
};

FocusRole focus_role(const FocusTraits& t);

bool may_focus(FocusRole role, FocusCause cause);

// Where the keys go when a window of a shown group has the focus: its frame
// holds them when the group is shaded (no client shows) or when the window
// takes no keys, so that the group's own keys still act on it.
inline bool keys_to_frame(FocusRole role, bool shaded) { return shaded || role == FocusRole::NoInput; }

// A fallback hands the focus to a desktop window only when no other window
// of the monitor set can take it.
inline bool fallback_last_resort(FocusRole role) { return role == FocusRole::Desktop; }

// A FocusIn reported on a managed client, as the manager sees it.
struct FocusInFacts {
    // Mode Normal or WhileGrabbed: a grab starting or ending moves nothing.
    bool real_change = true;
    // The detail says the client or a window inside it holds the focus.
    bool into_client = true;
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
    Reassert,  // the lock holds the focus elsewhere: it goes back there
};

FocusInVerdict judge_focus_in(const FocusInFacts& f);

}  // namespace halvane::wm
