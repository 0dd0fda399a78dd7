/*
 * Reads the X keyboard into a Keymap and tells when it changes. read_keymap sends
 * GetModifierMapping first, then asks XKB's GetMap (parsed by xkb_keyboard into key types and
 * per-key symbols) and falls back to the core GetKeyboardMapping when XKB is off or gives no
 * reply. Either way, the modifier reply is then applied to the map that was built. xcb replies are
 * held in Freed so each return frees them. select_keyboard_changes asks for the events that
 * is_keyboard_change later recognises, so a caller knows when to call read_keymap again.
 */
#include "keys/x_keyboard.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

// xkb.h names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "common/xcb_error.h"

namespace halvane::keys {

namespace {

// xcb allocates replies with malloc, so std::free releases them when the pointer leaves scope.
template <class T>
using Freed = std::unique_ptr<T, decltype(&std::free)>;

// Reads the reply's body front to back, never past its end.
class Reader {
public:
    Reader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}
    // The p_ <= end_ test covers a reply whose stated length is shorter than its fixed header,
    // where the body would start past the end.
    bool has(size_t n) const { return p_ <= end_ && size_t(end_ - p_) >= n; }
    // The readers take offsets from the cursor and check nothing; each use is preceded by has()
    // covering the bytes read.
    uint8_t u8(size_t at) const { return p_[at]; }
    uint16_t u16(size_t at) const {
        uint16_t v;
        // memcpy reads unaligned bytes in host order, the order xcb's replies arrive in.
        std::memcpy(&v, p_ + at, 2);
        return v;
    }
    uint32_t u32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, p_ + at, 4);
        return v;
    }
    // Moves without a check; every call follows a has() for the same count.
    void skip(size_t n) { p_ += n; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// Takes ownership of e and frees it. A broken connection is reported instead of the X error; the
// code prints 0 when e is null.
Result<void> reply_error(xcb_connection_t* c, xcb_generic_error_t* e, std::string_view request) {
    Freed<xcb_generic_error_t> err(e, &std::free);
    if (int ce = xcb_connection_has_error(c)) return fail("{}", connection_error_text(ce));
    return fail("X error {} on {}", err ? err->error_code : 0, request);
}

}  // namespace

// Blocks are read only when `present` marks them, types before symbols. A block cut short ends the
// parse, and the keyboard read so far is returned.
XkbKeyboard xkb_keyboard(const xcb_xkb_get_map_reply_t* r) {
    XkbKeyboard kb;
    kb.first_keycode = r->firstKeySym;
    const auto* start = reinterpret_cast<const uint8_t*>(r);
    // The reply is 32 header bytes plus `length` four-byte words, so length 10 ends the body 72
    // bytes from the start.
    Reader in(start + sizeof *r, start + 32 + size_t(r->length) * 4);
    if (r->present & XCB_XKB_MAP_PART_KEY_TYPES) {
        for (unsigned i = 0; i < r->nTypes; ++i) {
            // mask, real mods, virtual mods (2), levels, entries, has preserve, pad
            if (!in.has(8)) return kb;
            KeyType t;
            // Byte 0 is the type's modifier mask; byte 1, the real mods, is not kept.
            t.mods = in.u8(0);
            t.levels = in.u8(4);
            const unsigned entries = in.u8(5);
            const bool preserve = in.u8(6) != 0;
            in.skip(8);
            // active, mask, level, real mods, virtual mods (2), pad (2)
            if (!in.has(size_t(entries) * 8)) return kb;
            for (unsigned e = 0; e < entries; ++e)
                if (in.u8(e * 8) != 0) t.map.emplace_back(in.u8(e * 8 + 1), in.u8(e * 8 + 2));
            in.skip(size_t(entries) * 8);
            if (preserve) {
                if (!in.has(size_t(entries) * 4)) return kb;
                // Preserve entries, four bytes each, are stepped over; the KeyType does not keep
                // them.
                in.skip(size_t(entries) * 4);
            }
            kb.types.push_back(std::move(t));
        }
    }
    if (r->present & XCB_XKB_MAP_PART_KEY_SYMS) {
        for (unsigned i = 0; i < r->nKeySyms; ++i) {
            // type index per group (4), group info, width, symbol count (2)
            if (!in.has(8)) return kb;
            Key k;
            for (size_t g = 0; g < 4; ++g) k.types[g] = in.u8(g);
            // The high nibble is kept as flags and the low one is the group count: 0x12 gives
            // group_info 0x10 and 2 groups.
            k.group_info = in.u8(4) & 0xF0;
            k.groups = in.u8(4) & 0x0F;
            k.width = in.u8(5);
            const unsigned count = in.u16(6);
            in.skip(8);
            // A count of 8 needs 32 bytes before any symbol is read.
            if (!in.has(size_t(count) * 4)) return kb;
            for (unsigned s = 0; s < count; ++s) k.syms.push_back(in.u32(s * 4));
            in.skip(size_t(count) * 4);
            kb.keys.push_back(std::move(k));
        }
    }
    return kb;
}

