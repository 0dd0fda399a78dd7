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

namespace halvane::keys {

// The only modifier bits these parsers produce. Lock and Mod2 are left to the
// grab code, which grabs with and without them.
inline constexpr uint16_t SHIFT = 0x01;
inline constexpr uint16_t CONTROL = 0x04;
inline constexpr uint16_t MOD1 = 0x08;
inline constexpr uint16_t MOD4 = 0x40;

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

// One key name, not trimmed: a printable ASCII character, F1..F12, or a name
// from the table, all in any ASCII case.
std::optional<uint32_t> parse_key_name(std::string_view text);

// A name `parse_key_name` reads back as this key symbol: the character of a
// letter or digit, F1..F12, else the first name the table gives it.
std::optional<std::string> key_name(uint32_t keysym);

enum class IntError { Empty, InvalidDigit, PosOverflow, NegOverflow };

// The text the configuration messages show for each error.
std::string_view message(IntError e);

// Optional sign and decimal digits, nothing else (no trimming).
std::expected<int32_t, IntError> parse_i32(std::string_view text);

// Keysym <-> keycode tables. Only the first non-zero keysym of each keycode
// counts, so a symbol reachable only through Shift has no keycode.
struct Keymap {
    std::unordered_map<uint32_t, uint8_t> codes;  // keysym -> lowest keycode
    std::unordered_map<uint8_t, uint32_t> syms;   // keycode -> first keysym
    // keycode -> the keypad symbol of its second column (KP_4 on the key
    // whose first is KP_Left): what the key types while Num Lock is on.
    std::unordered_map<uint8_t, uint32_t> num_lock_syms;

    // `keysyms` is the GetKeyboardMapping reply's list, row by row, starting at
    // `min_keycode`; a `per_keycode` of 0 is read as 1.
    static Keymap from_mapping(uint8_t min_keycode, std::span<const uint32_t> keysyms, uint8_t per_keycode);

    std::optional<uint8_t> keycode_of(uint32_t keysym) const;
    std::optional<uint32_t> keysym_of(uint8_t keycode) const;
    // The symbol a key types: its Num Lock symbol when Num Lock is on and
    // Shift is not (Shift turns the keypad back, as X has it), else the first.
    std::optional<uint32_t> typed_keysym_of(uint8_t keycode, bool num_lock, bool shift) const;
    bool operator==(const Keymap&) const = default;
};

}  // namespace halvane::keys
