/*
 * Turns the argument list into Options with two linear searches, one for presence and one for the
 * argument that follows, and holds the help and version texts.
 */
#include "sofara-pad/src/options.h"

#include <algorithm>

namespace halvane::pad {

namespace {

// The argument after the first occurrence of `option`, if any.
std::optional<std::string> value_of(const std::vector<std::string>& args, std::string_view option) {
    auto it = std::find(args.begin(), args.end(), option);
    // An option given as the last argument has no value.
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    return *(it + 1);
}

bool has(const std::vector<std::string>& args, std::string_view option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
    Options o;
    o.help = has(args, "-h") || has(args, "--help");
    o.version = has(args, "-V") || has(args, "--version");
    o.verbose = has(args, "--verbose");
    o.list = has(args, "--list");
    o.write_config = has(args, "--write-config");
    o.write_config_target = value_of(args, "--write-config");
    // `--write-config --verbose` keeps write_config true but leaves no target, so --verbose is not
    // taken as a path.
    if (o.write_config_target && o.write_config_target->starts_with("--")) o.write_config_target.reset();
    o.test = has(args, "--test");
    // The combo is not filtered: `--test --verbose` yields the combo "--verbose".
    o.test_combo = value_of(args, "--test");
    return o;
}

const std::string_view HELP_TEXT =
    "sofara-pad — game pad to keyboard bridge for Halvane Media Center\n"
    "\n"
    "Usage: sofara-pad [--config PATH] [--verbose]\n"
    "       sofara-pad --list              list detected game pads and exit\n"
    "       sofara-pad --test COMBO        inject one key combo (e.g. Super+r, Mouse1) and exit\n"
    "       sofara-pad --write-config [PATH]  write the default config and exit\n"
    "\n"
    "Config: ${XDG_CONFIG_HOME:-~/.config}/sofara-pad/config.toml\n"
    "Pads are read from /dev/input/event* (udev's uaccess tag or the `input`\n"
    "group grants access); hot-plug is picked up within a few seconds.\n";

// Adjacent literals join at compile time, so SOFARA_PAD_VERSION must expand to a string literal.
std::string version_line() { return "sofara-pad " SOFARA_PAD_VERSION "\n"; }

}  // namespace halvane::pad