// Checks xcb's cached extension data first, then asks UseExtension for version 1.0; a missing
// reply counts as unsupported.
bool use_xkb(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!ext || !ext->present) return false;
    Freed<xcb_xkb_use_extension_reply_t> r(
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr), &std::free);
    return r && r->supported;
}

Result<Keymap> read_keymap(xcb_connection_t* c, bool xkb) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The core request below asks for max - min + 1 keycodes, so 8 to 255 gives 248.
    const uint8_t min = setup->min_keycode, max = setup->max_keycode;
    // Both asked before either answer is awaited.
    auto modmap_cookie = xcb_get_modifier_mapping(c);
    Keymap map;
    bool read = false;
    if (xkb) {
        auto cookie = xcb_xkb_get_map(c, XCB_XKB_ID_USE_CORE_KBD, XKB_MAP_PARTS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0);
        Freed<xcb_xkb_get_map_reply_t> r(xcb_xkb_get_map_reply(c, cookie, nullptr), &std::free);
        if (r) {
            map = Keymap::from_xkb(xkb_keyboard(r.get()));
            read = true;
        } else if (int ce = xcb_connection_has_error(c)) {
            return fail("{}", connection_error_text(ce));
        }
    }
    if (!read) {
        xcb_generic_error_t* e = nullptr;
        Freed<xcb_get_keyboard_mapping_reply_t> r(
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min, static_cast<uint8_t>(max - min + 1)),
                                           &e),
            &std::free);
        if (!r) {
            auto failed = reply_error(c, e, "GetKeyboardMapping");
            // The modifier reply is still collected and freed, so it is not left pending on the
            // connection.
            std::free(xcb_get_modifier_mapping_reply(c, modmap_cookie, nullptr));
            // reply_error returns only failures, so error() holds the message.
            return std::unexpected(failed.error());
        }
        std::span<const uint32_t> syms(xcb_get_keyboard_mapping_keysyms(r.get()),
                                       static_cast<size_t>(xcb_get_keyboard_mapping_keysyms_length(r.get())));
        // Symbols lie keycode by keycode from min, keysyms_per_keycode to each.
        map = Keymap::from_mapping(min, syms, r->keysyms_per_keycode);
    }
    xcb_generic_error_t* e = nullptr;
    Freed<xcb_get_modifier_mapping_reply_t> modmap(xcb_get_modifier_mapping_reply(c, modmap_cookie, &e), &std::free);
    if (!modmap) return std::unexpected(reply_error(c, e, "GetModifierMapping").error());
    // The keycodes form eight modifier rows of keycodes_per_modifier each: with 2, the span holds
    // 16 keycodes, and 0 marks an empty slot.
    map.set_modifier_mapping(modmap->keycodes_per_modifier,
                             std::span<const uint8_t>(xcb_get_modifier_mapping_keycodes(modmap.get()),
                                                      size_t(xcb_get_modifier_mapping_keycodes_length(modmap.get()))));
    return map;
}

Result<GroupState> read_group_state(xcb_connection_t* c) {
    xcb_generic_error_t* e = nullptr;
    Freed<xcb_xkb_get_state_reply_t> r(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), &e), &std::free);
    // A null reply becomes an error through reply_error, which also frees e.
    if (!r) return std::unexpected(reply_error(c, e, "XkbGetState").error());
    return group_state(r.get());
}

GroupState group_state(const xcb_xkb_get_state_reply_t* r) {
    // The effective group, then the base, latched and locked groups.
    return GroupState{r->group, r->baseGroup, r->latchedGroup, r->lockedGroup};
}

void lock_group(xcb_connection_t* c, uint8_t group) {
    // Only the group lock is set, to `group`; modifier locks and latches and the group latch are
    // left as they are. As an unchecked request, its errors arrive as events.
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
}

void select_keyboard_changes(xcb_connection_t* c) {
    // A new keymap loaded, not the mere switch between two devices that
    // share one (typed keys, then XTEST keys).
    constexpr uint16_t NEW_KEYMAP = XCB_XKB_NKN_DETAIL_KEYCODES | XCB_XKB_NKN_DETAIL_GEOMETRY;
    // Zeroed, so no other event kind's details are selected.
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = NEW_KEYMAP;
    details.newKeyboardDetails = NEW_KEYMAP;
    // Key types and symbols, and the modifier map: AltGr and the locks move
    // with it.
    constexpr uint16_t MAP_PARTS =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    // Both event kinds are selected; nothing is cleared or selected wholesale, and map
    // notifications are asked for only on MAP_PARTS.
    xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD,
                              XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY, 0, 0, MAP_PARTS,
                              MAP_PARTS, &details);
}

bool is_keyboard_change(xcb_connection_t* c, const xcb_generic_event_t* event) {
    // The top bit is masked off so events sent by clients match too.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* m = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
        return m->request == XCB_MAPPING_KEYBOARD || m->request == XCB_MAPPING_MODIFIER;
    }
    // XKB's own events share one type; the kind is the second byte.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present || type != xkb->first_event) return false;
    // The second byte of an XKB event is its xkbType.
    const uint8_t kind = reinterpret_cast<const uint8_t*>(event)[1];
    return kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY;
}

}  // namespace halvane::keys
