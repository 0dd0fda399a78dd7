/*
 * Describes the configuration record to the TOML reader, supplies the built-in button bindings,
 * parses a file's text into a Config, renders a Config back into the commented file text, and
 * picks the file's path from the arguments and environment. The field table in ConfigDesc ties
 * each TOML key to a Config member and a reader kind, so parse_config has no per-key code of its
 * own. Keys the file omits keep the member defaults from Config. The header text spells the scalar
 * keys by hand, so a renamed key must change both in the table and in CONFIG_HEADER.
 */
#include "sofara-pad/src/config.h"

#include <filesystem>

#include <fmt/format.h>

#include "tomlreader/reader.h"
#include "tomlwriter/tomlwriter.h"

namespace halvane::pad {

namespace {

using namespace tomlreader;

// Word table for the stick-role enum kind: the TOML string on the left reads as the StickRole on
// the right.
struct RoleWords {
    static constexpr std::array<std::pair<std::string_view, StickRole>, 3> words{
        {{"arrows", StickRole::Arrows}, {"pointer", StickRole::Pointer}, {"none", StickRole::None}}};
};
using Role = Enum<StickRole, RoleWords>;

struct ConfigDesc {
    static constexpr std::string_view name = "Config";
    static constexpr Field<Config> fields[] = {
        field<&Config::stick_threshold, F32>("stick-threshold"),
        field<&Config::repeat_delay_ms, U64>("repeat-delay-ms"),
        field<&Config::repeat_interval_ms, U64>("repeat-interval-ms"),
        field<&Config::left_stick, Role>("left-stick"),
        field<&Config::right_stick, Role>("right-stick"),
        field<&Config::pointer_speed, F32>("pointer-speed"),
        field<&Config::pointer_deadzone, F32>("pointer-deadzone"),
        field<&Config::buttons, StringMapKind>("buttons"),
    };
};

}  // namespace

// Built-in bindings. "c" and "z" from BUTTON_NAMES have none, so config_text writes them as
// commented-out lines. Both "start" and "mode" bind the same combo.
std::map<std::string, std::string> default_buttons() {
    return {
        {"south", "Return"},
        {"east", "Escape"},
        {"north", "Mouse1"},
        {"west", "Super+Shift+f"},
        {"tl", "XF86AudioLowerVolume"},
        {"tr", "XF86AudioRaiseVolume"},
        {"tl2", "Control+Shift+Tab"},
        {"tr2", "Control+Tab"},
        {"select", "Super+Tab"},
        {"start", "Super+r"},
        {"mode", "Super+r"},
        {"thumbl", "XF86AudioMute"},
        {"thumbr", "Mouse3"},
        {"up", "Up"},
        {"down", "Down"},
        {"left", "Left"},
        {"right", "Right"},
    };
}

Result<Config> parse_config(std::string_view text) {
    auto r = tomlreader::read_document<Config, ConfigDesc>(text);
    // The reader's error is rendered together with the source text, so the message can refer to
    // the file's content.
    if (!r) return fail(Error{display(r.error(), text)});
    return std::move(*r);
}

// Fixed text of --write-config up to the [buttons] table. Only the button lines after it vary with
// the Config; the scalar settings here are fixed literals.
const std::string_view CONFIG_HEADER =
    "# sofara-pad — game pad to keyboard bridge for Halvane Media Center.\n"
    "#\n"
    "# Each button maps to a key combo spelled like a halvane keys.toml binding:\n"
    "# a key name (\"Return\", \"Escape\", \"Up\", \"F1\", \"XF86AudioRaiseVolume\") with\n"
    "# optional modifiers (\"Super+r\", \"Super+Shift+f\"), or to a mouse button:\n"
    "# \"Mouse1\" (left), \"Mouse2\" (middle), \"Mouse3\" (right), \"WheelUp\", \"WheelDown\".\n"
    "# A mouse button stays pressed while the pad button is held, so it can drag.\n"
    "# Remove a line to leave that button unbound. Button names follow the Linux\n"
    "# evdev gamepad layout:\n"
    "#   south east north west   the face buttons; on an Xbox-style pad the Linux\n"
    "#                           driver reports A=south B=east X=north Y=west\n"
    "#   tl tr tl2 tr2           shoulders and triggers (analogue triggers count\n"
    "#                           as pressed past half travel)\n"
    "#   select start mode       the small centre buttons (mode = Guide / Home)\n"
    "#   thumbl thumbr           pressing the sticks in\n"
    "#   up down left right      the d-pad (and a stick set to \"arrows\")\n"
    "# Directions and wheel bindings auto-repeat while held; other buttons press\n"
    "# once. A stick set to \"pointer\" moves the mouse pointer: slow near the centre,\n"
    "# pointer-speed pixels per second at full deflection.\n"
    "\n"
    "stick-threshold    = 0.5     # fraction of full travel that counts as a press\n"
    "repeat-delay-ms    = 400\n"
    "repeat-interval-ms = 90\n"
    "left-stick         = \"arrows\"   # arrows | pointer | none\n"
    "right-stick        = \"pointer\"\n"
    "pointer-speed      = 1200    # pixels per second at full deflection\n"
    "pointer-deadzone   = 0.15    # deflection below which the stick is at rest\n"
    "\n"
    "[buttons]\n";

std::string config_text(const Config& config) {
    std::string out(CONFIG_HEADER);
    // Walks BUTTON_NAMES rather than the map, so lines come in index order and a button the map
    // lacks becomes a commented line. Map keys that are not exact button names, including ones
    // differing only in case, are not written.
    for (std::string_view name : BUTTON_NAMES) {
        auto it = config.buttons.find(std::string(name));
        // The name is padded to 7, the longest name's width, so the equals signs line up; the
        // value goes through the TOML quoter.
        if (it != config.buttons.end()) out += fmt::format("{:<7} = {}\n", name, tomlw::quote(it->second));
        else out += fmt::format("# {:<5} =\n", name);
    }
    return out;
}

std::optional<std::string> config_path(const std::vector<std::string>& args,
                                       const std::optional<std::string>& xdg_config_home,
                                       const std::optional<std::string>& home) {
    namespace fs = std::filesystem;
    // Only the first --config counts, and the word after it is taken verbatim even when it looks
    // like another option.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--config") continue;
        if (i + 1 < args.size()) return args[i + 1];
        return std::nullopt;  // --config last: no file at all, not even the default one
    }
    // An empty XDG_CONFIG_HOME is treated as unset. HOME is used even when empty, which gives the
    // relative path .config/sofara-pad/config.toml.
    if (xdg_config_home && !xdg_config_home->empty())
        return (fs::path(*xdg_config_home) / "sofara-pad" / "config.toml").string();
    if (home) return (fs::path(*home) / ".config" / "sofara-pad" / "config.toml").string();
    return std::nullopt;
}

}  // namespace halvane::pad
