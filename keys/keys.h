#pragma once
// Key combinations ("Super+Shift+Return"), key names ("XF86AudioPlay"),
// modifier lists ("super+shift") and the keysym <-> keycode tables built from
// the server's keyboard mapping. Shared by the window manager and the pad
// bridge, so it depends on nothing but common/ and the X keysym headers.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Shift_L..Hyper_R, ISO_Level3_Shift, Mode_switch, ISO_Level5_*: a key that
// only modifies others, which no binding takes on its own.
bool is_modifier_keysym(uint32_t keysym);

enum class IntError { Empty, InvalidDigit, PosOverflow, NegOverflow };

// The text the configuration messages show for each error.
std::string_view message(IntError e);

// Optional sign and decimal digits, nothing else (no trimming).
std::expected<int32_t, IntError> parse_i32(std::string_view text);

// Where a key symbol sits: a key code and the modifiers that reach the level
// of the key carrying it (Shift for the second level, the AltGr modifier for
// the third).
struct Place {
    uint8_t keycode = 0;
    uint16_t mods = 0;
    auto operator<=>(const Place&) const = default;
};

// Keysym <-> keycode tables, and every symbol of every key in the order of
// the core mapping: group 1 levels 1-2, group 2 levels 1-2, then the third
// and fourth levels (of group 1, or of group 2 when group 1 has two).
struct Keymap {
    std::unordered_map<uint32_t, uint8_t> codes;  // keysym -> lowest keycode whose first symbol it is
    std::unordered_map<uint8_t, uint32_t> syms;   // keycode -> first keysym
    uint8_t min_keycode = 0;
    uint8_t per_keycode = 1;
    // Row by row from `min_keycode`; a symbol that stands for a character
    // is kept as the symbol a key name reads back (Unicode symbols for
    // characters with a named symbol are stored as that one).
    std::vector<uint32_t> columns;
    // The modifier bits of the keyboard's modifier keys, from the modifier
    // mapping: AltGr (ISO_Level3_Shift, Mode_switch), Num Lock, Scroll Lock.
    uint16_t level3_mods = 0;
    uint16_t num_lock_mods = NUM_LOCK_DEFAULT;
    uint16_t scroll_lock_mods = 0;

    // `keysyms` is the GetKeyboardMapping reply's list, row by row, starting at
    // `min_keycode`; a `per_keycode` of 0 is read as 1.
    static Keymap from_mapping(uint8_t min_keycode, std::span<const uint32_t> keysyms, uint8_t per_keycode);
    // Reads the GetModifierMapping reply: 8 rows of `per_modifier` key codes.
    void set_modifier_mapping(uint8_t per_modifier, std::span<const uint8_t> keycodes);

    std::optional<uint8_t> keycode_of(uint32_t keysym) const;
    std::optional<uint32_t> keysym_of(uint8_t keycode) const;
    // Every key carrying the symbol, on the lowest level it has in each
    // group, with the modifiers that level needs; the places needing the
    // fewest modifiers come first. A level the keyboard has no modifier for
    // is left out.
    std::vector<Place> places_of(uint32_t keysym) const;
    // The symbol a key types under an event's state: its group (bits 13-14),
    // Shift, AltGr, and Num Lock on the keypad (where Shift turns it back).
    std::optional<uint32_t> typed_keysym_of(uint8_t keycode, uint16_t state) const;
    // Caps Lock and the modifiers Num Lock and Scroll Lock sit on: a grab
    // is made under every combination of them.
    uint16_t lock_mods() const;
    bool operator==(const Keymap&) const = default;
};

}  // namespace halvane::keys
