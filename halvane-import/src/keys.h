#pragma once
// Keyboard bindings of a Fluxbox keys file as combination and action texts.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "keyboard.h"
#include "records.h"

namespace halvane::import::keys {

inline constexpr std::array<std::string_view, 4> MODIFIER_ORDER = {"Super", "Alt", "Control", "Shift"};

// Converts every line for the keys of `layout`; returns the number of
// bindings `config` holds afterwards.
size_t convert_keys(std::string_view text, ImportedConfig& config, ConversionReport& report,
                    const keyboard::Layout& layout = keyboard::us("no display given"));

// The desktop number of a command's argument: its first word, 1 or more.
std::optional<uint32_t> parse_number(std::string_view argument);

// The modifier a word names (an index into MODIFIER_ORDER), -1 for "none",
// -2 for the unsupported ones, -3 for any other word.
int modifier_of(std::string_view word);

// Whether a key-part word makes the line a mouse or context binding.
bool is_mouse_word(std::string_view word);

}  // namespace halvane::import::keys
