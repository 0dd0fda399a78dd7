#pragma once
// The bridge's own configuration: the record with its built-in values, the pad
// button vocabulary, reading a file's text, the text --write-config writes, and
// where the file lives. Pure: no file is touched here.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace halvane::pad {

enum class StickRole { Arrows, Pointer, None };

// The 19 pad buttons in index order (the order of --write-config).
inline constexpr std::array<std::string_view, 19> BUTTON_NAMES = {
    "south", "east", "north", "west", "c", "z", "tl", "tr", "tl2", "tr2",
    "select", "start", "mode", "thumbl", "thumbr", "up", "down", "left", "right"};
using PadButton = uint8_t;  // an index into BUTTON_NAMES
inline constexpr PadButton BUTTON_COUNT = 19;
inline constexpr PadButton TL2 = 8, TR2 = 9, UP = 15, DOWN = 16, LEFT = 17, RIGHT = 18;

std::map<std::string, std::string> default_buttons();

// Values as the file gives them; the bounds apply where they are used.
struct Config {
    float stick_threshold = 0.5f;
    uint64_t repeat_delay_ms = 400;
    uint64_t repeat_interval_ms = 90;
    StickRole left_stick = StickRole::Arrows;
    StickRole right_stick = StickRole::Pointer;
    float pointer_speed = 1200.0f;
    float pointer_deadzone = 0.15f;
    // Button name (as written) -> binding text, in byte order of the names.
    std::map<std::string, std::string> buttons = default_buttons();
};

// One file's text; the error is the TOML reader's display text (it ends in a
// line feed).
Result<Config> parse_config(std::string_view text);

extern const std::string_view CONFIG_HEADER;

// The commented file --write-config writes: the fixed header, then one line per
// pad button from the configuration's bindings.
std::string config_text(const Config& config);

// Where the configuration file is: the value after the first --config (none when
// --config is last), else $XDG_CONFIG_HOME/sofara-pad/config.toml when set and not
// empty, else $HOME/.config/sofara-pad/config.toml when HOME is set.
std::optional<std::string> config_path(const std::vector<std::string>& args,
                                       const std::optional<std::string>& xdg_config_home,
                                       const std::optional<std::string>& home);

}  // namespace halvane::pad
