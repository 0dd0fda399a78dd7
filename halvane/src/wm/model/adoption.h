#pragma once
// Pure rules, no X: adopting windows already on screen: which windows qualify
// and how the saved tab groups are put back together.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace halvane::wm {

// A window's place in the group the previous image recorded (_HALVANE_GROUP).
struct SavedTab {
    uint32_t group = 0;
    uint32_t tab = 0;
    uint32_t window = 0;
    bool active = false;  // the shown tab when the windows were handed back
    friend bool operator==(const SavedTab&, const SavedTab&) = default;
};
// The first value is the group id, the second the tab index (0 when missing),
// a third one, written only as the windows are handed back, is 1 on the
// group's active tab.
std::optional<SavedTab> parse_saved_tab(std::span<const uint32_t> values, uint32_t window);

// WM_STATE Normal: the manager before showed the window.
bool left_shown(uint8_t wm_state_format, std::span<const uint32_t> wm_state);

// An unmapped window (map state 0) is adopted only when its WM_STATE (format
// 32) says Iconic; mapped windows always are. The server maps every window
// the manager before held as its connection closes: one unmapped since, its
// WM_STATE still Normal, was withdrawn by its program while no manager ran,
// unless a request to map it is waiting here (`map_requested`): that map,
// the server's for a manager that left after this one took the redirect, or
// its program's, shows it.
bool adoptable(uint8_t map_state, bool map_requested, uint8_t wm_state_format, std::span<const uint32_t> wm_state);

// What the manager before left on a window, beside its WM_STATE.
struct LeftStates {
    bool hidden = false;  // _NET_WM_STATE_HIDDEN listed
    bool shaded = false;  // _NET_WM_STATE_SHADED listed
    // On a desktop of its own (_NET_WM_DESKTOP, not every desktop) that is
    // not the one shown.
    bool on_desktop_not_shown = false;
};
// A window the manager before left minimized: _NET_WM_STATE_HIDDEN listed,
// or WM_STATE Iconic with nothing else to say why it was not shown: managers
// leave a window of a desktop not shown, or a shaded one, Iconic too. A
// manager that writes no EWMH state minimizes by WM_STATE alone.
bool left_minimized(std::span<const uint32_t> wm_state, const LeftStates& left);
// Whether a window on `desktop` (its _NET_WM_DESKTOP) was left on a desktop
// the manager before did not show: the one another manager named current
// (`shown_before`), else what this one shows again of its own hand-over
// (`shown_now`). One on every desktop (STICKY, or `sticky` listed) was not.
bool left_on_desktop_not_shown(uint32_t desktop, bool sticky, std::optional<uint32_t> shown_before, bool shown_now);

// Where a window another manager left on its desktop `d` goes. That manager
// numbered its desktops for the whole screen, not per monitor: the window
// stays on the monitor it is on, whose set has the desktops `own` (ascending)
// and shows `shown` of them. Shown there when that manager showed it (or
// showed it on every desktop); else on one of them not shown, the one at its
// number's place in the set (the last for a number past them, the next when
// that one is shown), where the set has one.
uint32_t desktop_left_by_another(uint32_t d, bool left_shown, std::span<const uint64_t> own, uint64_t shown);

// The desktop the manager before showed (its _NET_CURRENT_DESKTOP), shown
// again when this layout has it.
std::optional<uint64_t> restored_current_desktop(std::span<const uint32_t> value, uint64_t desktop_count);

// What an instance leaves on the root (_HALVANE_HANDOVER) for the one that
// takes the screen after it: a restart in place, or a new instance. Written as
// "name=value" fields, each ended by a NUL; a reader passes over a field it
// does not know or cannot read, so an instance may add fields of its own.
// An instance writes one at its start too, with no desktops: ended without a
// hand-over (quit, or killed), it was still the last manager.
struct Handover {
    // The supporting-WM check window of the instance that wrote it: the
    // record is that instance's as long as the root still names the window.
    uint32_t by = 0;
    // The desktop each monitor set showed; none in the record of a start.
    std::vector<uint64_t> set_desktops;
    std::optional<size_t> active_set;
    // The desktops these numbers, and the windows' own, are of: the count
    // and the monitor sets (nothing else of the layout is written). None from
    // an instance that wrote none.
    std::optional<config::DesktopLayout> layout;
    // A digest (list_digest) of the _NET_SUPPORTED it published: a manager
    // since, whose check window the server may have given the same id,
    // published its own.
    std::optional<uint64_t> supported;
    friend bool operator==(const Handover&, const Handover&) = default;
};
uint64_t list_digest(std::span<const uint32_t> values);
// Whether the record is of the manager the screen is taken from: the root
// still names its check window (`root_check`) and holds the _NET_SUPPORTED
// it published (`root_supported`, as found).
bool left_by_this(const Handover& h, std::optional<uint32_t> root_check, std::span<const uint32_t> root_supported);
std::string format_handover(const Handover& h);
Handover parse_handover(std::string_view text);

// Who left the windows adoption finds.
struct LeftBy {
    // This program, which left a record of its own (a restart, a new
    // instance, or one that ended otherwise): its group marks and desktop
    // numbers hold. Those of a manager since would be stale.
    bool own = false;
    // Own: the layout its desktop numbers are of, where not this one.
    std::optional<config::DesktopLayout> numbered_in;
    // Another manager's current desktop (_NET_CURRENT_DESKTOP) as it left.
    std::optional<uint32_t> shown;
};

// The layout the record numbered desktops in, where it numbers them
// otherwise than `now` (the desktop counts were edited before a restart):
// the shown desktops and every window's saved desktop are carried from it to
// `now` as at a reload. None when it wrote none or numbers them alike.
std::optional<config::DesktopLayout> numbered_otherwise(const Handover& h, const config::DesktopLayout& now);

// Each monitor set shows again the place it showed, carried to the layout
// `now` (above), where that desktop still belongs to it: to its block, for a
// set whose output is away too, which shows it again on its return. The set
// that was active is active again, where it is present and shows its own.
void restore_shown_desktops(const Handover& h, const config::DesktopLayout& now, const std::vector<bool>& set_present,
                            std::vector<uint64_t>& set_desktops, size_t& active_set);

// Saved groups in the order of their first window in tree order, each with
// its windows sorted by saved tab index (stable: tree order breaks ties).
std::vector<std::vector<SavedTab>> saved_groups(std::span<const SavedTab> tabs);

// Members reordered by their position in `sorted`; members not listed follow
// in their previous order.
std::vector<uint32_t> reorder_members(std::span<const uint32_t> members, std::span<const SavedTab> sorted);

}  // namespace halvane::wm
