#pragma once
// Key combinations ("Super+Shift+Return"), key names ("XF86AudioPlay"),
// modifier lists ("super+shift") and the keymap: every group and level of
// every key, as the server's keyboard mapping gives them (x_keyboard.h reads
// it). Shared by the window manager, the pad bridge and the importer, so it
// depends on nothing but common/ and the X keysym headers.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvane::keys {

// The only modifier bits these parsers produce. The lock modifiers are left
// to the grab code, which grabs with and without them.
inline constexpr uint16_t SHIFT = 0x01;
inline constexpr uint16_t CONTROL = 0x04;
inline constexpr uint16_t MOD1 = 0x08;
inline constexpr uint16_t MOD4 = 0x40;
inline constexpr uint16_t LOCK = 0x02;
// Where Num Lock is taken to be until the modifier mapping says otherwise.
inline constexpr uint16_t NUM_LOCK_DEFAULT = 0x10;

struct Combo {
    uint16_t mask = 0;
    uint32_t keysym = 0;
    bool operator==(const Combo&) const = default;
};

// Modifier words and exactly one key name joined by "+"; parts are trimmed and
// empty parts skipped. "mod" and "$mod" stand for `mod_mask`.
std::optional<Combo> parse_combo(std::string_view text, uint16_t mod_mask);

// A modifier list for mouse bindings: modifier words (not "mod"), "none" and "-".
// The empty text gives 0.
std::optional<uint16_t> parse_mods(std::string_view text);

// One key name, not trimmed: a printable ASCII character (a letter gives its
// lower case), F1..F12, a name of the short table, any X key symbol name
// (exactly, else in any ASCII case), or a single printable character.
std::optional<uint32_t> parse_key_name(std::string_view text);

// A name `parse_key_name` reads back as this key symbol: the character of a
// letter or digit, F1..F12, else the first name the short table gives it,
// else its X name.
std::optional<std::string> key_name(uint32_t keysym);

// Shift_L..Hyper_R, Mode_switch, the ISO level and group keys (ISO_Lock..
// ISO_Last_Group_Lock, ISO_Level5_*): a key that only modifies others, which
// no binding takes on its own.
bool is_modifier_keysym(uint32_t keysym);

enum class IntError { Empty, InvalidDigit, PosOverflow, NegOverflow };

// The text the configuration messages show for each error.
std::string_view message(IntError e);

// Optional sign and decimal digits, nothing else (no trimming).
std::expected<int32_t, IntError> parse_i32(std::string_view text);

// Where a key symbol sits: a key code, the modifiers that reach the level of
// the key carrying it (Shift for the second level, the AltGr modifier for the
// third), and the group it is in. A level that also needs a lock on (the
// keypad's digits need Num Lock) is `locked`: with the lock off, the same key
// and modifiers type another symbol.
struct Place {
    uint8_t keycode = 0;
    uint16_t mods = 0;
    uint8_t group = 0;
    bool locked = false;
    auto operator<=>(const Place&) const = default;
};

// How a key reads the modifiers: those it looks at, and the level each
// combination of them gives; a combination not listed gives the first level.
struct KeyType {
    uint16_t mods = 0;
    uint8_t levels = 1;
    std::vector<std::pair<uint16_t, uint8_t>> map;
    bool operator==(const KeyType&) const = default;
};

// One key: up to four groups of `width` symbols, each group read through its
// type.
struct Key {
    uint8_t groups = 0;
    uint8_t width = 0;
    // A group the key lacks is wrapped into its own (0), clamped to its last
    // (0x40) or redirected (0x80) to the group in bits 4-5, as XKB says.
    uint8_t group_info = 0;
    std::array<uint8_t, 4> types{};
    std::vector<uint32_t> syms;  // group after group
    bool operator==(const Key&) const = default;
};

// The keyboard as XKB describes it: its key types, and its keys from
// `first_keycode` on.
struct XkbKeyboard {
    uint8_t first_keycode = 0;
    std::vector<KeyType> types;
    std::vector<Key> keys;
};

