#pragma once
// The keyboard of an X connection read into a Keymap: through XKB where the
// server has it (every group and level, and the modifiers each level needs),
// else from the core mapping; with the modifier mapping either way. Shared by
// the window manager, the pad bridge and the importer, so that all three read
// one keyboard alike.
#include <cstdint>

#include <xcb/xcb.h>

#include "common/result.h"
#include "keys/keys.h"

struct xcb_xkb_get_map_reply_t;
struct xcb_xkb_get_state_reply_t;

namespace halvane::keys {

// The parts of XKB's GetMap a keymap is read from: key types and key symbols.
inline constexpr uint16_t XKB_MAP_PARTS = 0x01 | 0x02;

// A GetMap reply for XKB_MAP_PARTS; what does not fit the reply's length is
// left out.
XkbKeyboard xkb_keyboard(const xcb_xkb_get_map_reply_t* reply);

// Sets XKB up for the connection; false when the server lacks it.
bool use_xkb(xcb_connection_t* c);

// The keyboard of the connection, through XKB when `xkb` (see use_xkb).
Result<Keymap> read_keymap(xcb_connection_t* c, bool xkb);

// XKB's group state of the core keyboard.
Result<GroupState> read_group_state(xcb_connection_t* c);
// The same from a GetState reply.
GroupState group_state(const xcb_xkb_get_state_reply_t* reply);
// Locks the core keyboard's group; no reply.
void lock_group(xcb_connection_t* c, uint8_t group);

// Asks for the events of a changed keyboard: a new keymap, changed key
// types, symbols or modifier map.
void select_keyboard_changes(xcb_connection_t* c);
// Whether the event tells of such a change (XKB's own, or a core
// MappingNotify of the keyboard or the modifiers).
bool is_keyboard_change(xcb_connection_t* c, const xcb_generic_event_t* event);

}  // namespace halvane::keys