// The active group, and the parts XKB adds up to it: the base group of the
// keys held, the latched and the locked group.
struct GroupState {
    uint8_t group = 0;
    int16_t base = 0;
    int16_t latched = 0;
    uint8_t locked = 0;
};

// The keyboard: every group and level of every key, with the modifiers each
// level needs. Read through XKB where the server has it; from the core
// mapping otherwise, whose first two groups and the third and fourth levels
// it can tell apart (group 1 levels 1-2, group 2 levels 1-2, then the third
// and fourth levels of group 1, or of group 2 when group 1 has two).
struct Keymap {
    uint8_t min_keycode = 0;
    std::vector<KeyType> types;
    std::vector<Key> keys;  // from `min_keycode`
    // Read from the core mapping: its types are those of Shift, AltGr and
    // Num Lock wherever the modifier mapping puts them.
    bool core = true;
    // The modifier bits of the keyboard's modifier keys, from the modifier
    // mapping: AltGr (ISO_Level3_Shift, Mode_switch), Num Lock, Scroll Lock.
    uint16_t level3_mods = 0;
    uint16_t num_lock_mods = NUM_LOCK_DEFAULT;
    uint16_t scroll_lock_mods = 0;

    // `keysyms` is the GetKeyboardMapping reply's list, row by row, starting at
    // `min_keycode`; a `per_keycode` of 0 is read as 1. A symbol that stands
    // for a character is kept as the symbol a key name reads back (Unicode
    // symbols for characters with a named symbol are stored as that one).
    static Keymap from_mapping(uint8_t min_keycode, std::span<const uint32_t> keysyms, uint8_t per_keycode);
    static Keymap from_xkb(XkbKeyboard keyboard);
    // Reads the GetModifierMapping reply: 8 rows of `per_modifier` key codes.
    void set_modifier_mapping(uint8_t per_modifier, std::span<const uint8_t> keycodes);

    // No key carries any symbol (a server without keys).
    bool empty() const;
    // The most groups any key has.
    uint8_t groups() const;
    // The key's first symbol: its first group's first level that has one.
    std::optional<uint32_t> keysym_of(uint8_t keycode) const;
    // Every key carrying the symbol, on the lowest level it has in each
    // group, with the modifiers that level needs besides the locks; the
    // places no lock decides come first, then those needing the fewest
    // modifiers. A level only modifiers no binding compares reach is left out.
    std::vector<Place> places_of(uint32_t keysym) const;
    // The symbol a key types under an event's state: its group (bits 13-14)
    // and the modifiers held.
    std::optional<uint32_t> typed_keysym_of(uint8_t keycode, uint16_t state) const;
    // The group of its own a key types in while `group` is active.
    uint8_t group_of(uint8_t keycode, uint8_t group) const;
    // Where to press a symbol now: a place whose key types it in the active
    // group, else the first place.
    std::optional<Place> place_to_press(uint32_t keysym, const GroupState& state) const;
    // The same from the symbol's places, as places_of gives them.
    std::optional<Place> place_to_press(std::span<const Place> places, const GroupState& state) const;
    // The locked group that makes a place's key type what it types in the
    // place's group, when the active group does not.
    std::optional<uint8_t> lock_for(const Place& place, const GroupState& state) const;
    // The lowest key that gives the symbol with no modifier (a modifier key).
    std::optional<uint8_t> key_of(uint32_t keysym) const;
    // Caps Lock and the modifiers Num Lock and Scroll Lock sit on: a grab
    // is made under every combination of them.
    uint16_t lock_mods() const;
    bool operator==(const Keymap&) const = default;

private:
    const Key* key(uint8_t keycode) const;
    const KeyType& type_of(const Key& k, uint8_t group) const;
    // Whether a place's key types in `group` what it types in the place's.
    bool types_as_placed(const Place& place, uint8_t group) const;
    // The fewest modifiers that give a level, and whether a lock must be on too.
    std::optional<std::pair<uint16_t, bool>> level_mods(const KeyType& type, uint8_t level) const;
};

}  // namespace halvane::keys
